// The demo program's input callbacks, registered with the window toolkit at
// start-up: the keyboard ends the program, takes a screenshot or zooms the
// camera, the wheel zooms it, and dragging with the right button turns it
// about the vertical axis and moves it up and down. The camera is whichever
// the render state holds at the moment, when it is a target camera; every
// move goes into its static transform, under its animation.
#ifndef KELVARA_INPUT_H
#define KELVARA_INPUT_H

// The product of the zooms done so far; scales vertical drags. Never reset.
extern float zoom_factor;
// The pointer at the last drag step; -1 while no drag is in progress.
extern int prev_x, prev_y;

// SDL key symbols: Escape ends the program with status 0, '`' writes the next
// numbered screenshot, 'a' zooms in by 0.8 and 'z' out by 1.2.
void key_handler(int key);
// The right button begins and ends a drag; each press and each release of the
// wheel zooms, up by 0.9 and down by 1.1.
void bn_handler(int button, int pressed, int x, int y);
// During a drag: 0.01 radian about the vertical axis and zoom_factor scene
// units up or down per pixel, against the pointer's motion.
void motion_handler(int x, int y);

#endif
