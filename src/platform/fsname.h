// File names between the editor and the file system. The editor's bytes are code page 437: in a
// UTF-8 locale a typed byte from 80h up is the glyph it shows, and reaches the file system as
// that glyph's UTF-8; a name from the file system shows as the code page 437 glyphs of its
// characters. In any other locale the bytes pass unchanged both ways, and so does a name typed
// in a UTF-8 text, whose bytes are UTF-8 already.
#pragma once

#include <cstdint>

namespace vela {

// 1 when the locale's character set is UTF-8 (looked up at each call).
int pcutf8();
// The name as the file system takes it, into out (size bytes with the NUL); textutf8: typed in a
// UTF-8 text. Returns its length, or -1 when it does not fit.
int pcfsname(const std::uint8_t* typed, char* out, int size, bool textutf8);
// The name as the screen shows it, into out (size bytes with the NUL): in a UTF-8 locale each
// character as its code page 437 byte, or "?" where there is none (and for bytes that are not
// UTF-8). Returns the number of bytes written before the NUL.
int pcshowname(const char* name, std::uint8_t* out, int size);

} // namespace vela
