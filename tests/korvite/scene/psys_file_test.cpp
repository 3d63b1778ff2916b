/*
 * Tests for psys::load_particle_sys_params and for psys::get_vector and get_vector4. Most tests go
 * through PsysFileTest::load, which writes text into the scratch directory, reads it into a
 * default-constructed ParticleSysParams while capturing standard error, and hands back the record,
 * the captured text and the result. Tables of cases compare that record, field by field and
 * exactly, with a second default record to which each case applies only the changes it expects.
 * Tests that name spark.png, label.png or arc.curve must call use_fakes first. TearDown then puts
 * back the default look-ups and the parser's separator and comment characters, so each test starts
 * from the same state.
 */
#include "korvite/scene/psys_file.h"

#include "common/config_parser.h"
#include "gfx/curve.h"
#include "gfx/curve_file.h"
#include "korvite/texture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Particle-system files written into a scratch directory (which also takes the
// log file) and read into a record of defaults; messages are compared as the
// logger prints them.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Exact comparison of both parts of a Fuzzy; the label names the field, because a failure would
// otherwise show only two bare numbers.
void expect_fuzzy(const Fuzzy& actual, const Fuzzy& expected, const char* what) {
    EXPECT_EQ(actual.num, expected.num) << what;
    EXPECT_EQ(actual.range, expected.range) << what;
}

// All four channels are compared exactly, so any clamping the reader does must give exactly the
// expected value.
void expect_color(const Color& actual, const Color& expected, const char* what) {
    EXPECT_EQ(actual.r, expected.r) << what;
    EXPECT_EQ(actual.g, expected.g) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
    EXPECT_EQ(actual.a, expected.a) << what;
}

// Every field, exactly.
void expect_params(const ParticleSysParams& a, const ParticleSysParams& e) {
    expect_fuzzy(a.psize, e.psize, "psize");
    EXPECT_EQ(a.psize_end, e.psize_end);
    expect_fuzzy(a.life, e.life, "life");
    expect_fuzzy(a.birth_rate, e.birth_rate, "birth_rate");
    EXPECT_EQ(a.gravity.x, e.gravity.x);
    EXPECT_EQ(a.gravity.y, e.gravity.y);
    EXPECT_EQ(a.gravity.z, e.gravity.z);
    expect_fuzzy(a.shoot.x, e.shoot.x, "shoot.x");
    expect_fuzzy(a.shoot.y, e.shoot.y, "shoot.y");
    expect_fuzzy(a.shoot.z, e.shoot.z, "shoot.z");
    EXPECT_EQ(a.friction, e.friction);
    expect_fuzzy(a.spawn_offset.x, e.spawn_offset.x, "spawn_offset.x");
    expect_fuzzy(a.spawn_offset.y, e.spawn_offset.y, "spawn_offset.y");
    expect_fuzzy(a.spawn_offset.z, e.spawn_offset.z, "spawn_offset.z");
    // Pointers are compared by identity, so a matching curve or texture must be the very object
    // the look-up returned, not an equal copy.
    EXPECT_EQ(a.spawn_offset_curve, e.spawn_offset_curve);
    expect_fuzzy(a.spawn_curve_t, e.spawn_curve_t, "spawn_curve_t");
    EXPECT_EQ(a.tex, e.tex);
    expect_color(a.color_start, e.color_start, "color_start");
    expect_color(a.color_end, e.color_end, "color_end");
    EXPECT_EQ(a.rot, e.rot);
    EXPECT_EQ(a.glob_rot, e.glob_rot);
    EXPECT_EQ(a.blend_src, e.blend_src);
    EXPECT_EQ(a.blend_dest, e.blend_dest);
    EXPECT_EQ(a.halo, e.halo);
    expect_color(a.halo_color, e.halo_color, "halo_color");
    expect_fuzzy(a.halo_size, e.halo_size, "halo_size");
    EXPECT_EQ(a.halo_rot, e.halo_rot);
    EXPECT_EQ(a.big_particles, e.big_particles);
}

// Stand-ins for the texture and curve look-ups: the names "spark.png",
// "label.png" and "arc.curve" give objects of the test's own.
std::map<std::string, std::unique_ptr<Texture>> fake_textures;
// The curve and textures belong to these globals, and the records hold only their addresses. The
// pointers stay valid until use_fakes runs again and replaces the objects.
std::unique_ptr<Curve> fake_curve;

