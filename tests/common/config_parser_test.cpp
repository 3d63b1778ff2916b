/*
 * Checks the configuration parser: options read one at a time from a loaded file, each split into
 * name and value with separator characters dropped, a value that starts with a digit also parsed
 * as a number, comment and blank lines skipped, and reading stopped at a line without an
 * assignment. The parser's settings (assignment character 0, comment character 1, separator set 2)
 * are global and outlast a load, so the fixture puts back the defaults ('=', ';', blank and tab)
 * before and after each test. Further tests cover the line at which reading stopped, a last line
 * without a newline, very long lines, failed and oversized loads, and replacing or destroying the
 * loaded file.
 */
#include "common/config_parser.h"

#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A copy of one option's fields in owned strings, so a test can compare them after reading
// further.
struct Opt {
    std::string name, value;
    bool number;
    int int_value;
    float flt_value;
};

class ConfigParserTest : public testing::Test {
protected:
    // Settings changed by one test would otherwise carry into the next, since they persist across
    // loads.
    void SetUp() override { defaults(); }
    void TearDown() override {
        defaults();
        destroy_config_parser();
    }
    static void defaults() {
        set_parser_state(0, '=');
        set_parser_state(1, ';');
        set_parser_state(2, " \t");
    }

    // Loads text as a file and collects options up to the first null.
    std::vector<Opt> read_all(const std::string& text) {
        // Every call rewrites the same file, so each case reads only its own text.
        std::string path = dir.file("opts");
        write_file(path, text);
        EXPECT_EQ(load_config_file(path.c_str()), 0);
        std::vector<Opt> opts;
        // Stops at the first null, which comes at a line without an assignment as well as at the
        // end of the file.
        while (ConfigOption* o = get_next_option()) {
            opts.push_back({o->option, o->str_value, (o->flags & config_flag_number) != 0,
                            o->int_value, o->flt_value});
        }
        return opts;
    }

    std::vector<std::string> names(const std::string& text) {
        std::vector<std::string> n;
        for (const Opt& o : read_all(text)) {
            n.push_back(o.name);
        }
        return n;
    }

    TempDir dir{true}; // entered: the log file of the messages goes there
};

// Pads with blanks up to width; width must not be below the length of s, or the unsigned
// difference wraps.
std::string padded(const std::string& s, std::size_t width) {
    return s + std::string(width - s.size(), ' ');
}

} // namespace

TEST_F(ConfigParserTest, OneLineTable) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
        bool number;
        int int_value;
        float flt_value;
    };
    // Separators are removed everywhere in a line, not only at its ends, so "a b c" becomes "abc";
    // the split is at the first '=', so "a=b=c" gives the value "b=c". Only a leading digit makes
    // a number, so "-5" and ".5" are not numbers, while "800x600" reads as 800; "2.75" gives 2 as
    // int; the oversized value saturates to INT_MAX.
    const Case cases[] = {
        {"resolution = 800x600", "resolution", "800x600", true, 800, 800.0f},
        {"bpp=32 ; colour", "bpp", "32", true, 32, 32.0f},
        {"name = a b c", "name", "abc", false, 0, 0.0f},
        {"a=b=c", "a", "b=c", false, 0, 0.0f},
        {"x=-5", "x", "-5", false, 0, 0.0f},
        {"x=.5", "x", ".5", false, 0, 0.0f},
        {"\tf =\t2.75", "f", "2.75", true, 2, 2.75f},
        {"big=99999999999", "big", "99999999999", true, INT_MAX, 99999999999.0f},
        {"empty=", "empty", "", false, 0, 0.0f},
        {"=7", "", "7", true, 7, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<Opt> opts = read_all(std::string(c.line) + "\n");
        ASSERT_EQ(opts.size(), 1u);
        EXPECT_EQ(opts[0].name, c.name);
        EXPECT_EQ(opts[0].value, c.value);
        EXPECT_EQ(opts[0].number, c.number);
        EXPECT_EQ(opts[0].int_value, c.int_value);
        EXPECT_FLOAT_EQ(opts[0].flt_value, c.flt_value);
    }
}

TEST_F(ConfigParserTest, NumberNeverCarriesOver) {
    // Entries 1 and 2 follow a number and hold none: their number flag and values are reset for
    // each option.
    std::vector<Opt> opts = read_all("bpp=32\nx=-5\nname=abc\nrate=1.5\n");
    ASSERT_EQ(opts.size(), 4u);
    for (std::size_t i : {1u, 2u}) {
        SCOPED_TRACE(opts[i].name);
        EXPECT_FALSE(opts[i].number);
        EXPECT_EQ(opts[i].int_value, 0);
        EXPECT_EQ(opts[i].flt_value, 0.0f);
    }
    EXPECT_EQ(opts[3].int_value, 1);
    EXPECT_FLOAT_EQ(opts[3].flt_value, 1.5f);
}

