/*
 * Tests the curve file reader and writer by saving curves built in memory, loading them back or as
 * raw text, and comparing the results. Every message the library reports goes through a sink into
 * a shared vector, so each test can check it word for word. The fixture installs that sink in
 * SetUp and removes it in TearDown. It also gives each test its own temporary directory with one
 * file path, which load_text overwrites. The cases cover the exact text format, round trips,
 * lenient and refused input, the escaping of quoted bytes, bounded reading of huge files, and how
 * a save treats permissions, hard and symbolic links, FIFOs, size limits and locales.
 */
#include "gfx/curve_file.h"

#include "common/log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Every message the library hands to the sink, in order. SetUp clears it, and tests that loop over
// cases clear it again for each case so that each case compares only its own messages.
std::vector<std::string> messages;

// The fixture's sink. It copies each message into a std::string, so the vector owns its text
// whatever later happens to the pointer it was given.
void collect(const char* text) {
    messages.push_back(text);
}

// A kind of curve that the file format has no word for.
class PolylineCurve : public Curve {
public:
    // Only the type matters to the tests. The overrides return trivial values so the class can be
    // instantiated; for example, three points give two segments.
    int get_segment_count() const override { return get_point_count() - 1; }
    Vector3 interpolate(scalar_t) const override { return Vector3(); }

protected:
    int segment_stride() const override { return 1; }
    Vector3 segment_point(const ListNode<Vector3>*, scalar_t) const override { return Vector3(); }
};

// Names a curve's dynamic type with the words the format uses, so a loaded curve can be compared
// with the one that was saved. Any other type gives "other".
const char* kind_of(const Curve* curve) {
    if (dynamic_cast<const BSplineCurve*>(curve)) {
        return "bspline";
    }
    if (dynamic_cast<const CatmullRomSplineCurve*>(curve)) {
        return "catmullrom";
    }
    return "other";
}

// Walks the control point list from its first node through next until it reaches null. An empty
// curve gives an empty vector.
std::vector<Vector3> points_of(const Curve* curve) {
    std::vector<Vector3> points;
    for (const ListNode<Vector3>* n = curve->get_control_points().begin(); n; n = n->next) {
        points.push_back(n->data);
    }
    return points;
}

// Lists a directory's names without . and .. to check for leftover temporary files. A directory
// that cannot be opened also gives an empty set.
std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        closedir(d);
    }
    return names;
}

class CurveFileTest : public testing::Test {
protected:
    // Each test starts with no messages and the collecting sink. TearDown passes nullptr, which
    // brings back the default sink for later code.
    void SetUp() override {
        messages.clear();
        set_curve_message_sink(collect);
    }
    void TearDown() override { set_curve_message_sink(nullptr); }

    // Takes ownership of what load_curve returns. A failed load gives null, which the tests
    // compare with nullptr.
    std::unique_ptr<Curve> load(const std::string& path) {
        return std::unique_ptr<Curve>(load_curve(path.c_str()));
    }

    // Loads the text as a curve file.
    std::unique_ptr<Curve> load_text(const std::string& text) {
        // Writes over the fixture's single path first, so each call replaces whatever an earlier
        // call left there.
        write_file(path, text);
        return load(path);
    }

    // Builds a curve of type T with the given name, adding the points one by one through
    // add_control_point in the order given.
    template <typename T>
    static std::unique_ptr<Curve> make(const char* name, const std::vector<Vector3>& points) {
        auto curve = std::make_unique<T>();
        curve->set_name(name);
        for (const Vector3& p : points) {
            curve->add_control_point(p);
        }
        return curve;
    }

    // gtest builds a new fixture for each test, so every test gets a fresh directory. path is
    // declared after dir, so dir already exists when path is initialised.
    TempDir dir;
    std::string path = dir.file("curve");
};

// The values span large magnitudes such as -1e6 and 12345.5 and fractions down to 0.000001, the
// last place a six-decimal number can carry.
const std::vector<Vector3> sample_points = {Vector3(1, -2.5f, 0), Vector3(0.125f, 100.75f, -3),
                                            Vector3(-0.5f, 0.000001f, 12345.5f),
                                            Vector3(-1e6f, 7, 0.25f), Vector3(3, 2, 1)};

} // namespace

