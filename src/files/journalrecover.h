// Recovery from a journal: the text, the edit line's change, the cursor and the character set put
// back, the read file opened again at its offset when its name still reaches the very same file
// (device, inode, size and time), and what the journal tells of the write file said. Recovery
// never opens a file to write from the journal's paths: by then they may name any file.
#pragma once

namespace vela {

// No cursor to put back. The journal taken stays: start-up takes it before the editor boots.
void recoverboot();
// The journal at the path is the one to recover: true when it is whole (and read).
bool takejournal(const char* path);
// Puts the journal taken into the editor, and says on the bottom row what was recovered and from
// when. The text counts as changed, and the journal stays this session's until it is saved.
void recoverjournal();
// At the first entry to edit or insert mode after a recovery: the cursor goes to the recorded
// column of the recovered line, while that line is current and the cursor still at its start.
void resumecursor();
// The time as start-up and recovery say it, YYYY-MM-DD HH:MM in local time.
void saytime(long long t, char* dest, int size);

} // namespace vela
