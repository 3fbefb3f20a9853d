// The text's character set and the UTF-8 sequences.
#include "common/charset.h"

namespace vela {

namespace {

struct state {
    charset set = charset::cp437;
    bool locale = false;
};
state cs;

bool continuation(byte b) {
    return (b & 0xC0) == 0x80;
}

// The range the second byte of a sequence led by b must lie in, and the sequence's length; 0
// for a byte that leads no sequence of more than one byte.
int leadof(byte b, byte* lo, byte* hi) {
    *lo = 0x80;
    *hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b == 0xE0) *lo = 0xA0; // shortest form
    if (b == 0xED) *hi = 0x9F; // no surrogates
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b == 0xF0) *lo = 0x90; // shortest form
    if (b == 0xF4) *hi = 0x8F; // at most U+10FFFF
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// How many bytes of the sequence at p are well formed, of the len it needs (n bytes there): the
// second byte in lo..hi, the others continuation bytes.
int wellformed(const byte* p, int n, int len, byte lo, byte hi) {
    if (n < 2 || len < 2 || p[1] < lo || p[1] > hi) return 1;
    int k = 2;
    while (k < n && k < len && continuation(p[k])) ++k;
    return k;
}

// In UTF-8 mode, the bytes of the character at index i (i < n): a valid sequence, or one byte.
int seqbytes(const byte* p, int n, int i) {
    if (p[i] < 0x80) return 1;
    char32_t u;
    int len = utf8next(p + i, n - i, &u);
    return len > 0 ? len : 1;
}

} // namespace

charset textcharset() {
    return cs.set;
}

void settextcharset(charset set) {
    cs.set = set;
}

void setlocaleutf8(bool on) {
    cs.locale = on;
}

bool localeutf8() {
    return cs.locale;
}

bool utf8mode() {
    return cs.locale && cs.set == charset::utf8;
}

int utf8seq(const byte* p, int n, char32_t* u) {
    if (n < 1) return 0;
    if (p[0] < 0x80) {
        *u = p[0];
        return 1;
    }
    byte lo, hi;
    int len = leadof(p[0], &lo, &hi);
    if (len == 0 || n < len || wellformed(p, n, len, lo, hi) != len) return 0;
    char32_t v = p[0] & (0x7F >> len);
    for (int k = 1; k < len; ++k) v = (v << 6) | (p[k] & 0x3F);
    *u = v;
    return len;
}

int utf8put(char32_t u, byte* out) {
    if (u < 0x80) {
        out[0] = static_cast<byte>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<byte>(0xC0 | (u >> 6));
        out[1] = static_cast<byte>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = static_cast<byte>(0xE0 | (u >> 12));
        out[1] = static_cast<byte>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<byte>(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = static_cast<byte>(0xF0 | (u >> 18));
    out[1] = static_cast<byte>(0x80 | ((u >> 12) & 0x3F));
    out[2] = static_cast<byte>(0x80 | ((u >> 6) & 0x3F));
    out[3] = static_cast<byte>(0x80 | (u & 0x3F));
    return 4;
}

int chbytes(const byte* p, int n, int i) {
    return utf8mode() ? seqbytes(p, n, i) : 1;
}

// A byte that is a lead can never be taken into the sequence before it, so the character that
// holds byte i starts at the nearest lead at most three bytes back whose sequence reaches i, or
// at i itself.
int chbegin(const byte* p, int n, int i) {
    if (i >= n || !utf8mode() || !continuation(p[i])) return i;
    for (int j = i - 1; j >= 0 && j >= i - 3; --j) {
        if (continuation(p[j])) continue;
        char32_t u;
        int len = utf8seq(p + j, n - j, &u);
        return len > i - j ? j : i;
    }
    return i;
}

int chnext(const byte* p, int n, int i) {
    return i >= n ? n : i + chbytes(p, n, i);
}

int chprev(const byte* p, int n, int i) {
    return i <= 0 ? 0 : chbegin(p, n, i - 1);
}

int chcount(const byte* p, int n) {
    if (!utf8mode()) return n;
    int k = 0;
    for (int i = 0; i < n; ++k) {
        byte b = p[i];
        if (b < 0x80)
            ++i;
        else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && continuation(p[i + 1])) // two bytes
            i += 2;
        else
            i += seqbytes(p, n, i);
    }
    return k;
}

int chindex(const byte* p, int n, int k) {
    // Every character is at least a byte, so fewer bytes than k hold fewer characters.
    if (!utf8mode() || n <= k) return k < n ? k : n;
    int i = 0;
    for (; i < n && k > 0; --k) i += seqbytes(p, n, i);
    return i < n ? i : n;
}

detected detectcharset(const byte* p, int n) {
    bool high = false;
    for (int i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        high = true;
        byte lo, hi;
        int len = leadof(p[i], &lo, &hi);
        if (len == 0) return detected::cp437;
        int ok = wellformed(p + i, n - i, len, lo, hi);
        if (ok < len && i + ok < n) return detected::cp437; // broken before the end
        i += ok;
    }
    return high ? detected::utf8 : detected::ascii;
}

void charsetboot() {
    cs = state{};
}

} // namespace vela