// The format is a magic line, the name, the kind, the point count, and one line per point with
// three numbers at six decimals. An empty name gives an empty line, and zero points give no point
// lines.
TEST_F(CurveFileTest, WritesTheFormatExactly) {
    auto curve = make<BSplineCurve>("title path", {Vector3(1, -2.5f, 0), Vector3(0.125f, 10, -3)});
    ASSERT_TRUE(save_curve(path.c_str(), curve.get()));
    EXPECT_EQ(read_file(path), "curve_korvite\n"
                               "title path\n"
                               "bspline\n"
                               "2\n"
                               "1.000000 -2.500000 0.000000\n"
                               "0.125000 10.000000 -3.000000\n");
    EXPECT_TRUE(messages.empty());

    // A Bézier curve saves under the word bezier even though the reader refuses that word.
    auto bezier = make<BezierSpline>("", {});
    ASSERT_TRUE(save_curve(path.c_str(), bezier.get()));
    EXPECT_EQ(read_file(path), "curve_korvite\n\nbezier\n0\n");
}

// The text alone, for writers of their own, is what a save writes; a kind
// the format cannot name gives none, silently.
TEST_F(CurveFileTest, TextIsWhatASaveWrites) {
    auto curve = make<CatmullRomSplineCurve>("text", sample_points);
    ASSERT_TRUE(save_curve(path.c_str(), curve.get()));
    // The sentinel shows whether curve_text touched its output: on success it must be replaced
    // entirely by the file text, not appended to.
    std::string text = "left alone";
    ASSERT_TRUE(curve_text(curve.get(), &text));
    EXPECT_EQ(text, read_file(path));

    // After a refusal for an unnamed kind, the string must still hold the sentinel and no message
    // may have been sent.
    text = "left alone";
    auto poly = make<PolylineCurve>("poly", {Vector3(1, 2, 3)});
    EXPECT_FALSE(curve_text(poly.get(), &text));
    EXPECT_EQ(text, "left alone");
    EXPECT_TRUE(messages.empty());
}

