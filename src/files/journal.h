// The journal of unsaved text, so that nothing is lost when the editor is killed without a chance
// to act (SIGKILL, the out-of-memory killer, a power cut). While the user's changes are not saved,
// the whole text, the edit line's unstored change, the cursor, the read and write files and how
// far they got, the line-end style and the text's character set are kept in a journal file:
// beside the file being edited as .NAME.vela-journal, or in $XDG_STATE_HOME/vela/ (default
// ~/.local/state/vela/) under a name made of the full path when there is no such file or its
// directory cannot be written. It is written only at the editor's top-level waits for a key while
// no key is waiting, once the text changed: when no key comes for 2 seconds, or after 200 keys or
// 10 seconds of typing. The journal is a log: it is written whole to a temporary file that is
// synced and renamed over the journal, and each later write appends a record of what changed
// since, synced; it is written whole again once the records pass the size of the text. A record
// cut short by a crash is ignored, so the journal on disk always tells the text of its last whole
// write; only its owner can read it. It is removed when nothing is left unsaved and on a normal
// end. A journal of another editor is never overwritten or removed: the editor then uses the next
// free name (.NAME.vela-journal.1 ...). Only a regular file of the user running the editor that
// no one else can write is read as a journal; anything else in a journal's place is left alone,
// and said so.
#pragma once

namespace vela {

// Journals are kept in this session (the program turns them on; tests choose).
void journalon(int on);
// At a top-level wait for a key: writes the journal when it is due and no key is waiting,
// waiting for that moment as long as no key comes, and removes it when nothing is left unsaved. A
// journal that cannot be written is said once on the status line and tried again at the next
// chance.
void journalidle();
// Writes the journal now; 1, or -1 when it could not be written.
int journalwrite();
// The session's journal, if any, is removed (a normal end).
void journaldone();
// The session's journal file, empty when it has none; fixed in memory, for the emergency exit.
const char* journalname();

// Start-up on FILE: what its journals tell, in said (one line for the bottom row; empty when
// none): that FILE is being edited by a running editor, that a journal from a given time
// exists and vela --recover FILE brings it back, or that a journal of another user is left
// alone.
void journalnotice(const char* file, char* said, int size);
// vela --recover FILE (file may be empty for a session without a file in this directory):
// finds the newest journal of FILE whose editor no longer runs and checks it whole. 1, or -1
// with the reason in why. A process of the recorded number that is not this program does not
// count as the editor.
int journalfind(const char* file, char* why, int size);
// Puts the journal found into the editor: the text, the edit line's change, the cursor, and the
// read file at its offset when its name still reaches the very same file (device, inode, size
// and time). No write file is opened: it says which one was open and where the lines written to
// it are. The text counts as changed, and the journal stays this session's until it is saved.
// Says on the bottom row what was recovered and from when.
void journalrecover();
// At the first entry to edit or insert mode after a recovery: the cursor goes to the recorded
// column of the recovered line, while that line is current and the cursor still at its start.
void journalresume();

} // namespace vela
