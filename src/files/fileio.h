// The only place that touches files: open, create and close behind small positive handles (-1 is
// no file), read and write a byte or a line, and check and copy file names. Each file has a fixed
// buffer of its own over the system's calls, which are retried when a signal interrupts them. In
// memory a line ends in CR; on disk it ends in CR LF in a DOS file and in LF in a Unix file. Each
// file read takes its style from its first line end; the write file is written in the style of
// the most recent read file (LF when none has been read).
//
// What a write command reports as written is on the disk: it marks the write file's length when
// it starts, and ends by writing out and syncing (sysflush); a failure takes the file back to the
// mark (sysrollback), so it holds only whole lines that were reported written. A long read can be
// stopped: from a moment after sysreadstart on, a key pressed stops it, and a pipe or device that
// gives nothing is waited on together with the keyboard. Writes to a pipe or a device never block
// either: one that takes nothing is waited on with the keyboard and the signals, and a key
// pressed once the command has run a moment stops the write at a line end ("write stopped").
#pragma once

#include "common/common.h"

#include <climits>
#include <cstddef>
#include <sys/types.h>

namespace vela {

inline constexpr int fnsize = PATH_MAX;  // a file name and its NUL
inline constexpr int fnmax = fnsize - 1; // bytes of a file name

// What sysgetln and sysgetch return besides a line or a byte.
inline constexpr int sysend = -2;     // the end of the file
inline constexpr int sysfailed = -3;  // the file cannot be read ("disk read failed" shown)
inline constexpr int sysstopped = -4; // a key stopped the read; the file stays where it was

// Mode "r" opens an existing file (not a directory) for reading; "w" creates or empties one. -1
// with errno telling why.
int sysopen(const byte* name, const char* mode);
int syscreat(const byte* name);
// Creates a new file for writing with the permission bits given, in one step with the test that
// nothing of that name exists (a symlink included); -1 (errno EEXIST when something does).
int syscreatnew(const byte* name, int perms);
// Opens an existing regular file of exactly length bytes for writing at its end; -1 when there is
// none or its length differs.
int sysopenend(const byte* name, long long length);
// A regular read file goes on from byte offset; -1 when it cannot.
int sysseek(int handle, long long offset);
// Writes out what is buffered, syncs a write file and closes; -1 after "disk write failed" or
// "write stopped".
int sysclose(int handle);
// Writes out what is buffered and syncs it to the disk; -1 after "disk write failed" or "write
// stopped".
int sysflush(int handle);
// Next byte of a DOS file with its LFs dropped, or one of the results above.
int sysgetch(int handle);
// Reads one line into dest (at most limit bytes); returns its full length (at most INT_MAX), or
// one of the results above. A line that a stop or a failure cuts short is handed over as far as
// it was read, and the next call says why it ended.
int sysgetln(int handle, byte* dest, int limit);
// Writes the byte (a CR as the line end of the write style); -1 after "disk write failed" or
// "write stopped". A write that fails while a command has the file marked takes the file back to
// the mark before the report waits for its key, so nothing torn is left on the disk meanwhile.
int sysputch(int b, int handle);
// Writes len bytes of text and a line end; -1 as sysputch.
int sysputln(int handle, const byte* text, int len);
// Writes a run of lines as the text area holds them, n bytes back to back, each ended by CR: each
// line with the line end of the write style, up to 80 characters of it (a valid UTF-8 sequence
// is one character, in either set; a line that long is never cut). *done tells how many lines
// went into the file's buffer before a failure (all of them on success). -1 as sysputch.
int sysputlines(int handle, const byte* text, int n, int* done);
// The next line of a read file when it lies whole in the file's buffer, handed over where it
// lies: its length, and its bytes at *text until the next call on the file. It is taken only by
// systakeln. With more 1, a buffer that holds no whole line is first filled further, the bytes
// of a line begun kept (which may wait, or meet a stop or a failure, as sysgetln would). -1 when
// there is still no such line: the end of the file, a stop, a failure, a line longer than the
// buffer, or one whose bytes are not back to back (a DOS file's LF inside it); sysgetln reads it.
int syspeekln(int handle, const byte** text, int more);
void systakeln(int handle);
// Gives back the line the last sysgetln on the file handed over (text its bytes, len what it
// returned, read with a limit of at most linebytes): the next sysgetln hands it over again, and
// until then the file counts as read up to the line's start.
void sysungetln(int handle, const byte* text, int len);
// The first bytes of a read file, to tell its character set by: up to as many as the text area
// holds, from where the file is read, of a regular file (read apart from its buffer, into an area
// of the layer's own), or what a first read of a pipe or a device brings (kept in its buffer for
// the lines; a key may stop the wait for it once sysreadstart has run). Returns their number
// (0 when there are none) with the bytes at *text.
int syslookahead(int handle, const byte** text);
// -1 with "no file name" when the name is empty.
int checkfn(const byte* name);
// At most fnmax bytes of src, then a NUL.
void copyfn(const byte* src, byte* dest);
// 1 when something of that name exists on disk (a file of any kind, readable or not).
int sysexists(const byte* name);
// Syncs the directory that holds the file of the name, so that a rename or unlink there lasts.
void syssyncdir(const byte* name);

// The write file's length and lines now, kept for sysrollback; marks the start of a command.
void sysmark(int handle);
// Drops what is buffered and cuts the file back to the mark (only a regular file can be cut).
void sysrollback(int handle);
// 1 when the name still reaches the open file (the same device and inode), else 0.
int syssame(int handle, const byte* name);
// 1 when the two names reach the same file, else 0.
int syssamename(const byte* a, const byte* b);
// 1 when a read file may still hold bytes not yet read (always for a pipe or a device), else 0.
int sysmoreleft(int handle);
// Bytes of a read file taken so far, or written to a write file; the size of a regular file
// (-1 for anything else); lines written to a write file.
long long systell(int handle);
long long syssize(int handle);
long long syslines(int handle);
// The descriptor behind a handle, or -1.
int sysfd(int handle);

// Which file it is: the device and the inode.
struct fileid {
    dev_t dev;
    ino_t ino;
};
// The file open under the handle, or the file the name reaches; 1, or -1 when there is none.
int sysident(int handle, fileid* id);
int sysidentname(const byte* name, fileid* id);

// For the emergency exit, with async-signal-safe calls only: a write file whose command did not
// finish goes back to its mark, and every write file is synced.
void syssettle();

// From a moment after this call on, until sysreadend, a key pressed stops a read.
void sysreadstart();
void sysreadend();

enum class linestyle { dos, unix };
// The line ends of the file just opened as the read file decide the write style from now on.
void sysstylefrom(int handle);
linestyle syswritestyle();
// The write style as a journal recorded it.
void syssetstyle(linestyle style);
// No file open, LF written.
void fileboot();

// The system calls the layer makes; the tests put faults in their place.
struct sysio {
    ssize_t (*read)(int fd, void* buf, std::size_t n);
    ssize_t (*write)(int fd, const void* buf, std::size_t n);
    int (*fsync)(int fd);
};
// nullptr: the system's own calls.
void syssetio(const sysio* io);

} // namespace vela