TEST_F(CurveFileTest, RoundTrips) {
    struct Case {
        const char* name;
        std::unique_ptr<Curve> curve;
    };
    // The cases cover both loadable kinds, an empty curve, and a name with inner blanks, a tab and
    // a trailing blank, all of which must come back unchanged.
    Case cases[] = {
        {"bspline", make<BSplineCurve>("pillar profile", sample_points)},
        {"catmullrom", make<CatmullRomSplineCurve>("curve00", sample_points)},
        {"empty catmullrom", make<CatmullRomSplineCurve>("", {})},
        {"name with blanks and a tab", make<BSplineCurve>("a b\tc ", {Vector3(1, 2, 3)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(save_curve(path.c_str(), c.curve.get()));
        std::string first = read_file(path);
        std::unique_ptr<Curve> loaded = load(path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(kind_of(loaded.get()), kind_of(c.curve.get()));
        EXPECT_STREQ(loaded->get_name(), c.curve->get_name());
        std::vector<Vector3> want = points_of(c.curve.get());
        std::vector<Vector3> got = points_of(loaded.get());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            // 5e-7 is half of 1e-6, the last written decimal place, so a loaded value may differ
            // from the saved float only by the rounding of its six-decimal text.
            EXPECT_NEAR(got[i].x, want[i].x, 5e-7) << i;
            EXPECT_NEAR(got[i].y, want[i].y, 5e-7) << i;
            EXPECT_NEAR(got[i].z, want[i].z, 5e-7) << i;
        }
        // A loaded curve saves to the same text.
        ASSERT_TRUE(save_curve(path.c_str(), loaded.get()));
        // Saving the loaded curve must reproduce the first file byte for byte, so the values read
        // back round to the same text.
        EXPECT_EQ(read_file(path), first);
    }
    EXPECT_TRUE(messages.empty());
}

// The control points are unevenly spaced, 1 and then 4 apart, so any difference in how the two
// curves map the parameter would show at t = 0.5. The x values must be exactly equal.
TEST_F(CurveFileTest, LoadedCurveStartsWithoutArcLength) {
    auto saved =
        make<CatmullRomSplineCurve>("c", {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(5, 0, 0)});
    ASSERT_TRUE(save_curve(path.c_str(), saved.get()));
    std::unique_ptr<Curve> loaded = load(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->interpolate(0.5f).x, saved->interpolate(0.5f).x);
}

// Files the reader accepts, and what it makes of them.
TEST_F(CurveFileTest, AcceptedFiles) {
    struct Case {
        const char* name;
        const char* text;
        const char* kind;
        std::vector<Vector3> points;
    };
    // After each value it needs, the reader ignores what follows: a word after the count, lines
    // after the last point, text after a number, a carriage return, or a missing final line feed.
    const Case cases[] = {
        {"count followed by a word",
         "curve_korvite\nn\nbspline\n3 points\n1 2 3\n4 5 6\n7 8 9\n",
         "bspline",
         {Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)}},
        {"fractions without a leading digit",
         "curve_korvite\nn\ncatmullrom\n1\n.5 -.5 -0.5\n",
         "catmullrom",
         {Vector3(0.5f, -0.5f, -0.5f)}},
        {"count of 0", "curve_korvite\nn\ncatmullrom\n0\n", "catmullrom", {}},
        {"lines after the points",
         "curve_korvite\nn\ncatmullrom\n1\n1 2 3\nrubbish\n",
         "catmullrom",
         {Vector3(1, 2, 3)}},
        {"text after each number",
         "curve_korvite\nn\ncatmullrom\n1\n1abc 2; 3 z\n",
         "catmullrom",
         {Vector3(1, 2, 3)}},
        {"carriage returns on point lines",
         "curve_korvite\nn\ncatmullrom\n1\n1 2 3\r\n",
         "catmullrom",
         {Vector3(1, 2, 3)}},
        {"exponents",
         "curve_korvite\nn\ncatmullrom\n1\n1e2 -2.5e-1 0\n",
         "catmullrom",
         {Vector3(100, -0.25f, 0)}},
        {"last line without a line feed",
         "curve_korvite\nn\nbspline\n1\n1 2 3",
         "bspline",
         {Vector3(1, 2, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Curve> curve = load_text(c.text);
        ASSERT_NE(curve, nullptr) << (messages.empty() ? "" : messages.back());
        EXPECT_STREQ(kind_of(curve.get()), c.kind);
        EXPECT_STREQ(curve->get_name(), "n");
        std::vector<Vector3> got = points_of(curve.get());
        ASSERT_EQ(got.size(), c.points.size());
        for (size_t i = 0; i < got.size(); i++) {
            // Exact equality is required: the reader must produce the same float as the literal
            // written with the same decimal text.
            EXPECT_EQ(got[i].x, c.points[i].x);
            EXPECT_EQ(got[i].y, c.points[i].y);
            EXPECT_EQ(got[i].z, c.points[i].z);
        }
    }
    EXPECT_TRUE(messages.empty());
}

// Only the line feed is cut from the name. A carriage return before it stays part of the name,
// whereas on the magic line the same carriage return makes the file be refused.
TEST_F(CurveFileTest, NameLine) {
    std::unique_ptr<Curve> curve = load_text("curve_korvite\nwith cr\r\ncatmullrom\n0\n");
    ASSERT_NE(curve, nullptr);
    EXPECT_STREQ(curve->get_name(), "with cr\r");
}

// Lines are read 255 characters at a time: the rest of a longer line is the
// next line.
TEST_F(CurveFileTest, LongLinesAreReadInPieces) {
    std::string header = "curve_korvite\nn\ncatmullrom\n2\n";
    // "1 2 3" plus 250 blanks fills exactly one 255-character piece, so "4 5 6" starts the next
    // piece and is read as the second point.
    std::unique_ptr<Curve> curve = load_text(header + "1 2 3" + std::string(250, ' ') + "4 5 6\n");
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->get_point_count(), 2);
    EXPECT_EQ(curve->get_control_point(1)->x, 4.0f);

    // With 300 x's, the first piece still yields 1 2 3, but the next piece holds only x's. That
    // piece is taken as the second point line and fails to parse.
    EXPECT_EQ(load_text(header + "1 2 3" + std::string(300, 'x') + "\n4 5 6\n"), nullptr);
    // The 400 zeros are split across two pieces. The second piece holds one number instead of
    // three, so the second point fails.
    EXPECT_EQ(load_text(header + "1 2 " + std::string(400, '0') + "\n4 5 6\n"), nullptr);

    std::string name(254, 'n');
    curve = load_text("curve_korvite\n" + name + "\nbspline\n0\n");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->get_name(), name);
    // 254 characters plus the line feed fill one piece exactly. With a 255th character the line
    // feed falls into the next piece, which is read as an empty kind line, so the load fails.
    EXPECT_EQ(load_text("curve_korvite\n" + name + "n\nbspline\n0\n"), nullptr);
}

TEST_F(CurveFileTest, MalformedFiles) {
    const std::string p = path;
    // The expected messages are built from the fixture path, so each one names exactly the file
    // that was refused.
    const std::string not_curve = "load_curve failed, " + p + " is not a curve file";
    auto bad_data = [&](const std::string& read, const std::string& announced) {
        return "load_curve failed to read the data, " + p + " is not a valid curve file (" + read +
               " of " + announced + " points read)";
    };
    auto bad_count = [&](const std::string& line) {
        return "load_curve failed, " + p + " is not a valid curve file (count: " + line + ")";
    };
    // The bound is 65536 points; a count above it is refused before any point line is read.
    auto too_many = [&](const std::string& count) {
        return "load_curve failed, " + p + " is not a valid curve file (it announces " + count +
               " points, more than the 65536 a curve may have)";
    };
    auto bad_kind = [](const std::string& line) {
        return "unsupported curve type (" + line + ") or not a curve file";
    };
    const std::string head = "curve_korvite\nname\n";
    const std::string cr = head + "catmullrom\n";

    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The magic and kind lines must match exactly, with no blank, carriage return or capitals, and
    // a refused line is quoted with its line feed. A count that overflows is shown as
    // 9223372036854775807, the largest signed 64-bit value. Point lines need single blanks, no
    // plus signs, and finite values within float range. The first bad line ends the read, so the
    // message counts only the points before it.
    const Case cases[] = {
        {"empty file", "", not_curve},
        {"magic with a trailing blank", "curve_korvite \nn\nbspline\n0\n", not_curve},
        {"magic with a carriage return", "curve_korvite\r\nn\nbspline\n0\n", not_curve},
        {"magic without a line feed", "curve_korvite", not_curve},
        {"magic in capitals", "CURVE_KORVITE\nn\nbspline\n0\n", not_curve},
        {"bezier", head + "bezier\n0\n", bad_kind("bezier\n")},
        {"kind with a trailing blank", head + "bspline \n0\n", bad_kind("bspline \n")},
        {"kind without a line feed", head + "catmullrom", bad_kind("catmullrom")},
        {"no kind line", "curve_korvite\nname\n", bad_kind("")},
        {"count starting with a blank", cr + " 3\n", bad_count(" 3\n")},
        {"count starting with a plus sign", cr + "+3\n", bad_count("+3\n")},
        {"negative count", cr + "-1\n", bad_count("-1\n")},
        {"no count line", cr, bad_count("")},
        {"fewer points than the count", cr + "3\n1 2 3\n4 5 6\n", bad_data("2", "3")},
        {"huge count", cr + "99999999999999999999999\n1 2 3\n", too_many("9223372036854775807")},
        {"a count one above the bound", cr + "65537\n1 2 3\n", too_many("65537")},
        {"a count at the bound", cr + "65536\n1 2 3\n", bad_data("1", "65536")},
        {"two blanks between numbers", cr + "1\n1  2 3\n", bad_data("0", "1")},
        {"tabs between numbers", cr + "1\n1\t2\t3\n", bad_data("0", "1")},
        {"leading plus sign", cr + "1\n+1 2 3\n", bad_data("0", "1")},
        {"plus sign on z", cr + "1\n1 2 +3\n", bad_data("0", "1")},
        {"leading blank", cr + "1\n 1 2 3\n", bad_data("0", "1")},
        {"two numbers", cr + "1\n1 2\n", bad_data("0", "1")},
        {"blank after z only", cr + "1\n1 2 \n", bad_data("0", "1")},
        {"empty point line", cr + "1\n\n", bad_data("0", "1")},
        {"not a number", cr + "1\n-nan 2 3\n", bad_data("0", "1")},
        {"infinite", cr + "1\n1 -inf 3\n", bad_data("0", "1")},
        {"too large for a float", cr + "1\n1 2 1e39\n", bad_data("0", "1")},
        {"bad line among good ones", cr + "3\n1 2 3\n1 x 3\n4 5 6\n", bad_data("1", "3")},
        {"nul byte in a point line", cr + "1\n1" + std::string(1, '\0') + " 2 3\n",
         bad_data("0", "1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        EXPECT_EQ(load_text(c.text), nullptr);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
    }

    // A missing file gets the open message, followed on a second line by the path and the system's
    // reason.
    messages.clear();
    std::string missing = dir.file("missing");
    EXPECT_EQ(load(missing), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "failed to open file " + missing + "\n" + missing + ": No such file or directory");
}

// The lines and names that the messages quote show each byte that is no
// printable character as \xNN; the line feed that ends a line quoted as read
// stays.
TEST_F(CurveFileTest, MessagesShowControlBytesEscaped) {
    const std::string head = "curve_korvite\nname\n";
    // A file name holding an escape byte and a carriage return. Messages must show it as
    // shown_path, with each of those bytes written as \xNN.
    const std::string odd = "c\x1b[1m\r";
    const std::string odd_path = dir.file(odd);
    const std::string shown_path = dir.file("c\\x1b[1m\\x0d");
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        std::string message;
    };
    // When a kind or count line is quoted, its final line feed stays raw, while a carriage return,
    // the escape byte or 0x9b inside it is escaped.
    const Case cases[] = {
        {"a kind line with a Windows line end", "curve", head + "bspline\r\n0\n",
         "unsupported curve type (bspline\\x0d\n) or not a curve file"},
        {"an escape sequence in the kind line", "curve",
         head + "\x1b]0;owned\x07"
                "catmullrom\n",
         "unsupported curve type (\\x1b]0;owned\\x07catmullrom\n) or not a curve file"},
        {"a count line with control bytes", "curve",
         head + "bspline\n\x9b"
                "3\r\n",
         "load_curve failed, " + path + " is not a valid curve file (count: \\x9b3\\x0d\n)"},
        {"a path with control bytes, not a curve file", odd, "curve_korvite\r\n",
         "load_curve failed, " + shown_path + " is not a curve file"},
        {"a path with control bytes, missing points", odd, head + "bspline\n2\n0 0 0\n",
         "load_curve failed to read the data, " + shown_path +
             " is not a valid curve file (1 of 2 points read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        write_file(dir.file(c.file), c.text);
        EXPECT_EQ(load(dir.file(c.file)), nullptr);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }

    // The open, save and unknown-kind failures each quote a path or a curve name, and each must
    // escape control bytes the same way.
    messages.clear();
    EXPECT_EQ(load(odd_path + "gone"), nullptr);
    auto named = make<CatmullRomSplineCurve>("n\x1b]0;x\x07", sample_points);
    EXPECT_FALSE(save_curve(dir.file("missing/curve").c_str(), named.get()));
    auto poly = make<PolylineCurve>("p\r", {Vector3(1, 2, 3)});
    EXPECT_FALSE(save_curve(path.c_str(), poly.get()));
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "failed to open file " + shown_path + "gone\n" + shown_path +
                      "gone: No such file or directory",
                  "failed to save the curve n\\x1b]0;x\\x07\n" + dir.file("missing/curve") +
                      ": No such file or directory",
                  "unknown spline type, save failed p\\x0d\n" + path +
                      ": not saved, the file format has no word for this kind of curve"}));
}

// Only the lines the count announces are read: a curve followed by zeros to
// 2 GB (a sparse file) loads, and with the largest count allowed its points
// end at the first line of zeros; neither costs memory.
TEST_F(CurveFileTest, ZerosAfterTheCurveAreNotRead) {
    const std::string text = "curve_korvite\nz\nbspline\n2\n1 2 3\n4 5 6\n";
    // The peak resident size is taken before both loads so that the growth they cause can be
    // measured.
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);

    write_file(path, text);
    // 2 << 30 bytes is 2 GiB. Extending the file with truncate leaves a hole, so the zeros use no
    // disk space.
    ASSERT_EQ(truncate(path.c_str(), std::int64_t(2) << 30), 0);
    std::unique_ptr<Curve> curve = load(path);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->get_point_count(), 2);
    EXPECT_TRUE(messages.empty());

    std::string counted = text;
    // With the count set to 65536, the reader goes past the two points into the zeros. The first
    // zero line is not three numbers, so the load stops at 2 of 65536.
    counted.replace(counted.find("\n2\n"), 3, "\n65536\n");
    write_file(path, counted);
    ASSERT_EQ(truncate(path.c_str(), std::int64_t(2) << 30), 0);
    EXPECT_EQ(load(path), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "load_curve failed to read the data, " + path +
                               " is not a valid curve file (2 of 65536 points read)");

    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // ru_maxrss is counted in kilobytes here, so the peak may grow by less than 16 MiB, far below
    // the size of the 2 GiB file.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kB more at the peak";
}

