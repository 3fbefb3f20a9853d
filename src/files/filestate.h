// What the reading and the writing commands share: the read file and the write file, each a
// handle (-1 when none) and a name (empty when none), the file-name argument of the commands,
// the count of the lines cut from each file read, and the waits that let a key stop a long read
// or write. A name is taken whole, up to the system's path limit. Only the operations below
// change the files' state; everyone else reads it.
#pragma once

#include "common/charset.h"
#include "common/common.h"
#include "files/fileio.h"

#include <cstdint>

namespace vela {

extern const std::int16_t& rdhandle;
extern const std::int16_t& wrthandle;
extern const byte (&rdname)[fnsize];
extern const byte (&wrtname)[fnsize];
// The file last opened as the read file, kept when it is closed: the file the text is of.
extern const byte (&lastread)[fnsize];

// The file of the name is open as the read file under the handle, and the text is of it.
void openedread(int handle, const byte* name);
// No read file (the file the text is of stays).
void closedread();
// The text is of the file of the name (as a journal recorded it), with no read file opened.
void textof(const byte* name);
// The name of the write file about to be made; it stays when the file cannot be made.
void namedwrite(const byte* name);
// The write file is open under the handle.
void openedwrite(int handle);
// No write file, and no name for one.
void closedwrite();

// The name typed after the command word and its blanks, as the file system takes it: blanks
// inside it kept, blanks at its end dropped, and in a UTF-8 locale each byte from 80h up turned
// into the UTF-8 of the glyph it shows. -1 after "no file name" when nothing follows, or after
// "file name too long".
int argfn(const byte* line, byte* dest);
// A bare name (from the command line), byte for byte; -1 as argfn.
int takefn(const byte* name, byte* dest);
// Lines cut to 80 bytes while reading, counted by file (device and inode), so that a cut text
// is never written back onto its file without a word. notecut adds lines cut from the file,
// forgetcut starts its count again (its lines are read anew), cutlines tells how many were cut
// from the file the name reaches (0 when none, or it does not exist).
void notecut(const fileid& id, long lines);
void forgetcut(const fileid& id);
long cutlines(const byte* name);

// The character set that the options --utf8 and --cp437 hold for the whole session: each text
// read into an empty buffer takes it, whatever its first bytes would tell (the words utf8 and
// cp437 still change the text in hand). holdcharset sets the text's set to it as well; charsetheld
// gives 1 and the set, or 0 when none is held (at start-up).
void holdcharset(charset set);
int charsetheld(charset* set);

// No file open, no names, nothing cut, no character set held; a key stops a long read or write.
void filestateboot();

} // namespace vela