// An unknown name gives nullptr; the reader then prints "Could not load texture" and leaves the
// field as it was.
Texture* fake_texture_lookup(const char* name) {
    auto it = fake_textures.find(name);
    return it == fake_textures.end() ? nullptr : it->second.get();
}

// Only the exact name "arc.curve" matches; "none.curve" and any other name give nullptr.
Curve* fake_curve_lookup(const char* name) {
    return std::strcmp(name, "arc.curve") == 0 ? fake_curve.get() : nullptr;
}

// Each test gets a fresh TempDir. The tests read the bare name "test.psys" after writing it
// through dir.file, so they rely on relative names resolving inside that directory.
class PsysFileTest : public testing::Test {
protected:
    // Without this reset, a later test that relies on the default look-ups, such as the one
    // reading a real arc.curve, would get the fakes.
    void TearDown() override {
        psys::set_texture_lookup(nullptr);
        psys::set_curve_lookup(nullptr);
        // The reader leaves ':' and '#' set; other readers expect the defaults.
        set_parser_state(0, '=');
        set_parser_state(1, ';');
    }

    // Assigning into the map destroys the textures an earlier call made, so no record from an
    // earlier test may still point at them.
    void use_fakes() {
        for (const char* name : {"spark.png", "label.png"}) {
            // No frame, so no context is needed.
            fake_textures[name] = std::make_unique<Texture>(-1, -1, TEX_2D);
        }
        // The fake curve has no control points; the tests only compare its address.
        fake_curve = std::make_unique<CatmullRomSplineCurve>();
        psys::set_texture_lookup(fake_texture_lookup);
        psys::set_curve_lookup(fake_curve_lookup);
    }

    // Reads text as the file "test.psys" into a record of defaults; err
    // receives what reached standard error.
    ParticleSysParams load(const std::string& text, std::string* err = nullptr,
                           bool* result = nullptr) {
        // The file is written again on each call, so each case in a loop reads only its own text.
        write_file(dir.file("test.psys"), text);
        // A fresh default record each time, so a field left unset by the text keeps its default.
        // The unopenable-file test shows that a failed read also leaves the record untouched.
        ParticleSysParams p;
        CaptureStderr();
        // The result is returned through the pointer only on request; most callers check the
        // record and messages alone.
        bool ok = psys::load_particle_sys_params("test.psys", &p);
        std::string out = GetCapturedStderr();
        if (err) {
            *err = out;
        }
        if (result) {
            *result = ok;
        }
        return p;
    }

    TempDir dir{true};
};