// All three kinds write the same lines but for the kind.
TEST_F(CurveFileTest, BezierSavesButDoesNotLoad) {
    auto catmull_rom = make<CatmullRomSplineCurve>("b", sample_points);
    ASSERT_TRUE(save_curve(path.c_str(), catmull_rom.get()));
    std::string text = read_file(path);
    // Replaces the 10 characters of "catmullrom" and keeps its line feed, giving the text a Bézier
    // curve with the same name and points should save.
    text.replace(text.find("catmullrom\n"), 10, "bezier");

    auto bezier = make<BezierSpline>("b", sample_points);
    ASSERT_TRUE(save_curve(path.c_str(), bezier.get()));
    EXPECT_EQ(read_file(path), text);
    EXPECT_EQ(load(path), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "unsupported curve type (bezier\n) or not a curve file");
}

// Refusing an unknown kind also removes the single-name file at the path, as the empty directory
// shows afterwards.
TEST_F(CurveFileTest, UnknownKindIsNotSavedAndTheFileIsRemoved) {
    write_file(path, "old contents\n");
    auto curve = make<PolylineCurve>("poly", {Vector3(1, 2, 3)});
    EXPECT_FALSE(save_curve(path.c_str(), curve.get()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "unknown spline type, save failed poly\n" + path +
                               ": not saved, the file format has no word for this kind of curve");
    EXPECT_TRUE(entries(dir.path()).empty());

    // A file with a second name is written in place, but not cut short before
    // the kind is known: the other name keeps the old contents.
    write_file(path, "old contents\n");
    // The hard link gives the file a second name. After the failed save only "other" remains, and
    // it still holds the old text.
    ASSERT_EQ(link(path.c_str(), dir.file("other").c_str()), 0);
    EXPECT_FALSE(save_curve(path.c_str(), curve.get()));
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"other"});
    EXPECT_EQ(read_file(dir.file("other")), "old contents\n");
}

