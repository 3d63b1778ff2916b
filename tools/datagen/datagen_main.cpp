// The command line, then the set written into the directory it names.
#include "datagen_main.h"

#include "datagen.h"
#include "stop_signals.h"

#include "common/log.h"

#include <algorithm>
#include <cstdio>
#include <thread>

int worker_threads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

int datagen_main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: datagen OUTDIR\n"
                     "Writes the demo's data set (korvite.conf, demoscript and data/) into\n"
                     "the existing directory OUTDIR.\n");
        return 2;
    }
    // Messages go to the console only: no log file in the working directory.
    set_log_verbosity(0);
    if (!stop_signals_remove_temporaries()) {
        return 1;
    }
    return generate_data(argv[1], worker_threads()) ? 0 : 1;
}
