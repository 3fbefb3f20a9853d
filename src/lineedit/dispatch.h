// The key commands that edit mode and insert mode share: movement, deletions, line structure,
// the marks, pick and put, and the Goto prompt. dokey carries out the command of a code and
// redraws what of the status line it needs.
#pragma once

namespace vela {

// 1 when the code is one of the shared commands (it has been carried out), else 0.
int dokey(int code);
// Copies lines t to e into the pick buffer.
int pickblock(int t, int e);
// Inserts the pick buffer's lines before the current line.
int putblock();
// Asks "Goto: " on the status line and goes to the line typed.
void gotoprompt();

} // namespace vela
