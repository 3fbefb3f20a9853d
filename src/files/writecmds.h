// The commands that write: name, delname and rename choose the write file; write sends the first
// lines out and removes them, save writes the whole text, extract a range; closewrite ends the
// output. What a command reports as written has been written out to the file.
#pragma once

#include "common/common.h"

namespace vela {

void cmdname(const byte* line);
void cmddelname(const byte* line);
void cmdrename(const byte* line);
void cmdwrite(const byte* line);
void cmdsave(const byte* line);
void cmdextract(const byte* line, int top, int end);
void cmdclosewrite();

} // namespace vela