// Every failed save reports the curve's name and, on a line of its own, the
// file and the reason; it leaves an existing file as it was and no temporary
// file behind. A name that is no regular file once its links are followed
// is refused before anything is opened: a FIFO would hold the open until a
// reader came.
TEST_F(CurveFileTest, FailedSaves) {
    auto curve = make<CatmullRomSplineCurve>("curve07", sample_points);
    // The FIFO, a link to it, a directory, and a link that names itself each give a path that is
    // not a regular file or that cannot be resolved.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo", dir.file("to_fifo").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
    // With a reader on the FIFO, a save that opened it would go through
    // rather than wait, and the case would fail instead of hanging.
    const int reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {dir.file("missing/curve"), "No such file or directory"},
        {dir.file("folder"), "Is a directory"},
        {dir.file("fifo"), "not a regular file"},
        {dir.file("to_fifo"), "not a regular file"},
        {dir.file("loop"), "Too many levels of symbolic links"},
    };
    // /dev/full is added only where the process may write it. As a device it must be refused
    // before any write is attempted.
    if (access("/dev/full", W_OK) == 0) {
        cases.push_back({"/dev/full", "not a regular file"});
    }
    const std::set<std::string> before = entries(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        messages.clear();
        EXPECT_FALSE(save_curve(c.path.c_str(), curve.get()));
        EXPECT_EQ(messages, std::vector<std::string>{"failed to save the curve curve07\n" + c.path +
                                                     ": " + c.reason});
    }
    char byte;
    // A read of 0 on the non-blocking reader means no writer holds the FIFO open and no bytes are
    // queued in it.
    EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    close(reader);
    // Comparing with the listing taken earlier shows that no temporary file was left in the
    // directory or in the folder.
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_TRUE(entries(dir.file("folder")).empty());
    struct stat st;
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(CurveFileTest, WriteErrorKeepsTheOldFile) {
    auto good = make<BSplineCurve>("good", {Vector3(1, 2, 3)});
    ASSERT_TRUE(save_curve(path.c_str(), good.get()));
    const std::string before = read_file(path);

    // Each point writes 28 characters, so 200 points come to about 5600 bytes, far over the
    // 256-byte limit.
    std::vector<Vector3> many(200, Vector3(1.5f, -2.25f, 3.125f));
    auto big = make<BSplineCurve>("big", many);
    // Files may not grow past 256 bytes while the big curve is saved.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 256;
    // SIGXFSZ is ignored so that a write past the limit fails with "File too large" instead of
    // killing the process. The limit and the handler are both restored before any assertion could
    // return early.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool saved = save_curve(path.c_str(), big.get());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(messages, std::vector<std::string>{"failed to save the curve big\n" + path +
                                                 ": File too large"});
    EXPECT_EQ(read_file(path), before);
    // Only the original file remains; no other file was left beside it.
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"curve"});
}

