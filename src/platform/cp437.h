// Code page 437, the PC's character set: the glyph of every byte value as a Unicode character
// and as an ASCII stand-in for terminals without UTF-8, and the way back from a typed Unicode
// character to its byte.
#pragma once

#include <cstdint>

namespace vela {

// The Unicode character that shows byte b (0 shows as a blank, like 20h and FFh).
char32_t cp437glyph(std::uint8_t b);
// A printable ASCII character that stands in for byte b.
char cp437ascii(std::uint8_t b);
// The byte 80h to FFh that shows as u, or -1 when there is none. The glyphs of the control
// bytes and of 7Fh are not looked up: typed, they would act as control keys.
int cp437byte(char32_t u);

} // namespace vela
