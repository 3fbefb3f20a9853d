// Command mode: a scrolling console on the bottom row that reads one command line at a time,
// finds its command word in the command table and runs it, until a mode-switch code, g, a found
// pattern or dos ends it.
#pragma once

#include "common/common.h"
#include "common/mode.h"

namespace vela {

// Runs command mode; returns the next mode: edit, insert or exit (leave the editor).
mode cmdmode();
// 1 when the line begins with the word (letters folded to lower case) followed by a blank, a tab
// or the end of the line.
int cmdmatch(const byte* line, const char* word);
// Nothing of a command mode entered before, as at start-up.
void cmdloopboot();

} // namespace vela
