// The character set of the text. A code page 437 text is bytes, each byte one character shown by
// its PC glyph. A UTF-8 text is characters of one to four bytes; a byte that starts no valid
// sequence is a character of its own, one column wide, shown by its code page 437 glyph, so that
// no byte is ever hidden. The text is handled as UTF-8 only when the terminal's locale is UTF-8
// too: elsewhere a UTF-8 text is shown and edited as code page 437 bytes.
#pragma once

#include "common/common.h"

#include <cstdint>

namespace vela {

enum class charset : std::int8_t { cp437, utf8 };

// The text's own character set: as a read decided it, or as the utf8 and cp437 words set it.
charset textcharset();
void settextcharset(charset set);
// The terminal's locale is UTF-8; set once at start-up (false until then).
void setlocaleutf8(bool on);
bool localeutf8();
// True when the text's characters are UTF-8 sequences: a UTF-8 text in a UTF-8 locale.
bool utf8mode();

// The length (1 to 4) of the valid UTF-8 sequence at p, n bytes being there (n >= 1), with its
// code point in *u; 0 when none starts at p: a byte from 80h up that is not the lead of a
// shortest-form sequence of at most U+10FFFF, other than a surrogate, whose bytes are all there.
// An ASCII byte is a sequence of one.
int utf8seq(const byte* p, int n, char32_t* u);
// The UTF-8 of u (at most U+10FFFF) into out, which has room for 4 bytes; returns its length.
int utf8put(char32_t u, byte* out);
// utf8seq, with the common sequences decoded inline: ASCII, and the two- and three-byte
// sequences whose lead byte admits any continuation bytes (neither overlong nor a surrogate can
// start with it). The drawing loops call it for every character.
[[gnu::always_inline]] inline int utf8next(const byte* p, int n, char32_t* u) {
    byte b = p[0];
    if (b < 0x80) {
        *u = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF && n >= 2 && (p[1] & 0xC0) == 0x80) {
        *u = static_cast<char32_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
        return 2;
    }
    bool plain3 = b >= 0xE1 && b <= 0xEF && b != 0xED;
    if (plain3 && n >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        *u = static_cast<char32_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        return 3;
    }
    return utf8seq(p, n, u);
}

// The characters of a text of n bytes at p, by the set the text is handled in: in UTF-8 mode a
// valid sequence is one character and any other byte one of its own; otherwise each byte is one.
// The bytes of the character that starts at index i (i < n).
int chbytes(const byte* p, int n, int i);
// The index of the character that holds byte i (i < n; i == n gives n).
int chbegin(const byte* p, int n, int i);
// The index of the character after the one at i (at most n), and of the one before it (at least
// 0).
int chnext(const byte* p, int n, int i);
int chprev(const byte* p, int n, int i);
// The number of characters in the n bytes.
int chcount(const byte* p, int n);
// The index at which the k-th character (from 0) starts, or n when there are fewer.
int chindex(const byte* p, int n, int k);

// What the first bytes of a file tell of its character set: no byte from 80h up (ascii), every
// such byte part of a valid UTF-8 sequence (utf8; a sequence cut short by the end of the bytes
// looked at counts as valid), or at least one that is not (cp437).
enum class detected : std::int8_t { ascii, utf8, cp437 };
detected detectcharset(const byte* p, int n);

// Code page 437 and a locale that is not UTF-8, as at start-up.
void charsetboot();

} // namespace vela
