// datagen: writes the demo's data set into a directory, from which the demo
// then runs ("datagen OUTDIR", then start kelvara in OUTDIR).
#include "datagen_main.h"

int main(int argc, char** argv) {
    return datagen_main(argc, argv);
}
