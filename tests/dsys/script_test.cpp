/*
 * Tests the demo script reader. open_script checks the file and returns a DemoScript, and
 * close_script releases it. get_next_command yields one parsed command at a time against the
 * current demo time: 0 with a filled ScriptCommand, 1 while the next command is not yet due, and
 * -1 at the end. Invalid lines are reported on stderr and skipped, and the reader keeps the
 * current line number, its text and the count of invalid lines. skip_spaces and str_to_time, which
 * split a line and read its time field, are also tested on their own.
 */
#include "dsys/script.h"

#include "common/timer.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// One result of get_next_command as text: "<time> <KEYWORD> [args]" for a
// command, "pending" or "eof".
std::string describe(int r, const ScriptCommand& c) {
    if (r == 1) {
        return "pending";
    }
    if (r == -1) {
        return "eof";
    }
    // cmd_symb maps the type back to its keyword, so the text shows the parsed command rather than
    // the line's own spelling.
    std::string s = std::to_string(c.time) + " " + cmd_symb[c.type];
    for (int i = 0; i < c.argc; i++) {
        s += " [" + std::string(c.argv[i]) + "]";
    }
    // argv is expected to hold a null pointer after the last argument; if it does not, the text
    // says so and the comparison fails.
    return c.argv[c.argc] ? s + " (argv not terminated)" : s;
}

class ScriptTest : public testing::Test {
protected:
    // Reads the script at now until it is pending or ends.
    std::vector<std::string> read_all(const std::string& text, std::uint32_t now,
                                      std::string* messages = nullptr) {
        std::string path = dir.file("demoscript");
        write_file(path, text);
        DemoScript* ds = open_script(path.c_str());
        EXPECT_NE(ds, nullptr);
        std::vector<std::string> out;
        if (!ds) {
            return out;
        }
        CaptureStderr();
        // The bound of 100 calls keeps a reader that never reports pending or end from hanging the
        // test. Otherwise the loop stops at the first non-zero result, and only a 0 result has
        // arguments to free.
        for (int i = 0; i < 100; i++) {
            ScriptCommand c{};
            int r = get_next_command(ds, &c, now);
            out.push_back(describe(r, c));
            if (r != 0) {
                break;
            }
            free_command_args(&c);
        }
        std::string err = GetCapturedStderr();
        if (messages) {
            *messages = err;
        }
        close_script(ds);
        return out;
    }

    TempDir dir;
};

