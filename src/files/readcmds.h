// The commands that read: open, load (open and rest), rest, read, append and closeread. The read
// file stays open from open or load until a read reaches its end, so a file larger than the
// buffer can be brought in in portions. No line taken from the read file is ever dropped: before
// each line the buffer must still be able to take a forced line, else reading stops there.
#pragma once

#include "common/common.h"

namespace vela {

// Opens the name as the read file and empties the buffer; flag 1: arg is a command line (the
// name follows the command word), 0: arg is the name itself.
void cmdopen(const byte* arg, int flag);
void cmdrest(const byte* line);
void cmdread(const byte* line);
void cmdappend(const byte* line);
void cmdcloseread();

} // namespace vela
