// Writes the data generator's particle-system files into the directory given
// as the only argument: seeds of the particle-system file reader's fuzz target.
#include "text_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    bool ok = true;
    for (const TextFile& f : particle_files()) {
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        ok = write_text_file(std::string(argv[1]) + "/" + name, f.contents) && ok;
    }
    return ok ? 0 : 1;
}