TEST_F(CurveFileTest, SavedFilePermissions) {
    auto curve = make<BSplineCurve>("c", {Vector3(1, 2, 3)});
    // With the mask at 022, a newly created file must come out as 0644.
    mode_t old_mask = umask(022);
    bool saved = save_curve(path.c_str(), curve.get());
    umask(old_mask);
    ASSERT_TRUE(saved);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "as a plainly created file";

    // After chmod 0600, a second save must keep 0600, so an existing file keeps its mode instead
    // of taking a new file's.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(save_curve(path.c_str(), curve.get()));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "an existing file keeps its permissions";
}

// User and group id taken by the child process when the tests run as root.
constexpr uid_t nobody = 65534;

// Runs the check in a child process as an unprivileged user (nobody, when
// the tests run as root, who may write anything); what it returns is the
// list of its failures, "" when it passed.
std::string run_unprivileged(const std::function<std::string()>& check) {
    int fds[2];
    if (pipe(fds) != 0) {
        return "no pipe";
    }
    // The check runs after fork, so its messages and any state it changes stay in the child; only
    // the failure text comes back through the pipe.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string failures;
        // Supplementary groups go first and the gid before the uid, because once the uid is
        // dropped the process may no longer change either.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
             setresuid(nobody, nobody, nobody) != 0)) {
            failures = "cannot become nobody";
        } else {
            failures = check();
        }
        ssize_t n = write(fds[1], failures.data(), failures.size());
        // _exit ends the child without running the inherited exit handlers. A short write to the
        // pipe turns into exit status 1.
        _exit(n == ssize_t(failures.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string failures;
    char buf[256];
    // Reads until the child's write end closes. The parent closed its own write end above;
    // otherwise read would never see end of file.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        failures.append(buf, n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A crash, a nonzero exit or a failed write is appended to whatever failure text arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failures += " (the check did not end normally)";
    }
    return failures;
}

