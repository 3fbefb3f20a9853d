// The journal's format. A journal is a log of records. The first, the header, holds everything
// the editor holds, each field on a line of its own: its name, then its values, each a number, a
// word, or bytes written as their length, a colon and the bytes, so that any byte may stand in
// them. Each record ends in a checksum (FNV-1a, 64 bits) of everything in it before the checksum:
//
//   vela journal 3
//   pid 1234 / host NAME / started NS / time SECONDS NS
//   style unix | dos
//   charset cp437 | utf8
//   file LEN:NAME              the file the text is of (empty: none)
//   read LEN:PATH OFFSET SIZE MTIME-SEC MTIME-NSEC DEVICE INODE
//   write LEN:NAME LEN:PATH LEN:REPLACED LENGTH
//   cursor LINE COLUMN
//   edit LINE LEN:BYTES        the edit line's unstored change (line 0: none)
//   text LINES LEN:BYTES       every line of the text area, each ended by CR
//   sum HEX
//
// Every later write appends one record of what changed since the write before it: its number
// (1, 2, ...), the length of its body, the body and the checksum of both.
//
//   log NUMBER LEN
//   time SECONDS NS
//   style ... / charset ... / read ... / write ...   only those that changed
//   cursor LINE COLUMN
//   edit LINE LEN:BYTES
//   change OFFSET OLD LINES LEN:BYTES   only when the text changed: the whole lines of OLD bytes
//                                       at OFFSET are now BYTES, and the text has LINES lines
//   sum HEX
//
// One table of these fields writes them and reads them. A header cut short or changed is refused
// whole. A record cut short or damaged (a write cut by a crash) ends the log: the journal is what
// the header and the records before it tell. Journals of versions 1 and 2 are a header alone
// without the charset line (version 1 also without the device and inode of its read file); they
// are read all the same.
#pragma once

#include "buffer/linebuf.h"

namespace vela {

inline constexpr int journalversion = 3;   // of the journals written; 1 and 2 are read too
inline constexpr int journalmax = 1 << 17; // bytes written at once: a header, or one record
inline constexpr int textmax = buftextsize + bufreserve; // bytes of a text

// Bytes of a journal, or of the editor's state that go into one.
struct jbytes {
    const char* at;
    long long len;
};

// What a journal holds: the editor as it stood at a write.
struct jstate {
    long long version;
    long long pid;
    jbytes host;
    long long started; // when the session began (ns)
    long long time, timens;
    long long dos;  // the line-end style: 0 Unix, 1 DOS
    long long utf8; // the text's character set: 0 code page 437, 1 UTF-8
    bool hasset;    // the character set is recorded (journals of older versions do not have it)
    jbytes file;    // the file the text is of
    jbytes read;    // the read file: its path, how far it was read, and which file it was
    long long readat, readsize, mtimesec, mtimensec, readdev, readino;
    jbytes write, writing, replaced; // the write file, the file it writes, the file it replaces
    long long length;                // the bytes written to it
    long long line, col;             // the cursor
    long long editline;              // the line of the edit line's change, 0 when none
    jbytes edit;
    long long lines; // the text: its lines, each ended by CR
    jbytes text;
    long long records; // log records read after the header
    // The change of the text a record holds (when haschange): the whole lines of chold bytes at
    // chat are now chbytes, and the text then has chlines lines.
    bool haschange;
    long long chat, chold, chlines;
    jbytes chbytes;
};

// A change from the text was to the text is, both of whole lines: the whole lines at `at`, `old`
// bytes of was, that are `now` bytes of is. Nothing changed when both are 0.
struct jdelta {
    int at, old, now;
};
jdelta textdelta(const byte* was, int waslen, const byte* is, int islen);

// The header of a journal that holds s, or the record of the given number that holds what
// changed in s since the journal was written: the fields that a record holds only when they
// changed are left out when they are as the journal on disk has them. False when it does not fit
// in journalmax bytes.
bool buildhead(const jstate& s);
bool buildrecord(const jstate& s, long long number);
// What was built last.
jbytes builtjournal();
// What was built last is on disk now: later records leave its fields out until they change.
void keepbuilt();
// Nothing is known to be on disk: the next record holds every field.
void forgetbuilt();
// The first lines of a header that the session of pid, host and started writes, which tell
// whose journal it is, into dest: their length, or -1 when they do not fit.
int ownerhead(long long pid, jbytes host, long long started, char* dest, int size);

// The journal in the len bytes at in, into s: its header checked whole and the log read up to
// its first record that is not whole (a journal of an older version is its header alone). Its
// text, as the records leave it, is then in an area of this module's own. False when the header
// is damaged.
bool parsejournal(const char* in, long long len, jstate* s);

} // namespace vela