// For every case the reader returns true, even when it printed errors; bad lines only leave fields
// at their defaults.
TEST_F(PsysFileTest, FileLinesSetTheirFields) {
    use_fakes();
    struct Case {
        const char* name;
        const char* text;
        void (*expect)(ParticleSysParams& p); // the changes to the defaults
        const char* message;                  // every line that reaches standard error
    };
    const Case cases[] = {
        {"comments only: all defaults", "# a particle system\n\n#   nothing else\n",
         [](ParticleSysParams&) {}, "W: psys: test.psys sets no particle-system key\n"},
        {"colour without alpha is transparent", "color:1,0.5,0\n",
         [](ParticleSysParams& p) { p.color_start = p.color_end = Color(1, 0.5f, 0, 0); }, ""},
        {"colour clamped", "color:2,1,1,1\ncolor_end:0.5,-3,0.25,0.75\n",
         [](ParticleSysParams& p) {
             // color:2,1,1,1 clamps the 2 down to 1, and color_end's -3 is raised to 0; values
             // already inside 0..1 stay as written.
             p.color_start = Color(1, 1, 1, 1);
             p.color_end = Color(0.5f, 0, 0.25f, 0.75f);
         },
         ""},
        {"velocity range alone", "shoot-r:1,1,1\n",
         [](ParticleSysParams& p) { p.shoot = FuzzyVec3(Fuzzy(0, 1), Fuzzy(0, 1), Fuzzy(0, 1)); },
         ""},
        {"centres and ranges join", "shoot:0,1.5,0\nspawn_off-r:8,3,8\nspawn_off:1,2,3\n",
         [](ParticleSysParams& p) {
             // shoot gives centres with zero ranges. spawn_off-r, read before spawn_off, still
             // pairs with it: x becomes Fuzzy(1, 8), y Fuzzy(2, 3) and z Fuzzy(3, 8).
             p.shoot = FuzzyVec3(Fuzzy(0, 0), Fuzzy(1.5f, 0), Fuzzy(0, 0));
             p.spawn_offset = FuzzyVec3(Fuzzy(1, 8), Fuzzy(2, 3), Fuzzy(3, 8));
         },
         ""},
        {"blend word", "blend_dest:1-srca\nblend_src:1-dstc\n",
         [](ParticleSysParams& p) {
             // Each blend key sets only its own end. The order of the lines does not matter.
             p.blend_dest = BLEND_ONE_MINUS_SRC_ALPHA;
             p.blend_src = BLEND_ONE_MINUS_DST_COLOR;
         },
         ""},
        {"unknown blend word kept out", "blend_dest:one\n", [](ParticleSysParams&) {},
         "E: psys: invalid blend specification: one\n"},
        {"flag other than true", "big_particles:yes\nbig_particles:True\n",
         [](ParticleSysParams&) {}, ""},
        {"flag true", "big_particles:true\n", [](ParticleSysParams& p) { p.big_particles = true; },
         ""},
        {"vector with two parts", "grav:0,-0.01\n",
         [](ParticleSysParams& p) { p.gravity = Vector3(0, -0.01f, 0); }, ""},
        {"vector parts: empty, extra, one", "grav:,,2,9\nshoot:5\n",
         [](ParticleSysParams& p) {
             // grav:,,2,9 reads the empty parts as 0 and drops the fourth part, giving (0, 0, 2).
             // shoot:5 sets only x, and its range stays 0.
             p.gravity = Vector3(0, 0, 2);
             p.shoot.x = Fuzzy(5, 0);
         },
         ""},
        {"blanks and tabs removed", "shoot : 0, 1.5,\t0\t# up\n",
         [](ParticleSysParams& p) { p.shoot.y = Fuzzy(1.5f, 0); }, ""},
        {"line without a colon ends the reading", "psize:5\nno colon here\nlife:3\n",
         [](ParticleSysParams& p) { p.psize.num = 5; },
         "W: psys: the options of test.psys end at line 2, before the end of the file\n"},
        {"last duplicate wins", "psize:5\nlife:1\npsize:7\n",
         [](ParticleSysParams& p) {
             // psize:5 and then psize:7 leave 7; the life line in between is unaffected.
             p.psize.num = 7;
             p.life.num = 1;
         },
         ""},
        {"range keys give the full width", "life:2\nlife-r:1\nbirth-rate-r:4\n",
         [](ParticleSysParams& p) {
             // A range key sets only the range, stored as written: life:2 with life-r:1 gives
             // Fuzzy(2, 1). birth-rate-r alone keeps the default centre.
             p.life = Fuzzy(2, 1);
             p.birth_rate.range = 4;
         },
         ""},
        {"signed and leading-point numbers",
         "psize:300\npsize_end:-1\nrot:-1\nfriction:.9\nglob_rot:+2.5\nhalo_rot:1e-3\n",
         [](ParticleSysParams& p) {
             // Signs, a leading point and exponents are all accepted; 1e-3 compares equal to
             // 0.001f after conversion to float.
             p.psize.num = 300;
             p.psize_end = -1;
             p.rot = -1;
             p.friction = 0.9f;
             p.glob_rot = 2.5f;
             p.halo_rot = 0.001f;
         },
         ""},
        {"no number or a non-finite one keeps the field",
         "psize:3\npsize:nan\nlife:1e39\nbirth-rate:inf\nhalo_size:abc\nfriction:\n",
         [](ParticleSysParams& p) { p.psize.num = 3; },
         "E: psys: invalid number for psize: nan\n"
         "E: psys: invalid number for life: 1e39\n"
         "E: psys: invalid number for birth-rate: inf\n"
         "E: psys: invalid number for halo_size: abc\n"
         "E: psys: invalid number for friction: \n"},
        {"vector or colour with a non-finite part keeps the field",
         "grav:0,-1,0\ngrav:1,nan,0\ncolor:1,1,1e39,1\nhalo_color:inf\n",
         [](ParticleSysParams& p) { p.gravity = Vector3(0, -1, 0); },
         "E: psys: invalid number for grav: 1,nan,0\n"
         "E: psys: invalid number for color: 1,1,1e39,1\n"
         "E: psys: invalid number for halo_color: inf\n"},
        {"unknown and miscased keys set nothing", "sparkle:1\nPSIZE:3\n", [](ParticleSysParams&) {},
         "W: psys: test.psys sets no particle-system key\n"},
        {"textures and curve through the look-ups",
         "tex:spark.png\nhalo:label.png\nspawn_offset_curve:arc.curve\n",
         [](ParticleSysParams& p) {
             // Each name goes to its look-up: the two images through the texture look-up, the
             // curve through the curve look-up.
             p.tex = fake_textures["spark.png"].get();
             p.halo = fake_textures["label.png"].get();
             p.spawn_offset_curve = fake_curve.get();
         },
         ""},
        {"texture or curve that gives nothing",
         "tex:spark.png\ntex:missing.png\nhalo:gone.png\nspawn_offset_curve:none.curve\n",
         [](ParticleSysParams&) {},
         "E: Could not load texture: \"missing.png\"\n"
         "E: Could not load texture: \"gone.png\"\n"
         "E: psys: could not load spawn offset curve: none.curve\n"},
    };
    // Each case gets its own trace name, so a failure shows which row of the table broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        bool ok = false;
        ParticleSysParams p = load(c.text, &err, &ok);
        EXPECT_TRUE(ok);
        ParticleSysParams expected;
        c.expect(expected);
        expect_params(p, expected);
        EXPECT_EQ(err, c.message);
    }
}