TEST_F(ScriptTest, LineTable) {
    // Each case gives the script text, the demo time it is read at, the described results and the
    // exact stderr. An invalid line quoted whole keeps its own newline before the message's, hence
    // the double \n. A line cut by the end of the file has only one.
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t now;
        std::vector<std::string> results;
        std::string messages;
    };
    const std::string long_arg(1010, 'a');
    // When the time field stops at a character that is neither a digit nor s, the rest becomes the
    // command word. So 1.5s is due at 1 ms and then fails as .5S, upper-cased like every keyword.
    const Case cases[] = {
        {"comments and blank lines are silent",
         "  \t# 5000 END\n\n   \n\r\n#\n0 END\n",
         0,
         {"0 END", "eof"},
         ""},
        {"time field ends at a letter", "5000END\n", 5000, {"5000 END", "eof"}, ""},
        {"keywords are case-insensitive, arguments keep their case",
         "0 start_Part Pipes\n",
         0,
         {"0 START_PART [Pipes]", "eof"},
         ""},
        {"seconds suffix and word splitting",
         "10s SET_CLEAR  a\tb  c \n",
         10000,
         {"10000 SET_CLEAR [a] [b] [c]", "eof"},
         ""},
        {"a blank after the keyword gives no argument", "0 END \n", 0, {"0 END", "eof"}, ""},
        {"keyword at the end of the file without a newline", "7 END", 7, {"7 END", "eof"}, ""},
        {"a line that starts with a letter is due at 0", "END\n", 0, {"0 END", "eof"}, ""},
        {"a time alone is invalid",
         "5000\n0 END\n",
         0,
         {"0 END", "eof"},
         "Skipping invalid line 1: 5000\n\n"},
        {"blanks at the end of the file without a newline are invalid",
         "0 END\n   ",
         0,
         {"0 END", "eof"},
         "Skipping invalid line 2:    \n"},
        {"unknown keyword",
         "0 FOO bar\n1 start\n",
         5,
         {"eof"},
         "Skipping invalid line 1: Unrecognized command FOO\n"
         "Skipping invalid line 2: Unrecognized command START\n"},
        {"a decimal point ends the time field (not yet due)", "1.5s END\n", 0, {"pending"}, ""},
        {"a decimal point ends the time field (due)",
         "1.5s END\n",
         1,
         {"eof"},
         "Skipping invalid line 1: Unrecognized command .5S\n"},
        {"the next line is held back until due",
         "0 START_PART a\n5000 END\n",
         4999,
         {"0 START_PART [a]", "pending"},
         ""},
        {"a negative time never comes and holds back the rest",
         "-1 END\n0 END\n",
         0xFFFFFFFEu,
         {"pending"},
         ""},
        {"the largest time", "4294967295 END\n", 0xFFFFFFFFu, {"4294967295 END", "eof"}, ""},
        // The time field ends at the sign, which then starts the command word.
        {"the most negative time wraps and is compared unsigned",
         "-2147483648 END\n",
         0x80000000u,
         {"eof"},
         "Skipping invalid line 1: Unrecognized command -2147483648\n"},
        {"a time above 32 bits is invalid",
         "4294967296 END\n99999999999999999999999 END\n0 END\n",
         0,
         {"0 END", "eof"},
         "Skipping invalid line 1: 4294967296 END\n\n"
         "Skipping invalid line 2: 99999999999999999999999 END\n\n"},
        {"seconds above 32 bits and negatives below 32 bits are invalid",
         "4294968s END\n-2147483649 END\n0 END\n",
         0,
         {"0 END", "eof"},
         "Skipping invalid line 1: 4294968s END\n\n"
         "Skipping invalid line 2: -2147483649 END\n\n"},
        {"a line longer than the buffer is read as two lines",
         "0 START_PART " + long_arg + "bbb\n1 END\n",
         1,
         {"0 START_PART [" + long_arg + "]", "1 END", "eof"},
         "Skipping invalid line 2: Unrecognized command BBB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages;
        EXPECT_EQ(read_all(c.text, c.now, &messages), c.results);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST_F(ScriptTest, PendingLineIsParsedAgainWhenDue) {
    std::string path = dir.file("demoscript");
    write_file(path, "0 START_PART a\n5000 START_PART b\n# note\n9000 END\n");
    DemoScript* ds = open_script(path.c_str());
    ASSERT_NE(ds, nullptr);
    ScriptCommand c{};
    std::vector<std::string> frames;
    // At 7000 both START_PART lines are due, the comment is skipped and 9000 END is held back. At
    // 9000 the held line is returned, and every call after the end gives eof again.
    for (std::uint32_t now : {7000u, 8999u, 9000u, 9001u}) {
        int r;
        do {
            r = get_next_command(ds, &c, now);
            frames.push_back(std::to_string(now) + ": " + describe(r, c));
            if (r == 0) {
                free_command_args(&c);
            }
        } while (r == 0);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{
                          "7000: 0 START_PART [a]",
                          "7000: 5000 START_PART [b]",
                          "7000: pending",
                          "8999: pending",
                          "9000: 9000 END",
                          "9000: eof",
                          "9001: eof",
                      }));
    // The comment line is counted. The held END line is counted once even though three calls
    // looked at it, so line ends at 4.
    EXPECT_EQ(ds->line, 4);
    close_script(ds);
}

TEST_F(ScriptTest, MissingFileGivesNoReader) {
    CaptureStderr();
    EXPECT_EQ(open_script(dir.file("nothing").c_str()), nullptr);
    EXPECT_NE(GetCapturedStderr().find("nothing"), std::string::npos);
    // A null path also gives no reader, and close_script is called with a null reader too.
    EXPECT_EQ(open_script(nullptr), nullptr);
    close_script(nullptr);
}

// Nothing but a regular file is a script; none of the others blocks.
TEST_F(ScriptTest, FilesThatAreNotRegularAreNoScript) {
    const std::string path = dir.file("demoscript");
    // The reasons line up by index with non_regular_files(). The second kind gets the system's
    // directory error text; the others get the reader's own reason.
    const char* const reasons[] = {"not a regular file", "Is a directory", "not a regular file"};
    for (std::size_t i = 0; i < non_regular_files().size(); i++) {
        const SpecialFileCase& c = non_regular_files()[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(make_special_file(path, c.kind));
        CaptureStderr();
        EXPECT_EQ(open_script(path.c_str()), nullptr);
        EXPECT_EQ(GetCapturedStderr(),
                  "E: couldn't open demo script " + path + ": " + reasons[i] + "\n");
    }
}

// The size is taken when the script is opened: one of exactly the bound is
// read, one byte more is refused with both sizes, and so is a sparse file of
// 2 GB, whatever it begins with.
TEST_F(ScriptTest, ScriptLargerThanTheBoundIsRefusedAtOnce) {
    const std::string path = dir.file("demoscript");
    const std::string first = "0 END\n";
    // The six bytes of first, plus max_script_size - 7 hash bytes, plus the final newline make
    // exactly max_script_size bytes. A file of that size must still open and give its END.
    write_file(path,
               first + std::string(std::size_t(max_script_size) - first.size() - 1, '#') + "\n");
    DemoScript* ds = open_script(path.c_str());
    ASSERT_NE(ds, nullptr);
    ScriptCommand cmd{};
    EXPECT_EQ(get_next_command(ds, &cmd, 0), 0);
    EXPECT_EQ(cmd.type, CMD_END);
    free_command_args(&cmd);
    close_script(ds);

    // truncate pads the six-byte file with zeros up to the size, so it still begins with a valid 0
    // END and the refusal comes from the size alone. 2 << 30 is 2147483648 bytes.
    for (std::int64_t size : {max_script_size + 1, std::int64_t(2) << 30}) {
        SCOPED_TRACE(size);
        write_file(path, first);
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        CaptureStderr();
        EXPECT_EQ(open_script(path.c_str()), nullptr);
        EXPECT_EQ(GetCapturedStderr(), "E: couldn't open demo script " + path + ": " +
                                           std::to_string(size) +
                                           " bytes, more than a demo script may hold (1048576 "
                                           "bytes)\n");
    }
}

// What the messages about a command need: its line as it was read, and the
// invalid lines so far.
// What the messages quote of a line shows its control bytes as \xNN; only the
// line feed that ends a line printed whole stays.
TEST_F(ScriptTest, InvalidLinesShowTheirControlBytesEscaped) {
    struct Case {
        const char* name;
        std::string text;
        std::string messages;
    };
    // Each script is a single invalid line read at 0, so the only result is eof and the messages
    // show the escaping. The command word is upper-cased before it is quoted, so letters between
    // escaped bytes change case too. The last string is built with an explicit length of 9, so the
    // zero byte and what follows it reach the file.
    const Case cases[] = {
        {"a time alone with a Windows line end", "5000\r\n",
         "Skipping invalid line 1: 5000\\x0d\n\n"},
        {"white space that ends a line", "12 \t\v\f\r\n",
         "Skipping invalid line 1: 12 \\x09\\x0b\\x0c\\x0d\n\n"},
        {"a line cut by the end of the file", "3 \t", "Skipping invalid line 1: 3 \\x09\n"},
        {"an escape sequence as the command word", "0 \x1b]0;owned\x07\x1b[2j now\n",
         "Skipping invalid line 1: Unrecognized command \\x1b]0;OWNED\\x07\\x1b[2J\n"},
        {"a C1 control and a byte of UTF-8",
         "0 \x9b"
         "31mend\xc3\xa9\n",
         "Skipping invalid line 1: Unrecognized command \\x9b31MEND\\xc3\\xa9\n"},
        {"a zero byte cuts the line short", std::string("0 \x1b\0 END\n", 9),
         "Skipping invalid line 1: Unrecognized command \\x1b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages;
        EXPECT_EQ(read_all(c.text, 0, &messages), std::vector<std::string>{"eof"});
        EXPECT_EQ(messages, c.messages);
    }
}

TEST_F(ScriptTest, CommandLineAndInvalidLinesAreKept) {
    const std::string path = dir.file("demoscript");
    write_file(path, "# intro\n0 start_part  Pipes\n5\n0 NOPE\n3s end\n");
    DemoScript* ds = open_script(path.c_str());
    ASSERT_NE(ds, nullptr);
    ScriptCommand c{};
    ASSERT_EQ(get_next_command(ds, &c, 0), 0);
    free_command_args(&c);
    EXPECT_EQ(ds->line, 2);
    // text keeps the line as it was read, with its original case, its double space and its
    // newline.
    EXPECT_STREQ(ds->text, "0 start_part  Pipes\n");
    EXPECT_EQ(ds->invalid, 0);
    CaptureStderr();
    ASSERT_EQ(get_next_command(ds, &c, 3000), 0);
    GetCapturedStderr();
    free_command_args(&c);
    EXPECT_EQ(ds->line, 5);
    EXPECT_STREQ(ds->text, "3s end\n");
    EXPECT_EQ(ds->invalid, 2);
    close_script(ds);
}

// Blanks, tabs and carriage returns are skipped, but a line feed stops the scan just as the
// string's end does. So a stops at x, b at its newline and c at its terminator.
TEST(SkipSpaces, StopsAtNewlineOrEnd) {
    char a[] = " \t\r x";
    char b[] = "  \n  x";
    char c[] = "   ";
    EXPECT_EQ(skip_spaces(a), a + 4);
    EXPECT_EQ(skip_spaces(b), b + 2);
    EXPECT_EQ(skip_spaces(c), c + 3);
}

TEST(StrToTime, Table) {
    struct Case {
        const char* word;
        std::uint32_t ms;
    };
    // Leading digits give milliseconds, a trailing s multiplies them by 1000, and any other
    // trailing letter is ignored. A word that does not start with a digit gives time_none, and so
    // does any value beyond 32 bits: 4294968s would be 4294968000 ms, above 4294967295.
    const Case cases[] = {
        {"500", 500},
        {"2s", 2000},
        {"2x", 2},
        {"0", 0},
        {"s5", time_none},
        {"", time_none},
        {"-5", time_none},
        {" 5", time_none},
        {"4294967294", 4294967294u},
        {"4294967296", time_none},
        {"4294967s", 4294967000u},
        {"4294968s", time_none},
        {"99999999999999999999999999s", time_none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(str_to_time(c.word), c.ms);
    }
    EXPECT_EQ(str_to_time(nullptr), time_none);
}

} // namespace
