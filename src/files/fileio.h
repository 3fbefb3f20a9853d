// The only module of the editor that touches files (but for the emergency exit's own twins in
// rescue.cpp, which may run in a signal handler; the printer's destination is the platform's):
// open, create and close behind small positive handles (-1 is no file), read and write a byte or
// a line, take a file whole (the journal's), make, rename and remove names, and check and copy
// file names. Each file read or written by lines has a fixed buffer of its own over the system's
// calls, which are retried when a signal interrupts them. In memory a line ends in CR; on disk it
// ends in CR LF in a DOS file and in LF in a Unix file. Each file read takes its style from its
// first line end; the write file is written in the style of the most recent read file (LF when
// none has been read).
//
// What a write command reports as written is on the disk: it marks the write file's length when
// it starts, and ends by writing out and syncing (sysflush); a failure takes the file back to the
// mark (sysrollback), so it holds only whole lines that were reported written. A long read can be
// stopped: from a moment after sysreadstart on, a key pressed stops it, and a pipe or device that
// gives nothing is waited on together with the keyboard. Writes to a pipe or a device never block
// either: one that takes nothing is waited on with the keyboard and the signals, and a key
// pressed once the command has run a moment stops the write at a line end. The layer reports
// nothing of this itself: it returns what happened, and asks the keyboard only through the waits
// its caller gives it (syssetwaits).
#pragma once

#include "common/common.h"