// Gives the path to the unprivileged user with the mode (ownership only
// changes when the tests run as root).
void hand_over(const std::string& path, mode_t mode) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0) << path;
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Gives 0 when stat fails, so a path that disappeared shows up as a changed inode.
ino_t inode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Replacing a file through a temporary file beside it needs the directory
// and ignores the file's own permission and its other names; a save must
// keep to both.
TEST_F(CurveFileTest, SavesKeepToTheFilesPermissionsAndNames) {
    // The temporary directory is opened to others so that the unprivileged child can reach the
    // folders inside it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    auto curve = make<BSplineCurve>("saved", {Vector3(1, 2, 3)});
    const std::string old_text = "curve_korvite\nold\nbspline\n0\n";
    struct Case {
        const char* name;
        bool dir_writable;
        mode_t file_mode;
        bool hard_link;
        bool saved;
    };
    // A read-only file must be refused even though its directory is writable. A writable file in a
    // read-only directory must still be saved. A hard-linked file must be saved so that both names
    // show the new text.
    const Case cases[] = {
        {"a read-only file", true, 0444, false, false},
        {"a writable file in a read-only directory", false, 0644, false, true},
        {"a file with a second name", true, 0644, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // &c - cases is the case's index, so the folders are d0, d1 and d2.
        const std::string folder = dir.file("d" + std::to_string(&c - cases));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string file = folder + "/curve", other = folder + "/other";
        write_file(file, old_text);
        hand_over(file, c.file_mode);
        if (c.hard_link) {
            ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
        }
        if (c.dir_writable) {
            hand_over(folder, 0755);
        } else {
            // With mode 0555 the child can create no file in this folder, so a save here has to
            // write the existing file.
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        }
        const ino_t inode = inode_of(file);

        // The child has its own copy of messages after fork, so clearing and checking it there
        // leaves the parent's copy untouched.
        const std::string failures = run_unprivileged([&] {
            messages.clear();
            std::string f;
            if (save_curve(file.c_str(), curve.get()) != c.saved) {
                f += c.saved ? "not saved; " : "saved; ";
            }
            const std::vector<std::string> expected =
                c.saved ? std::vector<std::string>{}
                        : std::vector<std::string>{"failed to save the curve saved\n" + file +
                                                   ": Permission denied"};
            if (messages != expected) {
                f += "messages: " + std::to_string(messages.size()) + "; ";
            }
            return f;
        });
        EXPECT_EQ(failures, "");
        std::unique_ptr<Curve> loaded = load(file);
        if (c.saved) {
            ASSERT_NE(loaded, nullptr);
            EXPECT_STREQ(loaded->get_name(), "saved");
        } else {
            EXPECT_EQ(read_file(file), old_text) << "the file is left as it was";
        }
        // The inode must be unchanged in every case, so the file was written in place rather than
        // replaced by a new one.
        EXPECT_EQ(inode_of(file), inode) << "the file itself was written";
        if (c.hard_link) {
            EXPECT_EQ(read_file(other), read_file(file)) << "both names show the saved curve";
        }
        const std::set<std::string> names =
            c.hard_link ? std::set<std::string>{"curve", "other"} : std::set<std::string>{"curve"};
        EXPECT_EQ(entries(folder), names) << "no temporary file is left";
        // Gives back the write bit that the read-only case took from the folder.
        chmod(folder.c_str(), 0755);
    }
}

// The link stays and the file it names is written, whether that file exists
// yet or not.
TEST_F(CurveFileTest, SaveThroughSymbolicLink) {
    std::string link = dir.file("link");
    // The link is relative, so it names "curve" in the same directory, which is the fixture path.
    ASSERT_EQ(symlink("curve", link.c_str()), 0);
    // The first pass creates the target through the link; the second pass replaces it.
    for (const char* name : {"new", "replaced"}) {
        SCOPED_TRACE(name);
        auto curve = make<CatmullRomSplineCurve>(name, {Vector3(1, 2, 3)});
        ASSERT_TRUE(save_curve(link.c_str(), curve.get()));
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        std::unique_ptr<Curve> loaded = load(path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->get_name(), name);
    }
    // No temporary file remains, and the link was not replaced by a regular file.
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"curve", "link"}));
}

