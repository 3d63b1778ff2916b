// Escaping into fixed buffers: the result is cut at a whole \xNN, and a cut
// Printable says so with its marker.
#include "common/printable.h"

#include <cstring>

namespace {

// Lowercase digits, indexed by the high and low half of each byte.
const char hex_digits[] = "0123456789abcdef";
const char cut_marker[] = "...";
constexpr std::size_t cut_marker_len = sizeof cut_marker - 1;

// Every other byte is escaped, tab and line feed included.
bool shows_as_is(unsigned char c) {
    return c >= 0x20 && c <= 0x7e;
}

} // namespace

std::size_t escape_unprintable(char* out, std::size_t size, const char* text, std::size_t len) {
    if (size == 0) {
        return 0;
    }
    std::size_t at = 0;
    std::size_t shown = 0;
    for (; shown < len; shown++) {
        const auto c = static_cast<unsigned char>(text[shown]);
        if (shows_as_is(c)) {
            // A plain byte needs room for itself and the terminator; a \xNN needs five. With size
            // 6, after 'a' the escape of 0x01 fills out[1..4] and the zero goes at out[5].
            if (size - at < 2) {
                break;
            }
            out[at++] = static_cast<char>(c);
        } else {
            if (size - at < 5) {
                break;
            }
            out[at++] = '\\';
            out[at++] = 'x';
            out[at++] = hex_digits[c >> 4];
            out[at++] = hex_digits[c & 0xf];
        }
    }
    out[at] = '\0';
    // Stopping early leaves shown below len, which tells the caller the text was cut.
    return shown;
}

Printable::Printable(const char* text) : Printable(text, text ? std::strlen(text) : 0, false) {}

Printable::Printable(const char* text, std::size_t len) : Printable(text, len, false) {}

Printable Printable::line(const char* text) {
    return Printable(text, text ? std::strlen(text) : 0, true);
}

Printable::Printable(const char* text, std::size_t len, bool keep_line_end) {
    if (!text) {
        std::memcpy(text_, "(null)", sizeof "(null)");
        return;
    }
    // Only one trailing line feed is kept as it is; any earlier one is escaped.
    const bool line_end = keep_line_end && len > 0 && text[len - 1] == '\n';
    if (line_end) {
        len--;
    }
    // Room is kept for the marker and the line end, whatever comes.
    const std::size_t room = capacity - cut_marker_len - (line_end ? 1 : 0);
    const std::size_t shown = escape_unprintable(text_, room, text, len);
    // Zero bytes of the text were escaped, so strlen finds the end that escape_unprintable wrote.
    std::size_t at = std::strlen(text_);
    if (shown < len) {
        std::memcpy(text_ + at, cut_marker, cut_marker_len);
        at += cut_marker_len;
    }
    if (line_end) {
        text_[at++] = '\n';
    }
    // Worst case with a line end: room 4092 allows 4091 characters, plus 3 for the marker and 1
    // for the line feed, so this zero lands at index 4095.
    text_[at] = '\0';
}
