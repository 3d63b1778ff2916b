// The demo program's input callbacks, registered with the window toolkit at
// start-up: keyboard, mouse motion and mouse buttons.
#ifndef KELVARA_INPUT_H
#define KELVARA_INPUT_H

// SDL key symbols; Escape ends the program with status 0.
void key_handler(int key);
void motion_handler(int x, int y);
void bn_handler(int button, int pressed, int x, int y);

#endif
