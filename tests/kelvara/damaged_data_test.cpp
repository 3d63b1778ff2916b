// Damaged data that the programs must not take in silence, run as a user runs
// them: a music track cut short, a cut JPEG that start-up decodes twice, and
// a start without a display.
#include "run_data.h"
#include "support/child_process.h"
#include "support/gl_fixture.h"
#include "support/temp_dir.h"
#include "support/vorbis_tones.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kelvara = KELVARA_EXE;
const std::string splinepad = SPLINEPAD_EXE;
const char* const music_name = "data/music/tidemoor.ogg";

// The lines that begin with prefix.
std::vector<std::string> lines_from(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(text)) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// The seconds of music that libvorbisfile finds in the file.
double track_length(const std::string& path) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        ADD_FAILURE() << "libvorbisfile cannot open " << path;
        return -1;
    }
    const double length = ov_time_total(&vf, -1);
    ov_clear(&vf);
    return length;
}

class DamagedData : public testing::Test {
protected:
    // A 4:3 window, the images under data/img (real files, so that a test
    // can damage one), the texture list and the script.
    void make_run_dir(const std::string& script, const std::string& tex_list) {
        write_file(dir.file("korvite.conf"), gl_test_config(320, 240));
        fs::create_directories(dir.file("data/img"));
        for (const char* name : {"loading.jpg", "spark.png", "star.png"}) {
            fs::copy_file(image_data() + "/data/img/" + name, dir.file("data/img/") + name);
        }
        write_file(dir.file("data/tex_list"), tex_list);
        write_file(dir.file("demoscript"), script);
    }

    RunResult run(const std::vector<std::string>& args) {
        return run_program(kelvara, args, dir.path(), {}, run_deadline_ms);
    }

    TempDir dir;
};

// A track that ends inside its stream is told when the music starts, with
// what it holds; the end of the music before the script's END is told with
// the file and the demo time, and the run still ends as the music's end
// ends it.
TEST_F(DamagedData, MusicCutShortIsToldAtItsStartAndItsEnd) {
    const std::string whole = encode_tones({{44100, 2, 22050}});
    ASSERT_FALSE(whole.empty());
    const size_t last_page = whole.rfind("OggS");
    ASSERT_NE(last_page, std::string::npos);
    ASSERT_GT(whole.size() - last_page, 100u) << "the cut must fall inside the last page";
    // Halfway through the sound, which begins at the first page with a
    // granule position above 0, after the headers.
    size_t audio = whole.find("OggS");
    for (; audio != std::string::npos; audio = whole.find("OggS", audio + 1)) {
        long long granule = 0;
        std::memcpy(&granule, whole.data() + audio + 6, sizeof granule);
        if (granule > 0) {
            break;
        }
    }
    ASSERT_NE(audio, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        bool cut;
    };
    const Case cases[] = {
        {"cut in half", whole.substr(0, (audio + whole.size()) / 2), true},
        {"cut inside its last page", whole.substr(0, whole.size() - 100), true},
        {"the whole track", whole, false},
    };
    const std::string cut_line = std::string("W: music: ") + music_name + " is cut short: ";
    const std::string end_line = std::string("W: music: ") + music_name + " ended at demo time ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        make_run_dir("0 START_PART pipes\n600s END\n", "data/img/spark.png\n");
        fs::create_directory(dir.file("data/music"));
        const std::string track = dir.file(music_name);
        write_file(track, c.bytes);
        const double length = track_length(track);
        ASSERT_GT(length, 0.0);

        RunResult r = run({});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> cut = lines_from(r.err, cut_line);
        if (c.cut) {
            char held[64];
            std::snprintf(held, sizeof held, "it holds %.3f s of music", length);
            ASSERT_EQ(cut.size(), 1u) << r.err;
            EXPECT_EQ(cut[0], cut_line + "its last whole page does not end the stream; " + held);
        } else {
            EXPECT_TRUE(cut.empty()) << r.err;
        }
        const std::vector<std::string> ended = lines_from(r.err, end_line);
        ASSERT_EQ(ended.size(), 1u) << r.err;
        char* rest = nullptr;
        EXPECT_GE(std::strtod(ended[0].c_str() + end_line.size(), &rest), 0.0) << ended[0];
        EXPECT_STREQ(rest, " s, before the demo script's END");
        // The Part's own line follows, without a line end of its own.
        const size_t at = r.err.find(ended[0]);
        EXPECT_EQ(r.err.find("quit: audio playback has been stopped", at), at + ended[0].size() + 1)
            << r.err;
        EXPECT_NE(read_file(dir.file("korvite.log")).find(ended[0]), std::string::npos);
    }
}