// A damaged file is read as the format says, and says so: once where the
// options end before the end of the file, once when no key is set at all.
TEST_F(PsysFileTest, DamagedFilesAreReported) {
    // The line number that follows is the first line without a colon, counted from 1.
    const std::string stop = "W: psys: the options of test.psys end at line ";
    const std::string no_key = "W: psys: test.psys sets no particle-system key\n";
    const std::string cut =
        "W: psys: the last line of test.psys has no line end: the file looks cut short\n";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"an empty file", "", no_key},
        {"cut in half", "# sparks\npsize:20\nlife:3\nbirth-ra",
         cut + stop + "4, before the end of the file\n"},
        {"cut in a value", "# sparks\npsize:20\nlife:3\nbirth-rate:9", cut},
        {"cut in a comment", "psize:20\n# spar", cut},
        {"random bytes", std::string("\x8F\x03\xC1\0\x7F\n\x12", 7),
         cut + stop + "1, before the end of the file\n" + no_key},
        {"trailing blank lines", "psize:20\n\n   \n\t\n# end\n\n", ""},
        {"two lines without a colon", "psize:1\nfirst\nsecond\n",
         stop + "2, before the end of the file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        bool ok = false;
        load(c.text, &err, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(err, c.message);
    }
    // What the cut file holds is read as a whole file's lines would be.
    std::string err;
    // A last line without a line end is still read: birth-rate:9 sets 9, just as it would with a
    // newline.
    const ParticleSysParams p = load("psize:20\nlife:3\nbirth-rate:9", &err);
    EXPECT_EQ(p.psize.num, 20);
    EXPECT_EQ(p.life.num, 3);
    EXPECT_EQ(p.birth_rate.num, 9);
}

// An echoed value is cut: a number of three million digits would fill the
// console and the log.
TEST_F(PsysFileTest, EchoedInvalidNumbersAreCut) {
    // Three million sevens lie far beyond the float range, so the value is refused, like 1e39.
    const std::string digits(3000000, '7');
    std::string err;
    ParticleSysParams p = load("psize:" + digits + "\nlife:" + std::string(64, 'x') + "\n", &err);
    EXPECT_EQ(p.psize.num, ParticleSysParams().psize.num);
    // Only the first 64 bytes are echoed, followed by "..."; the 64 x's, exactly at the limit, are
    // printed whole with no "...".
    EXPECT_EQ(err, "E: psys: invalid number for psize: " + digits.substr(0, 64) + "...\n" +
                       "E: psys: invalid number for life: " + std::string(64, 'x') + "\n");
}

