// Unicode characters as the terminal shows them: the columns the locale gives a character
// (wcwidth), and its UTF-8. The process's locale (LC_CTYPE) decides the widths, so a UTF-8 locale
// must be set before they mean anything, and whoever sets it tells pcnewlocale.
#pragma once

namespace vela {

// The columns a terminal in the locale gives u: 1 or 2, 0 for a character that takes none (a
// combining mark, a zero-width character), -1 for one it does not print (a control character,
// a code point with no character, any character at all outside a UTF-8 locale).
int pcwidth(char32_t u);
// The locale's character type has been set anew: the widths looked up before are forgotten.
void pcnewlocale();
// The UTF-8 of u (at most U+10FFFF) into out, which has room for 4 bytes; returns its length.
int pcutf8put(char32_t u, char* out);

} // namespace vela
