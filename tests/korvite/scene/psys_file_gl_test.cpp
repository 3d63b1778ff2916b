#include "korvite/scene/psys_file.h"

#include "common/config_parser.h"
#include "datagen.h"
#include "gfx/curve.h"
#include "korvite/scene/psys.h"
#include "support/gl_fixture.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// The generator's particle-system files and the images and curve they name,
// read with the real reader and look-ups (textures need the context).

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Probe : ParticleSystem {
    explicit Probe(const char* file) : ParticleSystem(file) {}
    using ParticleSystem::ready;
};

class PsysDataTest : public GLTest {
protected:
    void TearDown() override {
        set_parser_state(0, '=');
        set_parser_state(1, ';');
        GLTest::TearDown();
    }
};

TEST_F(PsysDataTest, GeneratedFilesLoadWithoutAMessage) {
    // The .psys files and every file their text names.
    std::string named;
    for (const TextFile& f : particle_files()) {
        named += f.contents;
    }
    ASSERT_TRUE(generate_data(dir.path(), 2, [&named](const std::string& path) {
        return (path.size() > 5 && path.compare(path.size() - 5, 5, ".psys") == 0) ||
               named.find(path) != std::string::npos;
    }));

    std::map<std::string, std::unique_ptr<Probe>> systems;
    for (const TextFile& f : particle_files()) {
        SCOPED_TRACE(f.path);
        CaptureStderr();
        auto ps = std::make_unique<Probe>(f.path.c_str());
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_TRUE(ps->ready);
        const ParticleSysParams* p = ps->get_params();
        EXPECT_NE(p->tex, nullptr);
        if (f.contents.find("spawn_offset_curve:") != std::string::npos) {
            ASSERT_NE(p->spawn_offset_curve, nullptr);
            EXPECT_GE(p->spawn_offset_curve->get_point_count(), 2);
        }
        EXPECT_LT(p->color_end.a, p->color_start.a);
        systems[f.path] = std::move(ps);
    }
    // Files naming one image share the texture the first of them loaded.
    EXPECT_EQ(systems["data/orvane.psys"]->get_params()->tex,
              systems["data/test2.psys"]->get_params()->tex);
    EXPECT_EQ(systems["data/stars.psys"]->get_params()->tex,
              systems["data/galaxy.psys"]->get_params()->tex);
    EXPECT_NE(systems["data/orvane.psys"]->get_params()->tex,
              systems["data/stars.psys"]->get_params()->tex);
}

} // namespace
