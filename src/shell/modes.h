// Edit mode (typed text overtypes) and insert mode (typed text is inserted, Enter opens a line).
// Both offer every command code to the shared key commands first and handle only the rest:
// text, Enter, Esc, the mode switches and the kill and search prefixes.
#pragma once

#include "common/mode.h"

namespace vela {

// Runs edit mode; returns the next mode, command or insert.
mode editmode();
// Runs insert mode; returns the next mode, command or edit.
mode insertmode();
// 0 for the text codes (9 and 32 to 126, and in UTF-8 mode the typed characters above
// key::unichar), 1 for every other low byte (and for those characters in a code page 437 text).
int iscmdkey(int code);
// The mode (insert, edit) while that mode waits for its next key between commands, else stay;
// the screen then follows the screen rule exactly (the fuzz tests check it there).
mode modeatkey();
// No mode waiting, as at start-up.
void modesboot();

} // namespace vela
