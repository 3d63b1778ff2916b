// Wavefront OBJ files for the loaders' independent checks: a test writes one,
// converts it with assimp's command-line tool into the format under test, and
// compares the engine's reading of the result with assimp's own.
#ifndef TESTS_SUPPORT_OBJ_FIXTURES_H
#define TESTS_SUPPORT_OBJ_FIXTURES_H

#include "support/child_process.h"

#include <string>
#include <vector>

struct ObjFixture {
    const char* name; // file stem
    const char* text;
    bool quads;  // has four-cornered faces (assimp's -jiv fails on them)
    bool convex; // one closed convex shape around inside[]
    float inside[3];
};

// A closed box of side 2 around the origin; a square pyramid with texture
// coordinates and a quad base; two objects (a triangle and a quad) in one
// file. Every face winds counter-clockwise seen from outside.
const std::vector<ObjFixture>& obj_fixtures();
const ObjFixture& obj_fixture(const std::string& name);

// Writes dir/<name>.obj; its path.
std::string write_obj(const std::string& dir, const ObjFixture& fixture);

// Runs "assimp export in out args..." in dir.
RunResult assimp_export(const std::string& in, const std::string& out,
                        const std::vector<std::string>& args, const std::string& dir);

#endif