TEST_F(ConfigParserTest, WhichLinesAreRead) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"comment and empty lines skipped", "; graphics\n\nA=1\n\n;x=2\nB=2\n", {"A", "B"}},
        {"blank-only line skipped", "A=1\n  \t \nB=2\n", {"A", "B"}},
        {"indented comment skipped", "A=1\n   ; note\n\t;x=3\nB=2\n", {"A", "B"}},
        {"line without assignment ends", "A=1\njunk\nB=2\n", {"A"}},
        {"last line without newline", "A=1\nB=2", {"A", "B"}},
        {"comment on the last line", "A=1\nB=2;end", {"A", "B"}},
        {"only comments", ";one\n  ;two\n", {}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(c.text), c.names);
    }
}

TEST_F(ConfigParserTest, ReadingGoesOnAfterALineWithoutAssignment) {
    std::string path = dir.file("opts");
    write_file(path, "A=1\njunk\nB=2\n");
    ASSERT_EQ(load_config_file(path.c_str()), 0);
    ASSERT_NE(get_next_option(), nullptr);
    EXPECT_EQ(config_stop_line(), 0);
    EXPECT_EQ(get_next_option(), nullptr);
    EXPECT_EQ(config_stop_line(), 2);
    ConfigOption* b = get_next_option();
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->option, "B");
    EXPECT_EQ(config_stop_line(), 0);
    EXPECT_EQ(get_next_option(), nullptr);
    EXPECT_EQ(config_stop_line(), 0);
    EXPECT_EQ(get_next_option(), nullptr);
}

