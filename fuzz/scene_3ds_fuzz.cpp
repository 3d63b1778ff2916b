// Fuzz target: any bytes through the 3DS byte check and, when it passes,
// lib3ds's reader from memory and its evaluation at frame 0 and at every key
// frame, then freed. A crash inside lib3ds shows as a signal, a hang as a
// timeout.
#include "common/log.h"
#include "korvite/check_3ds.h"
#include "support/fixtures_3ds.h"

#include <lib3ds/file.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (set_verbosity(0), set_log_verbosity(0), true);
    (void)quiet;
    Read3dsResult result;
    Lib3dsFile* file = read_3ds(data, size, "fuzz", &result);
    if (file) {
        evaluate_3ds(file);
        lib3ds_file_free(file);
    }
    return 0;
}