// Every key the reader knows appears once, with a distinct value. This checks that no key writes
// another key's field.
TEST_F(PsysFileTest, EveryKeyReachesItsField) {
    use_fakes();
    const std::string text = "psize:20\npsize-r:2\npsize_end:4\nlife:3\nlife-r:1\n"
                             "birth-rate:100\nbirth-rate-r:10\ngrav:0,-0.02,0.5\n"
                             "shoot:1,2,3\nshoot-r:0.5,0.25,0.125\nfriction:0.5\n"
                             "spawn_off:4,5,6\nspawn_off-r:7,8,9\ntex:spark.png\n"
                             "color:0.25,0.5,0.75,1\ncolor_start:1,0,0,1\ncolor_end:0,0,1,0\n"
                             "rot:1.5\nglob_rot:0.75\nhalo:label.png\nhalo_color:0,1,0,0.5\n"
                             "halo_size:2400\nhalo_size-r:100\nhalo_rot:0.25\n"
                             "big_particles:true\nblend_src:srcc\nblend_dest:0\n"
                             "spawn_offset_curve:arc.curve\n";
    std::string err;
    ParticleSysParams p = load(text, &err);
    ParticleSysParams e;
    e.psize = Fuzzy(20, 2);
    e.psize_end = 4;
    e.life = Fuzzy(3, 1);
    e.birth_rate = Fuzzy(100, 10);
    e.gravity = Vector3(0, -0.02f, 0.5f);
    e.shoot = FuzzyVec3(Fuzzy(1, 0.5f), Fuzzy(2, 0.25f), Fuzzy(3, 0.125f));
    e.friction = 0.5f;
    e.spawn_offset = FuzzyVec3(Fuzzy(4, 7), Fuzzy(5, 8), Fuzzy(6, 9));
    e.tex = fake_textures["spark.png"].get();
    // color is overridden by the later color_start and color_end lines, so neither end keeps 0.25,
    // 0.5, 0.75, 1.
    e.color_start = Color(1, 0, 0, 1);
    e.color_end = Color(0, 0, 1, 0);
    e.rot = 1.5f;
    e.glob_rot = 0.75f;
    e.halo = fake_textures["label.png"].get();
    e.halo_color = Color(0, 1, 0, 0.5f);
    e.halo_size = Fuzzy(2400, 100);
    e.halo_rot = 0.25f;
    e.big_particles = true;
    // srcc gives BLEND_SRC_COLOR and 0 gives BLEND_ZERO, the ends opposite to those the blend-word
    // case set.
    e.blend_src = BLEND_SRC_COLOR;
    e.blend_dest = BLEND_ZERO;
    e.spawn_offset_curve = fake_curve.get();
    expect_params(p, e);
    EXPECT_EQ(err, "");
}

// Each word must give the enum member whose integer value equals the matching OpenGL blend-factor
// constant, for example 0x300 for GL_SRC_COLOR.
TEST_F(PsysFileTest, SevenBlendWords) {
    struct Case {
        const char* word;
        BlendingFactor factor;
        int gl_value;
    };
    const Case cases[] = {
        {"0", BLEND_ZERO, 0},
        {"1", BLEND_ONE, 1},
        {"srcc", BLEND_SRC_COLOR, 0x300},
        {"srca", BLEND_SRC_ALPHA, 0x302},
        {"1-srcc", BLEND_ONE_MINUS_SRC_COLOR, 0x301},
        {"1-srca", BLEND_ONE_MINUS_SRC_ALPHA, 0x303},
        {"1-dstc", BLEND_ONE_MINUS_DST_COLOR, 0x307},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Starting from the other end's default shows the key did it.
        ParticleSysParams p = load(std::string("blend_src:") + c.word + "\n");
        EXPECT_EQ(p.blend_src, c.factor);
        EXPECT_EQ(static_cast<int>(p.blend_src), c.gl_value);
        EXPECT_EQ(p.blend_dest, BLEND_ONE);
    }
}