// The loading screen and the texture list decode the same cut JPEG: libjpeg's
// warning comes once, in the line that names the file, on the console and in
// the log alike.
TEST_F(DamagedData, CutJpegDecodedTwiceIsToldOnce) {
    make_run_dir("0 END\n", "data/img/loading.jpg\ndata/img/spark.png\n");
    const std::string jpeg = dir.file("data/img/loading.jpg");
    const std::string bytes = read_file(jpeg);
    write_file(jpeg, bytes.substr(0, bytes.size() / 2));

    RunResult r = run({"-m"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warned =
        "W: Image loading warning: data/img/loading.jpg: Premature end of JPEG file";
    EXPECT_EQ(lines_from(r.err, "W: Image loading"), std::vector<std::string>{warned}) << r.err;
    EXPECT_EQ(lines_from(read_file(dir.file("korvite.log")), "W: Image loading"),
              std::vector<std::string>{warned});
    EXPECT_TRUE(lines_from(r.err, "Premature end").empty()) << r.err;
}

// Without a display, and with no video driver named, both programs ask for
// SDL's X11 driver: its refusal ends them with status 1 and SDL's reason,
// where SDL would otherwise fall back to a text-mode driver that writes
// escape sequences to the terminal (and in which the editor waits for keys).
// A driver the user names is used as named.
TEST_F(DamagedData, NoDisplayEndsTheProgramsWithSdlsReason) {
    make_run_dir("0 END\n", "data/img/spark.png\n");
    struct Case {
        const char* name;
        std::string exe;
        std::vector<std::string> env; // for env(1): what it removes or sets
        std::vector<std::string> lines;
        const char* reason_prefix; // the line after the last, or null
    };
    const std::vector<std::string> no_display = {"-u", "DISPLAY", "-u", "SDL_VIDEODRIVER"};
    const Case cases[] = {
        {"kelvara",
         kelvara,
         no_display,
         {"E: init_graphics: Could not initialize SDL library."},
         "E: init_graphics: "},
        {"kelvara, an empty driver name",
         kelvara,
         {"-u", "DISPLAY", "SDL_VIDEODRIVER="},
         {"E: init_graphics: Could not initialize SDL library."},
         "E: init_graphics: "},
        {"splinepad", splinepad, no_display, {"failed to set initialize graphics"}, "splinepad: "},
        {"kelvara on the driver the user names",
         kelvara,
         {"-u", "DISPLAY", "SDL_VIDEODRIVER=dummy"},
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.env;
        args.push_back(c.exe);
        RunResult r = run_program("/usr/bin/env", args, dir.path(), {}, run_deadline_ms);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos) << "escape sequences written";
        const std::vector<std::string> err = lines_of(r.err);
        if (!c.reason_prefix) {
            // The dummy driver starts and has no OpenGL window to give.
            EXPECT_TRUE(lines_from(r.err, "E: init_graphics: Could not initialize SDL").empty())
                << r.err;
            continue;
        }
        ASSERT_GE(err.size(), c.lines.size() + 1) << r.err;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(err[i], c.lines[i]);
        }
        const std::string& reason = err[c.lines.size()];
        EXPECT_EQ(reason.rfind(c.reason_prefix, 0), 0u) << reason;
        EXPECT_GT(reason.size(), std::strlen(c.reason_prefix)) << reason;
    }
}

} // namespace
