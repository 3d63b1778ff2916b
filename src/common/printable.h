// Text taken from a file, made fit to quote in a message: each byte outside
// 0x20..0x7e is shown as \xNN, so that an escape sequence, a carriage return
// or any other control byte in a data file shows as what it is instead of
// acting on the user's terminal. Nothing here allocates.
#ifndef COMMON_PRINTABLE_H
#define COMMON_PRINTABLE_H

#include <cstddef>

// Writes the shown form of the len bytes at text into out: at most size - 1
// characters and a terminating zero (nothing at all when size is 0). A \xNN
// is never split. Returns how many bytes of text were shown, len when all.
std::size_t escape_unprintable(char* out, std::size_t size, const char* text, std::size_t len);

// A message argument that holds the shown form of a text in a buffer of its
// own, for the length of the call it is made in:
//     error("failed to load texture: \"%s\"", Printable(name).c_str());
// A text longer than the buffer shows its first bytes and ends in "...".
// Null shows as "(null)", as printf shows it.
class Printable {
public:
    // Room for any line the readers take (at most 1023 bytes, four
    // characters each) and for all the logger shows of one message.
    static constexpr std::size_t capacity = 4096;

    // A zero-terminated text.
    explicit Printable(const char* text);
    // Exactly len bytes; a zero byte among them shows as \x00.
    Printable(const char* text, std::size_t len);
    // A line as read: shown as above, except that the line feed that ends
    // it stays as it is.
    static Printable line(const char* text);

    const char* c_str() const { return text_; }

private:
    Printable(const char* text, std::size_t len, bool keep_line_end);

    char text_[capacity];
};

#endif
