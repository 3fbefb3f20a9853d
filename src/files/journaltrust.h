// Whose a journal is, and whether it may be read at all. Only a regular file of the user running
// the editor that no one else can write is read as a journal; the check is made on the very file
// that is read, so that a swap after it cannot fool it. Anything else in a journal's place
// (another user's file, a symlink, a FIFO) is left alone. The editor that wrote a journal still
// runs when a process of its number on this machine runs this very program.
#pragma once

#include "files/journalformat.h"

namespace vela {

// What a look at the place of a journal finds.
enum class jfound {
    found,   // a journal, whole
    none,    // nothing
    damaged, // a file of the user that is no journal or is damaged
    foreign, // anything else: left alone
};

// The session starts now, on this machine (its name read again).
void trustboot();
// The name of this machine (read at the first need).
jbytes sessionhost();
// When the session started (ns since the epoch).
long long sessionstart();

// What stands at the path opened for reading when it may be read as a journal: its handle, else
// -1 with none (nothing there) or foreign in *verdict.
int openjournal(const char* path, jfound* verdict);
// The journal at the path was written by this session: its first lines say so (the rest is not
// read, so that each journal write costs one read of a few hundred bytes).
bool ownjournal(const char* path);
// The editor that wrote the journal still runs, on this machine. A process of that number that
// runs another program, or whose program cannot be read (another user's, or one that has ended
// but is not yet reaped), is not it.
bool writerruns(const jstate& j);

} // namespace vela
