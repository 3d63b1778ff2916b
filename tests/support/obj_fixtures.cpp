// The OBJ fixtures as text, and the converter run.
#include "support/obj_fixtures.h"

#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Eight corners at plus or minus 1, then twelve triangles, two per side; OBJ vertex indices start
// at 1.
const char box[] = "o box\n"
                   "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                   "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                   "f 1 4 3\nf 1 3 2\n"
                   "f 5 6 7\nf 5 7 8\n"
                   "f 1 5 8\nf 1 8 4\n"
                   "f 2 3 7\nf 2 7 6\n"
                   "f 1 2 6\nf 1 6 5\n"
                   "f 4 8 7\nf 4 7 3\n";

// A base quad at y 0 and an apex at y 1.5; faces use v/vt pairs, and every side gives the apex
// texture coordinate 5, the centre (0.5, 0.5).
const char pyramid[] = "o pyramid\n"
                       "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv 0 1.5 0\n"
                       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n"
                       "f 1/1 2/2 3/3 4/4\n"
                       "f 4/1 3/2 5/5\nf 3/1 2/2 5/5\nf 2/1 1/2 5/5\nf 1/1 4/2 5/5\n";

// Vertex indices keep counting across objects, so the quad of "right" uses corners 4 to 7.
const char two_objects[] = "o left\n"
                           "v -4 0 0\nv -2 0 0\nv -3 1 0.5\n"
                           "f 1 2 3\n"
                           "o right\n"
                           "v 2 0 0\nv 4 0 0\nv 4 1 -1\nv 2 1 -1\n"
                           "f 4 5 6 7\n";

} // namespace

const std::vector<ObjFixture>& obj_fixtures() {
    // Built once, on the first call. The pyramid's inside point (0, 0.5, 0) lies above its base at
    // y 0 and below its apex at 1.5.
    static const std::vector<ObjFixture> fixtures = {
        {"box", box, false, true, {0, 0, 0}},
        {"pyramid", pyramid, true, true, {0, 0.5f, 0}},
        {"two_objects", two_objects, true, false, {0, 0, 0}},
    };
    return fixtures;
}

const ObjFixture& obj_fixture(const std::string& name) {
    for (const ObjFixture& f : obj_fixtures()) {
        if (name == f.name) {
            return f;
        }
    }
    // An unknown name records a failure and aborts, because there is no fixture to return by
    // reference.
    ADD_FAILURE() << "no OBJ fixture " << name;
    std::abort();
}

std::string write_obj(const std::string& dir, const ObjFixture& fixture) {
    std::string path = dir + "/" + fixture.name + ".obj";
    write_file(path, fixture.text);
    return path;
}

// Extra arguments follow "export in out"; the program comes from ASSIMP_COMMAND, and its status
// and output come back in the RunResult.
RunResult assimp_export(const std::string& in, const std::string& out,
                        const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> all = {"export", in, out};
    all.insert(all.end(), args.begin(), args.end());
    return run_program(ASSIMP_COMMAND, all, dir);
}
