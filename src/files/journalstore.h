// The session's journal file, written through the file layer: written whole to a temporary file
// that is synced and renamed over the journal, and kept open for the records appended after it,
// each synced. A journal of another editor is never written over: the next free name is taken.
// And journals read whole, once their place says they may be read.
#pragma once

#include "files/journalformat.h"
#include "files/journaltrust.h"

namespace vela {

// No journal of the session's own, none kept open.
void storeboot();
// The session's journal, empty when it has none.
const char* storedname();
// The journal at the path, recovered, is the session's (until this session writes its own).
void adoptjournal(const char* path);
// A record may go at the end of the journal: the session wrote it itself and keeps it open, and
// its name still reaches that very file, as the session left it and still its own.
bool canappend();
// The records appended since the journal was last written whole: their bytes, and how many.
long long logbytes();
long long logrecords();
// Appends the record to the journal and syncs it. What a failed write left at the end is cut off
// again (and were that to fail too, recovery ignores a record cut short); the file is then let
// go, so that the next write writes it whole.
bool appendjournal(jbytes record);
// Writes the journal whole at the first name of base that is free or the session's own, past the
// journals of other editors; the journal the session had under another name is removed. False
// when it could not be written.
bool storejournal(const char* base, jbytes whole);
// Removes the session's journal (only while it is still this session's own) and lets it go.
void removejournal();

// Reads the journal at the path, when it may be read, into j (its bytes in an area of this
// module's own until the next read): found, none, damaged or foreign.
jfound readjournal(const char* path, jstate* j);

} // namespace vela