// The random vectors come from the file alone: what the record held before
// is not kept.
TEST_F(PsysFileTest, ShootAndSpawnOffsetAreAlwaysRebuilt) {
    // The file names neither shoot nor spawn_off, yet both are reset to zero. life, which the file
    // also does not name, keeps the 9 it held.
    write_file(dir.file("a.psys"), "psize:3\n");
    ParticleSysParams p;
    p.shoot = FuzzyVec3(Fuzzy(1, 1), Fuzzy(2, 2), Fuzzy(3, 3));
    p.spawn_offset = p.shoot;
    p.life = Fuzzy(9, 1);
    // Here the full path is passed, not the bare name that load uses.
    ASSERT_TRUE(psys::load_particle_sys_params(dir.file("a.psys").c_str(), &p));
    for (const Fuzzy* f : {&p.shoot.x, &p.shoot.y, &p.shoot.z, &p.spawn_offset.x, &p.spawn_offset.y,
                           &p.spawn_offset.z}) {
        EXPECT_EQ(f->num, 0);
        EXPECT_EQ(f->range, 0);
    }
    EXPECT_EQ(p.life.num, 9);
    EXPECT_EQ(p.psize.num, 3);
}

// A missing file and a directory both give false; neither read prints anything that this test
// checks.
TEST_F(PsysFileTest, UnopenableFileIsFalseAndChangesNothing) {
    ParticleSysParams p;
    p.psize = Fuzzy(5, 1);
    p.shoot.x = Fuzzy(2, 0);
    EXPECT_FALSE(psys::load_particle_sys_params(dir.file("missing.psys").c_str(), &p));
    EXPECT_FALSE(psys::load_particle_sys_params(dir.path().c_str(), &p));
    // Too large a file is refused by its size (with a line naming it).
    write_file(dir.file("huge.psys"), "psize:1\n");
    // truncate extends the file to 2 << 30 = 2147483648 bytes without writing them. The size alone
    // is over the 4194304-byte limit, so the reader refuses before reading.
    ASSERT_EQ(truncate(dir.file("huge.psys").c_str(), std::int64_t(2) << 30), 0);
    CaptureStderr();
    EXPECT_FALSE(psys::load_particle_sys_params("huge.psys", &p));
    EXPECT_EQ(GetCapturedStderr(), "E: huge.psys: 2147483648 bytes, more than an option file may "
                                   "hold (4194304 bytes)\n");
    // All three refusals leave the record's earlier values in place.
    EXPECT_EQ(p.psize.num, 5);
    EXPECT_EQ(p.shoot.x.num, 2);
}

// Between load and TearDown the parser still uses ':' and '#'. So "a:1 # note" gives a = "1", and
// "b=2", having no colon, ends the options.
TEST_F(PsysFileTest, ParserKeepsColonAndHashAfterwards) {
    load("psize:1\n");
    write_file(dir.file("after.conf"), "a:1 # note\nb=2\n");
    ASSERT_EQ(load_config_file(dir.file("after.conf").c_str()), 0);
    ConfigOption* opt = get_next_option();
    ASSERT_NE(opt, nullptr);
    EXPECT_STREQ(opt->option, "a");
    EXPECT_STREQ(opt->str_value, "1");
    EXPECT_EQ(get_next_option(), nullptr);
    // Frees what load_config_file built, before the next test's parser use.
    destroy_config_parser();
}

// The default look-ups: a missing image or curve file gives nothing; a curve
// file that loads is kept by the reader.
TEST_F(PsysFileTest, DefaultLookupsReadCurveFilesAndReportMissingFiles) {
    // The curve is saved as a real file so that the default curve look-up has something to read.
    auto arc = std::make_unique<CatmullRomSplineCurve>();
    arc->set_name("arc");
    arc->add_control_point(Vector3(0, 0, 0));
    arc->add_control_point(Vector3(10, 0, 0));
    ASSERT_TRUE(save_curve(dir.file("arc.curve").c_str(), arc.get()));

    std::string err;
    ParticleSysParams p = load("spawn_offset_curve:arc.curve\n", &err);
    ASSERT_NE(p.spawn_offset_curve, nullptr);
    EXPECT_EQ(p.spawn_offset_curve->get_point_count(), 2);
    // Evaluating the curve at 1 lands on its last point, whose x is 10, which shows the saved
    // points were read back.
    EXPECT_FLOAT_EQ((*p.spawn_offset_curve)(1).x, 10);
    EXPECT_EQ(err, "");

    // Reusing p with a fresh load starts again from defaults, so the curve from the first read
    // does not carry over.
    p = load("tex:missing.png\nspawn_offset_curve:missing.curve\n", &err);
    EXPECT_EQ(p.tex, nullptr);
    EXPECT_EQ(p.spawn_offset_curve, nullptr);
    EXPECT_NE(err.find("E: Could not load texture: \"missing.png\"\n"), std::string::npos) << err;
    EXPECT_NE(err.find("E: psys: could not load spawn offset curve: missing.curve\n"),
              std::string::npos)
        << err;
}

