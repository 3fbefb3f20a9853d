// Widths from the C library, UTF-8 by hand.
#include "platform/unicode.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace vela {

namespace {

// A text draws the same few characters again and again.
std::int8_t widths[pcwidthsknown];

int lookup(char32_t u) {
    if (u >= 0x80 && u < 0xA0) return -1; // a C1 control, printed by no terminal
    int w = wcwidth(static_cast<wchar_t>(u));
    if (u < pcfirstwide && w > 1) return 1; // never so in the C library's tables
    return w > 2 ? 2 : w;
}

} // namespace

const std::int8_t* const pcwidthseen = widths;

int pcwidthlookup(char32_t u) {
    int w = lookup(u);
    if (u < pcwidthsknown) widths[u] = static_cast<std::int8_t>(w + 2);
    return w;
}

void pcnewlocale() {
    std::memset(widths, 0, sizeof widths);
}

int pcutf8put(char32_t u, char* out) {
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (u >> 12));
        out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (u >> 18));
    out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
}

} // namespace vela
