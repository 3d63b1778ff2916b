// Every reader of the working directory's data, given a file that is not a
// regular file: none of them blocks, and each behaves as with a missing file,
// with its own message (the reason where it gives one).
#include "demo.h"
#include "dsys/script.h"
#include "dsys/sdlvf.h"
#include "gfx/curve.h"
#include "gfx/curve_file.h"
#include "korvite/image.h"
#include "korvite/scene/ply.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/scene.h"
#include "korvite/scene/scene_loader.h"
#include "korvite/sdrman.h"
#include "korvite/trimesh.h"
#include "support/gl_fixture.h"
#include "support/special_files.h"
#include "window/gfx_config.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Makes the protected ready flag of ParticleSystem public, so the reader table can tell whether
// constructing from a file loaded it.
struct ParticleProbe : ParticleSystem {
    explicit ParticleProbe(const char* file) : ParticleSystem(file) {}
    using ParticleSystem::ready;
};

struct Reader {
    const char* name;
    // Reads path; true when it gave something (which it releases again).
    std::function<bool(const char* path)> read;
};

// Each entry frees or closes what its reader returned before answering, so calling an entry again,
// as the test does for every special file, holds nothing over.
const Reader readers[] = {
    {"korvite.conf", [](const char* p) { return load_graphics_context_config(p) != nullptr; }},
    {"texture list", [](const char* p) { return load_texture_list(p); }},
    {"image",
     [](const char* p) {
         int w = 0, h = 0;
         void* pixels = load_image(p, &w, &h);
         free_image(pixels);
         return pixels != nullptr;
     }},
    {"demo script",
     [](const char* p) {
         DemoScript* ds = open_script(p);
         close_script(ds);
         return ds != nullptr;
     }},
    {"curve",
     [](const char* p) {
         Curve* c = load_curve(p);
         delete c;
         return c != nullptr;
     }},
    {"particle file", [](const char* p) { return ParticleProbe(p).ready; }},
    {"3DS scene",
     [](const char* p) {
         Scene* s = load_scene(p);
         delete s;
         return s != nullptr;
     }},
    {"PLY mesh",
     [](const char* p) {
         TriMesh* m = load_mesh_ply(p);
         delete m;
         return m != nullptr;
     }},
    {"shader", [](const char* p) { return add_shader_file(p, GL_FRAGMENT_SHADER_ARB) != 0; }},
    {"music",
     [](const char* p) {
         // The reason is printed only when playback did not start, and sdlvf_done runs on both
         // paths, so each call leaves the player shut down for the next.
         const int status = sdlvf_init(p);
         if (status != SDLVF_PLAYING) {
             std::fprintf(stderr, "music: %s\n", sdlvf_reason());
         }
         sdlvf_done();
         return status == SDLVF_PLAYING;
     }},
};

// Replaces every occurrence, and the next search starts after the inserted text, so a to that
// contains from is not replaced again: replaced("aXa", "a", "ba") gives "baXba".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class DataFilesTest : public GLTest {};

TEST_F(DataFilesTest, EveryReaderTakesWhatIsNoRegularFileForAMissingOne) {
    // reasons[i] is the expected reason for non_regular_files()[i], so both must list their cases
    // in the same order and this array must be no shorter.
    const char* const reasons[] = {"not a regular file", "Is a directory", "not a regular file"};
    // A reader that blocks ends the test instead of holding it.
    alarm(120);
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        CaptureStderr();
        // This first read, with no data present, records the reader's missing-file output; each
        // special file must then give this same text with only the system's message swapped.
        EXPECT_FALSE(r.read("data"));
        const std::string missing = GetCapturedStderr();
        for (std::size_t i = 0; i < non_regular_files().size(); i++) {
            const SpecialFileCase& c = non_regular_files()[i];
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(make_special_file("data", c.kind));
            CaptureStderr();
            EXPECT_FALSE(r.read("data"));
            EXPECT_EQ(GetCapturedStderr(),
                      replaced(missing, "No such file or directory", reasons[i]));
            // Both removals run because the case may have made a file, a link or a directory; the
            // one that does not fit just fails.
            unlink("data");
            rmdir("data");
        }
    }
    // Cancels the pending alarm so it cannot fire during a later test.
    alarm(0);
}

} // namespace
