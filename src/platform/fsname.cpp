// Code page 437 against UTF-8 for file names.
#include "platform/fsname.h"

#include "platform/cp437.h"
#include "platform/unicode.h"

#include <cstring>
#include <langinfo.h>

namespace vela {

namespace {

// Decodes one UTF-8 character at s; its length goes to *len (at least 1). Returns the character,
// or -1 when the bytes there are not UTF-8.
long decode(const unsigned char* s, int* len) {
    unsigned char c = s[0];
    *len = 1;
    if (c < 0x80) return c;
    int n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0) return -1;
    // Keeps the payload bits of the lead byte: the mask is 1Fh for two bytes, 0Fh for three and
    // 07h for four.
    long u = c & (0x3F >> (n - 1));
    for (int i = 1; i < n; ++i) {
        // The terminating zero fails this test too, so a character cut short at the end of the
        // string is not read past it.
        if ((s[i] & 0xC0) != 0x80) return -1;
        u = (u << 6) | (s[i] & 0x3F);
    }
    // Smallest character for each length, so overlong forms are refused: E0 80 AF gives 2Fh, below
    // 800h.
    static const long least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (u < least[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return -1;
    *len = n;
    return u;
}

} // namespace

int pcutf8() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? 1 : 0;
}

int pcfsname(const std::uint8_t* typed, char* out, int size, bool textutf8) {
    bool utf8 = pcutf8() == 1 && !textutf8;
    int n = 0;
    for (; *typed != 0; ++typed) {
        char s[4];
        int len = 1;
        s[0] = static_cast<char>(*typed);
        if (utf8 && *typed >= 0x80) len = pcutf8put(cp437glyph(*typed), s);
        // Keeps one byte for the terminating zero: size 8 takes 7 bytes. On -1, out is left
        // without a terminator.
        if (n + len >= size) return -1;
        std::memcpy(out + n, s, static_cast<std::size_t>(len));
        n += len;
    }
    out[n] = 0;
    return n;
}

int pcshowname(const char* name, std::uint8_t* out, int size) {
    bool utf8 = pcutf8() == 1;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
    int n = 0;
    // Each character yields one byte, and a long name is cut at size - 1; size must be at least 1.
    while (*s != 0 && n < size - 1) {
        int len = 1;
        long u = utf8 ? decode(s, &len) : *s;
        // A byte that does not decode shows as '?', and len is still 1, so reading resumes at the
        // next byte.
        int b = u < 0               ? '?'
                : u < 0x80 || !utf8 ? static_cast<int>(u)
                                    : cp437byte(static_cast<char32_t>(u));
        out[n++] = static_cast<std::uint8_t>(b < 0 ? '?' : b);
        s += len;
    }
    out[n] = 0;
    return n;
}

} // namespace vela