// Numbers keep "." as the decimal separator under a locale whose separator
// is a comma, and the process locale is left as it was.
TEST_F(CurveFileTest, CommaLocale) {
    TempDir locales;
    // The locale is built into a temporary directory and found through LOCPATH, so no system
    // locale is needed. The test is skipped if localedef fails.
    std::string command =
        "localedef -i de_DE -f UTF-8 " + locales.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    const char* old_locpath = std::getenv("LOCPATH");
    std::string saved_locpath = old_locpath ? old_locpath : "";
    setenv("LOCPATH", locales.path().c_str(), 1);
    // LOCPATH is restored as soon as setlocale has loaded the locale, so the environment ends up
    // as it was.
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (old_locpath) {
        setenv("LOCPATH", saved_locpath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    ASSERT_NE(set, nullptr);
    // The probe confirms that printf now writes a comma; otherwise the test would prove nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");

    auto curve = make<CatmullRomSplineCurve>("c", {Vector3(1.5f, -0.25f, 2)});
    bool saved = save_curve(path.c_str(), curve.get());
    std::string text = read_file(path);
    // The text uses dots, which must still parse as 0.5, -1.75 and 2.5 while the comma locale is
    // active.
    std::unique_ptr<Curve> loaded = load_text("curve_korvite\nc\nbspline\n1\n0.5 -1.75 2.5\n");
    // This probe is taken before the C locale is set back, so it shows that save and load left
    // LC_NUMERIC as they found it.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // The C locale is restored before any assertion can return early.
    std::setlocale(LC_NUMERIC, "C");

    EXPECT_TRUE(saved);
    EXPECT_EQ(text, "curve_korvite\nc\ncatmullrom\n1\n1.500000 -0.250000 2.000000\n");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_control_point(0)->x, 0.5f);
    EXPECT_EQ(loaded->get_control_point(0)->y, -1.75f);
    EXPECT_EQ(loaded->get_control_point(0)->z, 2.5f);
    EXPECT_STREQ(probe, "1,5") << "the caller's locale is restored";
}

// The default sink is the logger's error(); the editor's sink prints each
// message on lines of its own, so that messages in a row do not run together.
TEST_F(CurveFileTest, MessageSinks) {
    TempDir cwd(true); // the logger appends to its file in the working directory
    const std::string missing = dir.file("missing");
    const std::string open_failure =
        "failed to open file " + missing + "\n" + missing + ": No such file or directory\n";

    // nullptr selects the default sink, which writes "E: " and the message both to stderr and to
    // program.log in the working directory.
    set_curve_message_sink(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(missing), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "E: " + open_failure);
    EXPECT_EQ(read_file(cwd.file("program.log")), "E: " + open_failure);

    // The stderr sink ends each message with a line feed, so the two identical save failures show
    // up as two separate blocks.
    set_curve_message_sink(curve_message_to_stderr);
    auto curve = make<BSplineCurve>("title stream 0", {Vector3(1, 2, 3)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(missing), nullptr);
    EXPECT_FALSE(save_curve(dir.path().c_str(), curve.get()));
    EXPECT_FALSE(save_curve(dir.path().c_str(), curve.get()));
    const std::string save_failure =
        "failed to save the curve title stream 0\n" + dir.path() + ": Is a directory\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), open_failure + save_failure + save_failure);
}

TEST_F(CurveFileTest, MessagesKeepPercentSigns) {
    // The path holds printf conversions, and the message must quote them unchanged, as plain text.
    std::string odd = dir.file("100%s%n");
    EXPECT_EQ(load(odd), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"failed to open file " + odd + "\n" + odd +
                                                 ": No such file or directory"});
}
