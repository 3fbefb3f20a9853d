// What the reading and the writing commands share: the read file and the write file, each a
// handle (-1 when none) and a name of at most 14 characters (empty when none), and the file-name
// argument of the commands.
#pragma once

#include "common/common.h"

#include <cstdint>

namespace vela {

inline constexpr int fnsize = 15;

extern std::int16_t rdhandle;
extern std::int16_t wrthandle;
extern byte rdname[fnsize];
extern byte wrtname[fnsize];

// The name after the command word and its blanks (blanks inside included), at most 14
// characters; -1 after "no file name" when nothing follows.
int argfn(const byte* line, byte* dest);
// The same for a bare name.
int takefn(const byte* name, byte* dest);
// No file open, no names.
void filestateboot();

} // namespace vela
