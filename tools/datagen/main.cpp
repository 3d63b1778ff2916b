// datagen: writes the demo's data set into a directory, from which the demo
// then runs ("datagen OUTDIR", then start kelvara in OUTDIR).
#include "datagen.h"

#include "common/log.h"

#include <algorithm>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: datagen OUTDIR\n"
                     "Writes the demo's data set (korvite.conf, demoscript and data/) into\n"
                     "the existing directory OUTDIR.\n");
        return 2;
    }
    // Messages go to the console only: no log file in the working directory.
    set_log_verbosity(0);
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    return generate_data(argv[1], threads) ? 0 : 1;
}