#include <climits>
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace vela {

inline constexpr int fnsize = PATH_MAX;  // a file name and its NUL
inline constexpr int fnmax = fnsize - 1; // bytes of a file name

// What a read or a write came to.
enum class ioresult {
    ok,
    end,     // the end of the file
    failed,  // the file cannot be read or written (errno tells why)
    stopped, // a key stopped it; a read file stays where it was
};

// Mode "r" opens an existing file (not a directory) for reading; "w" creates or empties one. -1
// with errno telling why.
int sysopen(const byte* name, const char* mode);
int syscreat(const byte* name);
// Creates a new file for writing with the permission bits given, in one step with the test that
// nothing of that name exists (a symlink included); -1 (errno EEXIST when something does).
int syscreatnew(const byte* name, int perms);
// The i-th of a run of names: base itself, then base.1, base.2 ...; false when it does not fit
// in size bytes.
bool sysnumbered(const char* base, int i, char* dest, int size);
// syscreatnew of the first free name of base, base.1 ... base.(tries - 1); the name taken goes to
// name (fnsize bytes). -1 with errno: EEXIST when every one was taken, ENAMETOOLONG when the
// names do not fit.
int syscreatnext(const byte* base, int tries, int perms, byte* name);
// A regular read file goes on from byte offset; -1 when it cannot.
int sysseek(int handle, long long offset);
// Writes out what is buffered, syncs a write file and closes: ok, failed or stopped. The file is
// closed whatever the result.
ioresult sysclose(int handle);
// Writes out what is buffered and syncs it to the disk: ok, failed or stopped.
ioresult sysflush(int handle);
// The next byte of a DOS file with its LFs dropped into *c: ok, end, failed or stopped.
ioresult sysgetch(int handle, int* c);
// Reads one line into dest (at most limit bytes), its full length (at most INT_MAX) into *len:
// ok, end, failed or stopped. A line that a stop or a failure cuts short is handed over (ok) as
// far as it was read, and the next call says why it ended.
ioresult sysgetln(int handle, byte* dest, int limit, int* len);
// Writes the byte (a CR as the line end of the write style): ok, failed or stopped. A write that
// fails while a command has the file marked takes the file back to the mark before it returns,
// so nothing torn is left on the disk while the failure is reported.
ioresult sysputch(int b, int handle);
// Writes len bytes of text and a line end; as sysputch.
ioresult sysputln(int handle, const byte* text, int len);
// Writes a run of lines as the text area holds them, n bytes back to back, each ended by CR: each
// line with the line end of the write style, up to 80 characters of it (a valid UTF-8 sequence
// is one character, in either set; a line that long is never cut). *done tells how many lines
// went into the file's buffer before a failure (all of them on success). As sysputch.
ioresult sysputlines(int handle, const byte* text, int n, int* done);
// The next line of a read file when it lies whole in the file's buffer, handed over where it
// lies: its length, and its bytes at *text until the next call on the file. It is taken only by
// systakeln. With more 1, a buffer that holds no whole line is first filled further, the bytes
// of a line begun kept (which may wait, or meet a stop or a failure, as sysgetln would). -1 when
// there is still no such line: the end of the file, a stop, a failure, a line longer than the
// buffer, or one whose bytes are not back to back (a DOS file's LF inside it); sysgetln reads it.
int syspeekln(int handle, const byte** text, int more);
void systakeln(int handle);
// Gives back the line the last sysgetln on the file handed over (text its bytes, len its length,
// read with a limit of at most linebytes): the next sysgetln hands it over again, and until then
// the file counts as read up to the line's start.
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
// 1 when a read file may still hold bytes not yet read (always for a pipe or a device), else 0.
int sysmoreleft(int handle);
// Bytes of a read file taken so far, or written to a write file; the size of a regular file
// (-1 for anything else); lines written to a write file.
long long systell(int handle);
long long syssize(int handle);
long long syslines(int handle);

// Which file it is: the device and the inode.
struct fileid {
    dev_t dev;
    ino_t ino;
};
// The file open under the handle, or the file the name reaches; 1, or -1 when there is none.
int sysident(int handle, fileid* id);
int sysidentname(const byte* name, fileid* id);
// What the system knows of the file open under the handle, or of what stands at the name (the
// file a symlink there leads to when follow is set); 1, or -1 with errno.
int sysstat(int handle, struct stat* st);
int sysstatname(const byte* name, struct stat* st, bool follow);

// Files taken whole (the journal's), apart from the buffers: what stands at the name opened for
// reading as it is (a symlink there is not followed, a FIFO not waited for), or a new file
// created for writing as syscreatnew creates one. Such a file is read from any offset and written
// straight to the file, and closing it syncs nothing. A handle, or -1 with errno.
int sysopenhere(const byte* name);
int syscreatwhole(const byte* name, int perms);
// Up to n bytes of the file from offset at on into dest (fewer only at the end of the file): their
// number, or -1 with errno.
long sysreadat(int handle, void* dest, long n, long long at);
// The n bytes at p, all of them, at the file's position: ok or failed.
ioresult syswrite(int handle, const void* p, long n);
// Syncs the file to the disk, its data alone (enough for what was appended) or with all it says
// of the file: ok or failed.
ioresult syssync(int handle, bool dataonly);
// Cuts the file to length bytes: ok or failed.
ioresult syscut(int handle, long long length);

// Writes the n bytes at p to the descriptor, all of them, going on where a signal interrupted a
// write or a write took only a part: ok, or failed with errno telling why. *done, when given,
// counts the bytes that went out.
ioresult sysputall(int fd, const void* p, std::size_t n, std::size_t* done = nullptr);

// Names on disk: a rename within a file system (an existing file of the new name replaced in one
// step), a removal, a directory made. 1, or -1 with errno.
int sysrename(const byte* from, const byte* to);
int sysremove(const byte* name);
int sysmkdir(const byte* name, int perms);
// The text of the symlink at the name into dest, NUL-ended: its length, or -1.
int sysreadlink(const byte* name, char* dest, int size);
// The file the name stands for into dest: the target of a symlink there, else the name itself.
// 1, or -1 with errno.
int sysresolve(const byte* name, byte* dest);
// 1 when the user may write the file of the name, else -1 with errno.
int syswritable(const byte* name);
// The file open under the handle takes the owner, group and permission bits of the file st tells
// of, as far as the user may give them: the group when the user is in it, the owner only as root,
// the set-id bits only with the owner.
void syslikefile(int handle, const struct stat& st);

// For the emergency exit, with async-signal-safe calls only: a write file whose command did not
// finish goes back to its mark, and every write file is synced.
void syssettle();

// From a moment after this call on, until sysreadend, a key pressed stops a read.
void sysreadstart();
void sysreadend();

// What the layer asks of its caller while a read or a write takes long.
struct syswaits {
    // A key has been pressed and is taken: what runs is to stop.
    bool (*stop)();
    // Waits until the descriptor can be read (out false) or can take more (out true), or, when
    // keys is set, a key is waiting (it is not taken), at most ms milliseconds (-1: as long as it
    // takes). 1 when the descriptor is ready (or has ended or failed: the read or write tells), 0
    // when a key is waiting, -1 when the time ran out.
    int (*wait)(int fd, bool out, int ms, bool keys);
};
// The waits from now on; nullptr: no keyboard (nothing stops a read or a write, and a pipe or a
// device is waited on alone).
void syssetwaits(const syswaits* waits);

enum class linestyle { dos, unix };
// The line ends of the file just opened as the read file decide the write style from now on.
void sysstylefrom(int handle);
linestyle syswritestyle();
// The write style as a journal recorded it.
void syssetstyle(linestyle style);
// No file open, LF written, no waits.
void fileboot();

// The system calls the layer makes; the tests put faults in their place. An entry left empty is
// the system's own call.
struct sysio {
    ssize_t (*read)(int fd, void* buf, std::size_t n) = nullptr;
    ssize_t (*write)(int fd, const void* buf, std::size_t n) = nullptr;
    int (*fsync)(int fd) = nullptr;
    int (*fdatasync)(int fd) = nullptr;
    int (*open)(const char* path, int flags, mode_t perms) = nullptr;
    ssize_t (*pread)(int fd, void* buf, std::size_t n, off_t at) = nullptr;
    int (*ftruncate)(int fd, off_t length) = nullptr;
    int (*rename)(const char* from, const char* to) = nullptr;
    int (*unlink)(const char* path) = nullptr;
};
// nullptr: the system's own calls.
void syssetio(const sysio* io);

} // namespace vela
