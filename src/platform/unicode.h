// Unicode characters as the terminal shows them: the columns the locale gives a character
// (wcwidth), and its UTF-8. The process's locale (LC_CTYPE) decides the widths, so a UTF-8 locale
// must be set before they mean anything, and whoever sets it tells pcnewlocale.
#pragma once

#include <cstdint>

namespace vela {

// The widths of the characters below pcwidthsknown as looked up so far, each plus 2, so that 0
// is "not yet": for pcwidth, which the drawing loops call for every character.
inline constexpr char32_t pcwidthsknown = 0x20000; // the BMP and the emoji's plane
extern const std::int8_t* const pcwidthseen;
// pcwidth when the width is not in pcwidthseen: looks it up and keeps it.
int pcwidthlookup(char32_t u);

// No character below it takes two columns: the East Asian wide characters start with the Hangul
// Jamo at U+1100. A two-byte UTF-8 sequence (at most U+07FF) is therefore never wide.
inline constexpr char32_t pcfirstwide = 0x1100;

// The columns a terminal in the locale gives u: 1 or 2, 0 for a character that takes none (a
// combining mark, a zero-width character), -1 for one it does not print (a control character,
// a code point with no character, any character at all outside a UTF-8 locale).
inline int pcwidth(char32_t u) {
    int seen = u < pcwidthsknown ? pcwidthseen[u] : 0;
    return seen != 0 ? seen - 2 : pcwidthlookup(u);
}
// True when u is known to take one column: the widths looked up so far say so. False says
// nothing; pcwidth then tells.
inline bool pcnarrowseen(char32_t u) {
    return u < pcwidthsknown && pcwidthseen[u] == 1 + 2;
}
// The locale's character type has been set anew: the widths looked up before are forgotten.
void pcnewlocale();
// The UTF-8 of u (at most U+10FFFF) into out, which has room for 4 bytes; returns its length.
int pcutf8put(char32_t u, char* out);

} // namespace vela
