// Edit mode (typed text overtypes) and insert mode (typed text is inserted, Enter opens a line).
// Both offer every command code to the shared key commands first and handle only the rest:
// text, Enter, Esc, the mode switches and the kill and search prefixes.
#pragma once

namespace vela {

// Runs edit mode; returns the next mode, 1 (command) or 2 (insert).
int editmode();
// Runs insert mode; returns the next mode, 1 (command) or 3 (edit).
int insertmode();
// 0 for the text codes (9 and 32 to 126), 1 for every other low byte.
int iscmdkey(int code);
// The mode (2 insert, 3 edit) while that mode waits for its next key between commands, else 0;
// the screen then follows the screen rule exactly (the fuzz tests check it there).
int modeatkey();

} // namespace vela
