// Fuzz target: the PNG signature test and reader on arbitrary bytes.
#include "image_fuzz_input.h"
#include "korvite/image_png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* fp = open_fuzz_input(data, size);
    if (!fp) {
        return 0;
    }
    if (!check_png(fp)) {
        std::fclose(fp);
        return 0;
    }
    int width = 0, height = 0;
    consume_picture(load_png(fp, &width, &height), width, height);
    return 0;
}