// A file with Windows line ends: each value ends in a carriage return, which
// the messages show, as they show any other byte that is no printable
// character. The files named are there, without the carriage return.
TEST_F(PsysFileTest, ValuesInMessagesShowTheirControlBytes) {
    // Empty files under the plain names exist. The names read from the file carry a trailing
    // carriage return, so the look-ups still fail.
    write_file(dir.file("spark.png"), "");
    write_file(dir.file("arc.curve"), "");
    std::string cut_value;
    // Each of the 64 echoed bytes is shown as a four-character escape, and "..." follows because
    // 70 bytes exceed the 64-byte limit.
    for (int i = 0; i < 64; i++) {
        cut_value += "\\x9b";
    }
    std::string err;
    load("tex:spark.png\r\nblend_src:1-srca\r\nspawn_offset_curve:arc.curve\r\n"
         "psize:\x1b[2J\r\nlife:" +
             std::string(70, '\x9b') + "\n",
         &err);
    // Each non-printable byte appears as \x followed by two hex digits. The first line, from the
    // image loader, has no "E: " prefix.
    EXPECT_EQ(err, "Image loading error: could not open file spark.png\\x0d\n"
                   "E: Image loading error: spark.png\\x0d: No such file or directory\n"
                   "E: Could not load texture: \"spark.png\\x0d\"\n"
                   "E: psys: invalid blend specification: 1-srca\\x0d\n"
                   "E: failed to open file arc.curve\\x0d\n"
                   "arc.curve\\x0d: No such file or directory\n"
                   "E: psys: could not load spawn offset curve: arc.curve\\x0d\n"
                   "E: psys: invalid number for psize: \\x1b[2J\\x0d\n"
                   "E: psys: invalid number for life: " +
                       cut_value + "...\n");
}

// Both readers accept the same text: get_vector4 keeps up to four parts and get_vector the first
// three. Missing, empty or non-numeric parts read as 0, parts beyond four are dropped, and hex
// such as 0x10 gives 16.
TEST(PsysVector, ReadsCommaSeparatedParts) {
    struct Case {
        const char* text;
        Vector4 expected;
    };
    const Case cases[] = {
        {"1,2,3,4", Vector4(1, 2, 3, 4)},
        {"1,2,3,4,5", Vector4(1, 2, 3, 4)},
        {"-1.5", Vector4(-1.5f, 0, 0, 0)},
        {"", Vector4(0, 0, 0, 0)},
        {",,,7", Vector4(0, 0, 0, 7)},
        {"x,2", Vector4(0, 2, 0, 0)},
        {".5,1e2,-.25,0x10", Vector4(0.5f, 100, -0.25f, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Vector4 v = psys::get_vector4(c.text);
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
        EXPECT_EQ(v.w, c.expected.w);
        Vector3 v3 = psys::get_vector(c.text);
        EXPECT_EQ(v3.x, c.expected.x);
        EXPECT_EQ(v3.y, c.expected.y);
        EXPECT_EQ(v3.z, c.expected.z);
    }
    // Beyond the float range: infinities, not an undefined conversion.
    Vector3 big = psys::get_vector("1e39,-1e300,1e-60");
    EXPECT_EQ(big.x, INFINITY);
    EXPECT_EQ(big.y, -INFINITY);
    EXPECT_EQ(big.z, 0);
    // A long text is read in place.
    std::string longer(5000, '1');
    // The text is "2," plus 30 ones, a comma and 5000 ones. The third part overflows to infinity,
    // while x stays 2.
    longer = "2," + longer.substr(0, 30) + "," + longer;
    EXPECT_TRUE(std::isinf(psys::get_vector(longer.c_str()).z));
    EXPECT_EQ(psys::get_vector(longer.c_str()).x, 2);
}

} // namespace
