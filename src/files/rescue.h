// The emergency copy of unsaved text, written when the terminal goes away or the editor is told
// to stop: the whole text with the unsaved edit line in its place, in the current line-end style,
// to a new file vela.save (or vela.save.1, vela.save.2, ...) that never replaces an existing one,
// in the working directory or else in the home directory. Nothing here shows anything.
#pragma once

namespace vela {

// 1 when the buffer or the edit line holds changes that are not saved.
int rescueneeded();
// Writes the text; returns 1 with the file's path in where, or -1 when no file could be written.
int rescuetext(char* where, int size);

} // namespace vela
