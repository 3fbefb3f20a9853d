// The emergency exit's part in the files: when the terminal goes away, the editor is told to end
// or it crashes, a write command cut short is taken back, the write file is synced, and text the
// user changed since it was read in or saved is written whole (the unsaved edit line in its
// place, in the current line-end style) to a new file vela.save (or vela.save.1, ...) that never
// replaces an existing one and only its owner can read: in the working directory, else in the
// home directory, else in $TMPDIR or /tmp. A write file that was to replace the file being read
// never does: it stays under its own name, NAME.vela-part. Everything here uses
// async-signal-safe calls only, so that a crash handler may call it too. The journal is removed
// once the copy is complete. Nothing here shows anything on the screen.
#pragma once

namespace vela {

// 1 when the text or the edit line holds changes the user made since the text was read in or
// saved.
int rescueneeded();
// Notes, while that is still safe to do, the directories a copy may go to.
void rescueprepare();
// Does all of the above and puts in said what standard error is to be told: where the copy went,
// how far the read file was read, how many lines the write file holds, where a write file kept
// under its own name is. Returns the length of that text (0 when there is nothing to tell).
int rescue(char* said, int size);

} // namespace vela
