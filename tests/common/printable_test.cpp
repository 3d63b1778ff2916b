/*
 * Tests for the byte escaper. Printable shows bytes outside 0x20 to 0x7e as a backslash, x and two
 * lowercase hex digits. Printable::line does the same but keeps one final line feed.
 * escape_unprintable writes into a caller's buffer of a given size. The tests fix the output for
 * every byte value, null input, embedded zeros, truncation to whole escapes, and the "..." marker
 * used when output passes Printable::capacity.
 */
#include "common/printable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every byte value once: the printable ones as they are, the rest escaped.
TEST(Printable, ShowsEachByteOutsideThePrintableRangeAsTwoHexDigits) {
    std::string all;
    std::string expected;
    for (int c = 0; c < 256; c++) {
        all.push_back(static_cast<char>(c));
        if (c >= 0x20 && c <= 0x7e) {
            expected.push_back(static_cast<char>(c));
        } else {
            char esc[5];
            // %02x gives lowercase hex, so byte 0xE9 shows as \xe9.
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            expected += esc;
        }
    }
    EXPECT_EQ(Printable(all.data(), all.size()).c_str(), expected);
}

TEST(Printable, QuotesTextFromFiles) {
    struct Case {
        const char* name;
        std::string text;
        const char* shown;
        const char* line;
    };
    // line() keeps only a final line feed as it is; an earlier line feed, or a carriage return
    // before the last one, is escaped like any control byte.
    const Case cases[] = {
        {"plain text", "data/img/star.png", "data/img/star.png", "data/img/star.png"},
        {"a Windows line end", "data/img/star.png\r\n", "data/img/star.png\\x0d\\x0a",
         "data/img/star.png\\x0d\n"},
        {"an escape sequence", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J",
         "\\x1b]0;owned\\x07\\x1b[2J"},
        {"a C1 control and UTF-8",
         "\x9b"
         "31m caf\xc3\xa9",
         "\\x9b31m caf\\xc3\\xa9", "\\x9b31m caf\\xc3\\xa9"},
        {"delete and tab", "a\x7f\tb", "a\\x7f\\x09b", "a\\x7f\\x09b"},
        {"a line feed inside a line", "a\nb\n", "a\\x0ab\\x0a", "a\\x0ab\n"},
        {"only a line feed", "\n", "\\x0a", "\n"},
        {"empty", "", "", ""},
        {"a backslash stays", "\\x1b", "\\x1b", "\\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(Printable(c.text.c_str()).c_str(), c.shown);
        EXPECT_STREQ(Printable::line(c.text.c_str()).c_str(), c.line);
    }
    // A null pointer is shown as (null) and is not read.
    EXPECT_STREQ(Printable(nullptr).c_str(), "(null)");
    EXPECT_STREQ(Printable::line(nullptr).c_str(), "(null)");
    // With an explicit length, a zero byte is escaped and the bytes after it are still shown.
    EXPECT_STREQ(Printable("a\0b", 3).c_str(), "a\\x00b");
}

// The output never runs past its size, ends in a zero and holds no half
// escape; the result says how much of the text it holds.
TEST(Printable, BoundedEscapeStopsAtAWholeEscape) {
    const char text[] = "ab\x1b"
                        "c";
    struct Case {
        std::size_t size;
        const char* out;
        std::size_t shown;
    };
    // Each escape takes 4 characters and one byte stays for the ending zero. Size 6 leaves room
    // for 5 characters, too few for "ab" plus \x1b, so the output stops at "ab" and the call
    // returns 2. Size 7 fits 6 characters and the zero, so it returns 3.
    const Case cases[] = {
        {1, "", 0},        {2, "a", 1},        {3, "ab", 2},        {6, "ab", 2},
        {7, "ab\\x1b", 3}, {8, "ab\\x1bc", 4}, {64, "ab\\x1bc", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char out[64];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(escape_unprintable(out, c.size, text, 4), c.shown);
        EXPECT_STREQ(out, c.out);
        // Bytes past the given size must still hold '#', so nothing is written beyond it.
        for (std::size_t i = c.size; i < sizeof out; i++) {
            ASSERT_EQ(out[i], '#') << i;
        }
    }
    char untouched = '#';
    // Size 0 writes nothing, not even the ending zero, and returns 0.
    EXPECT_EQ(escape_unprintable(&untouched, 0, text, 4), 0u);
    EXPECT_EQ(untouched, '#');
}

// Text larger than the buffer: the first bytes that fit, whole, then the
// marker; a line keeps its line end after the marker.
TEST(Printable, LongTextIsCutWithAMarker) {
    const std::string controls(2000, '\x1b');
    // 2000 escapes would need 8000 characters, more than the capacity, so the output is cut.
    const std::string shown = Printable(controls.c_str()).c_str();
    ASSERT_LT(shown.size(), Printable::capacity);
    ASSERT_GE(shown.size(), 4u + 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string body = shown.substr(0, shown.size() - 3);
    // A body whose length is divisible by 4 and holds only \x1b shows that no escape was split by
    // the cut.
    EXPECT_EQ(body.size() % 4, 0u);
    for (std::size_t i = 0; i < body.size(); i += 4) {
        ASSERT_EQ(body.substr(i, 4), "\\x1b") << i;
    }

    const std::string line = Printable::line((controls + "\n").c_str()).c_str();
    ASSERT_LT(line.size(), Printable::capacity);
    EXPECT_EQ(line.substr(line.size() - 4), "...\n");

    // The longest line a reader takes, 1023 bytes, fits whole.
    const std::string longest(1023, '\r');
    const std::string all = Printable(longest.c_str()).c_str();
    // 1023 carriage returns give 4 × 1023 = 4092 characters with no marker, so the capacity
    // exceeds 4092; the line form gives 4 × 1022 + 1 for the kept line feed.
    EXPECT_EQ(all.size(), 4u * 1023);
    EXPECT_EQ(all.find("..."), std::string::npos);
    const std::string longest_line = std::string(1022, '\r') + "\n";
    EXPECT_EQ(std::string(Printable::line(longest_line.c_str()).c_str()).size(), 4u * 1022 + 1);
}

} // namespace