// The line of the file at which the options end early, counted over the
// blank and comment lines that are not stored; 0 when they run to the end.
TEST_F(ConfigParserTest, LineAtWhichTheOptionsEnd) {
    struct Case {
        const char* name;
        std::string text;
        long line;
    };
    const Case cases[] = {
        {"a line without assignment", "A=1\njunk\nB=2\n", 2},
        {"after blank and comment lines", "; c\n\n  \nA=1\n\tjunk ; c\nB=2\n", 5},
        {"the last line, without newline", "A=1\nB", 2},
        {"a file of random bytes", std::string("\x01\xFE\x7F\0\x80", 5), 1},
        {"options to the end", "A=1\nB=2", 0},
        {"trailing blank and comment lines", "A=1\n\n\n  \t\n; end\n\n", 0},
        {"an empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read_all(c.text);
        EXPECT_EQ(config_stop_line(), c.line);
    }
    // Lines joined by a separating newline (only a comment parts them) bear
    // the first one's number.
    set_parser_state(2, " \t\n");
    read_all("A=1 ; c\nB\nC\n");
    EXPECT_EQ(config_stop_line(), 2);
}

// A file cut off in the middle of a line ends without a newline; its text is
// read all the same.
TEST_F(ConfigParserTest, LastLineWithoutNewline) {
    struct Case {
        const char* name;
        std::string text;
        bool unended;
    };
    const Case cases[] = {
        {"an option", "A=1\nB=2", true},
        {"a comment", "A=1\n; the end", true},
        {"blanks", "A=1\n  ", true},
        {"a carriage return", "A=1\r", true},
        {"past a read chunk", "A=" + std::string(5000, '7'), true},
        {"a newline", "A=1\nB=2\n", false},
        {"a Windows line end", "A=1\r\n", false},
        {"blank lines", "A=1\n\n\n", false},
        {"a newline at the end of a read chunk", "A=" + std::string(4093, '7') + "\n", false},
        {"an empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Opt> opts = read_all(c.text);
        EXPECT_EQ(config_last_line_unended(), c.unended);
        // Whatever the line end, the first option is still read.
        if (!c.text.empty()) {
            ASSERT_FALSE(opts.empty());
            EXPECT_EQ(opts.front().name, "A");
        }
    }
    read_all("A=1");
    ASSERT_TRUE(config_last_line_unended());
    // Destroying the parser clears the flag, and so does a failed load after a file whose last
    // line was unended.
    destroy_config_parser();
    EXPECT_FALSE(config_last_line_unended());
    read_all("A=1");
    EXPECT_EQ(load_config_file(dir.file("missing").c_str()), -1);
    EXPECT_FALSE(config_last_line_unended());
}

// Lines of 99 characters and their multiples once lost the newline between
// them and the next line.
TEST_F(ConfigParserTest, LongLinesAreNeverJoined) {
    for (std::size_t width : {98u, 99u, 100u, 198u, 297u, 1000u}) {
        SCOPED_TRACE(width);
        // "fullscreen=false" is 16 characters and "resolution=800x600" 18, so each width leaves
        // trailing blanks that the separators drop, keeping the values "false" and "800x600".
        std::vector<Opt> opts = read_all(padded("fullscreen=false", width) + "\n" +
                                         padded("resolution=800x600", width) + "\n");
        ASSERT_EQ(opts.size(), 2u);
        EXPECT_EQ(opts[0].name, "fullscreen");
        EXPECT_EQ(opts[0].value, "false");
        EXPECT_EQ(opts[1].name, "resolution");
        EXPECT_EQ(opts[1].value, "800x600");
    }
}

TEST_F(ConfigParserTest, CommentAtAnyColumnIsAComment) {
    for (std::size_t column : {0u, 10u, 98u, 99u, 100u, 198u, 500u}) {
        SCOPED_TRACE(column);
        // At column 0 the line opens with the comment; otherwise "bpp=32" is padded so that ';'
        // stands at that column. The '=' deep inside the comment must not turn it into an option.
        std::string comment =
            padded(column == 0 ? "" : "bpp=32", column) + ";" + std::string(250, 'c') + "=x\n";
        std::vector<Opt> opts = read_all(comment + "zbuffer=24\n");
        std::vector<std::string> expected = {"zbuffer"};
        if (column > 0) {
            expected.insert(expected.begin(), "bpp");
        }
        ASSERT_EQ(opts.size(), expected.size());
        for (std::size_t i = 0; i < opts.size(); i++) {
            EXPECT_EQ(opts[i].name, expected[i]);
        }
        EXPECT_EQ(opts.back().value, "24");
    }
}

TEST_F(ConfigParserTest, VeryLongLineIsReadWhole) {
    std::string value(10000, 'v');
    std::string name(5000, 'n');
    // A 5000-character name and a 10000-character value on one line, followed by a short line that
    // must still come out on its own.
    std::vector<Opt> opts = read_all(name + " = " + value + "\nnext=1\n");
    ASSERT_EQ(opts.size(), 2u);
    EXPECT_EQ(opts[0].name, name);
    EXPECT_EQ(opts[0].value, value);
    EXPECT_EQ(opts[1].name, "next");
}

TEST_F(ConfigParserTest, ParticleFileSettings) {
    // The particle files assign with ':' and comment with '#'; the default separators still drop
    // blanks, so the commas stay in "0,-0.01,0".
    set_parser_state(0, ':');
    set_parser_state(1, '#');
    std::vector<Opt> opts = read_all("# particles\nrate : 15 # per second\ngrav: 0, -0.01, 0\n");
    ASSERT_EQ(opts.size(), 2u);
    EXPECT_EQ(opts[0].name, "rate");
    EXPECT_EQ(opts[0].value, "15");
    EXPECT_TRUE(opts[0].number);
    EXPECT_FLOAT_EQ(opts[0].flt_value, 15.0f);
    EXPECT_EQ(opts[1].value, "0,-0.01,0");
}

TEST_F(ConfigParserTest, SettingsPersistAcrossLoads) {
    set_parser_state(0, ':');
    set_parser_state(1, '#');
    EXPECT_EQ(names("a:1\n"), std::vector<std::string>{"a"});
    // A '=' file read with the particle settings: no ':' on the first line,
    // and ';' is not a comment.
    EXPECT_TRUE(names("bpp=32\n").empty());
    EXPECT_EQ(names("; c:1\nb:2\n"), (std::vector<std::string>{";c", "b"}));
}

TEST_F(ConfigParserTest, SeparatorSetting) {
    // With ',' among the separators, "1, 2, 3" collapses to "123".
    set_parser_state(2, " \t,");
    std::vector<Opt> opts = read_all("v = 1, 2, 3\n");
    ASSERT_EQ(opts.size(), 1u);
    EXPECT_EQ(opts[0].value, "123");

    // Only the first 255 characters count: the 'x' after them is kept.
    set_parser_state(2, (std::string(255, ' ') + "x").c_str());
    opts = read_all("a x = 1\n");
    ASSERT_EQ(opts.size(), 1u);
    EXPECT_EQ(opts[0].name, "ax");

    // No separators at all: blanks are kept.
    set_parser_state(2, "");
    opts = read_all("a = 1\n");
    ASSERT_EQ(opts.size(), 1u);
    // With no separators, the blanks stay on either side of '=', and " 1" is not a number because
    // it does not start with a digit.
    EXPECT_EQ(opts[0].name, "a ");
    EXPECT_EQ(opts[0].value, " 1");
    EXPECT_FALSE(opts[0].number);
}

TEST_F(ConfigParserTest, IgnoredSettings) {
    // Each of these calls either has the wrong kind of value for its slot, a value out of range,
    // an unknown slot or a null set, and none of them changes the defaults: the results below are
    // what '=', ';' and blank-and-tab give.
    set_parser_state(0, "x"); // wrong kind
    set_parser_state(2, 65);  // wrong kind
    set_parser_state(1, 1000);
    set_parser_state(7, ':');
    set_parser_state(2, nullptr);
    set_parser_state(3, 1); // piece size: lines are read whole whatever it is
    std::vector<Opt> opts = read_all("a b = 1 ; c\n" + padded("long=2", 300) + "\n");
    ASSERT_EQ(opts.size(), 2u);
    EXPECT_EQ(opts[0].name, "ab");
    EXPECT_EQ(opts[0].value, "1");
    EXPECT_EQ(opts[1].value, "2");
}

TEST_F(ConfigParserTest, LoadFailures) {
    std::string good = dir.file("good");
    write_file(good, "a=1\n");
    const std::string missing = dir.file("missing");
    struct Case {
        const char* path;
        int reason; // errno after the load
    };
    // Each failure sets errno: EINVAL for a null path, ENOENT for a missing file, EISDIR for a
    // directory.
    const Case cases[] = {
        {nullptr, EINVAL}, {missing.c_str(), ENOENT}, {dir.path().c_str(), EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        // A good file is loaded first each time, so the check after the failure shows that a
        // failed load also drops the earlier file.
        ASSERT_EQ(load_config_file(good.c_str()), 0);
        errno = 0;
        EXPECT_EQ(load_config_file(c.path), -1);
        EXPECT_EQ(errno, c.reason);
        // Nothing of the earlier file is left to read.
        EXPECT_EQ(get_next_option(), nullptr);
    }
    // Nothing but a regular file is read; none of these blocks.
    const std::string odd = dir.file("odd");
    for (const SpecialFileCase& c : non_regular_files()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(make_special_file(odd, c.kind));
        EXPECT_EQ(load_config_file(odd.c_str()), -1);
    }
}

// A file above the bound is refused by its size, before anything is read:
// a sparse file of 2 GB costs neither time nor memory.
TEST_F(ConfigParserTest, FilesAboveTheBoundAreRefusedByTheirSize) {
    const std::string path = dir.file("opts");
    std::string text = "a=1\n;";
    // The text totals exactly max_option_file_size bytes ("a=1\n;" is 5, the newline 1), so a file
    // at the bound still loads.
    text += std::string(max_option_file_size - text.size() - 1, 'c') + "\n";
    write_file(path, text);
    ASSERT_EQ(load_config_file(path.c_str()), 0);
    ConfigOption* a = get_next_option();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->option, "a");

    // Truncation extends the file to one byte over the bound, and to 2 GiB (2 << 30 bytes).
    const std::int64_t sizes[] = {max_option_file_size + 1, std::int64_t(2) << 30};
    for (std::int64_t size : sizes) {
        SCOPED_TRACE(size);
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        CaptureStderr();
        errno = 0;
        EXPECT_EQ(load_config_file(path.c_str()), -1);
        EXPECT_EQ(errno, EFBIG);
        // The refusal is logged on stderr with the "E: " prefix, the path, the file's size and the
        // bound.
        EXPECT_EQ(GetCapturedStderr(), "E: " + path + ": " + std::to_string(size) +
                                           " bytes, more than an option file may hold (" +
                                           std::to_string(max_option_file_size) + " bytes)\n");
        EXPECT_EQ(get_next_option(), nullptr);
    }
}

TEST_F(ConfigParserTest, LoadReplacesAndDestroyEmpties) {
    std::string first = dir.file("first"), second = dir.file("second");
    write_file(first, "a=1\nb=2\n");
    write_file(second, "c=3\n");
    ASSERT_EQ(load_config_file(first.c_str()), 0);
    ASSERT_NE(get_next_option(), nullptr);
    // A second load replaces the first: only "c" is read, and "b" of the first file is gone.
    ASSERT_EQ(load_config_file(second.c_str()), 0);
    ConfigOption* o = get_next_option();
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->option, "c");
    EXPECT_EQ(o->int_value, 3);
    EXPECT_EQ(get_next_option(), nullptr);

    ASSERT_EQ(load_config_file(first.c_str()), 0);
    // Destroying empties the parser, and destroying again is harmless.
    destroy_config_parser();
    EXPECT_EQ(get_next_option(), nullptr);
    destroy_config_parser();
    EXPECT_EQ(get_next_option(), nullptr);
}
