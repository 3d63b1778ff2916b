// The input callbacks. Ending the program goes through exit, so the exit
// handler registered at start-up prints the statistics.
#include "input.h"

#include <SDL.h>

#include <cstdlib>

void key_handler(int key) {
    if (key == SDLK_ESCAPE) {
        std::exit(0);
    }
}

// Nothing is bound to the mouse yet.
void motion_handler(int, int) {}

void bn_handler(int, int, int, int) {}
