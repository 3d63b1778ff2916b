// Image effects for the demo-system tests: the effect list emptied after a
// test, since the demo itself never deletes its effects.
#ifndef TESTS_DSYS_TEST_FX_H
#define TESTS_DSYS_TEST_FX_H

#include "dsys/image_fx.h"

// Deletes every effect in the list and empties it.
inline void delete_image_fx() {
    for (dsys::ImageFx* fx : dsys::fx_list) {
        delete fx;
    }
    dsys::fx_list.clear();
}

#endif
