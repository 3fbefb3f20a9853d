// The commands that read: open, load (open and rest), rest, read, append and closeread. The read
// file stays open from open or load until a read reaches its end, so a file larger than the
// buffer can be brought in in portions. No line taken from the read file is ever dropped: before
// each line the buffer must still be able to take a forced line, else reading stops there.
#pragma once

#include "common/common.h"
#include "common/mode.h"

namespace vela {

// Each command takes the command line as typed and returns the next mode (stay).
// Opens the name after the command word as the read file and empties the buffer.
mode cmdopen(const byte* line);
mode cmdload(const byte* line);
mode cmdrest(const byte* line);
mode cmdread(const byte* line);
mode cmdappend(const byte* line);
mode cmdcloseread(const byte* line);
// The open of start-up: the word is the name itself, from the process's command line.
void cmdopenword(const byte* word);

} // namespace vela
