// What the reading and the writing commands share: the read file and the write file, each a
// handle (-1 when none) and a name (empty when none), and the file-name argument of the commands.
// A name is taken whole, up to the system's path limit.
#pragma once

#include "common/common.h"
#include "files/fileio.h"

#include <cstdint>

namespace vela {

extern std::int16_t rdhandle;
extern std::int16_t wrthandle;
extern byte rdname[fnsize];
extern byte wrtname[fnsize];
// The file last opened as the read file, kept when it is closed: the file the text is of.
extern byte lastread[fnsize];

// The name typed after the command word and its blanks, as the file system takes it: blanks
// inside it kept, blanks at its end dropped, and in a UTF-8 locale each byte from 80h up turned
// into the UTF-8 of the glyph it shows. -1 after "no file name" when nothing follows, or after
// "file name too long".
int argfn(const byte* line, byte* dest);
// A bare name (from the command line), byte for byte; -1 as argfn.
int takefn(const byte* name, byte* dest);
// No file open, no names.
void filestateboot();

} // namespace vela
