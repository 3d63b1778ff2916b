// The generator as a program: its command line ("datagen OUTDIR"), the
// signals that end it, and the number of threads it writes with. main is
// this alone, so that a test program can run exactly the same with a hook
// set first.
#ifndef DATAGEN_DATAGEN_MAIN_H
#define DATAGEN_DATAGEN_MAIN_H

// The number of worker threads a run uses: one a core, at most four.
int worker_threads();

// 0 when the set was written, 1 after a failure, 2 after the usage text.
int datagen_main(int argc, char** argv);

#endif
