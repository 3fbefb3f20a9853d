// The file access layer over the system's file descriptors, each open file with a fixed buffer of
// its own. Reads fill the buffer and hand it out byte by byte; writes collect in it and go out
// when it is full, at a flush and at the close. No call is ever given up because a signal
// interrupted it. Pipes and devices are read and written without blocking, and waited on
// together with the keyboard (through the caller's waits) and the signals when they have nothing
// to give or take. Files taken whole go past the buffers.
#include "files/fileio.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/text.h"
#include "platform/clock.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vela {

namespace {

enum class style { unknown, dos, unix };

constexpr int maxfiles = 8;
constexpr int iosize = 16384;             // bytes of a file's buffer
constexpr int lookahead = 4096;           // bytes looked at for the first line end of a read file
constexpr long keydelay = 200;            // ms into a read command before a key stops it
constexpr long keyevery = 10;             // ms between two looks at the keyboard during a long read
constexpr int looksize = buftextsize - 1; // the first bytes of a file that tell its character set

struct openfile {
    int fd;
    bool writing;
    bool whole;    // a file taken whole: no buffer, no sync at the close
    bool regular;  // a regular file, whose reads never wait
    style ends;    // line ends of a file being read, from its first line end
    bool ended;    // a read met the end of the file
    bool failed;   // a read failed; every later read fails too
    bool stop;     // a key stopped the read; the next line read says so
    bool inflight; // a write command has marked the file and not yet finished
    long since;    // when it marked it (ms)
    int head;      // reading: the next byte to hand out
    int tail;      // reading: the end of the bytes read; writing: the bytes waiting
    long long pos; // reading: bytes read from the file; writing: bytes written to it
    long long lines;
    long long marked; // the length and lines at the mark
    long long marklines;
    int peeked; // reading: where the line that syspeekln handed over ends, -1 when none
    // Reading: the line the last sysgetln handed over, when it is given back (sysungetln) for the
    // next read to hand over again: its first bytes, its length, where it began in the file.
    long long linefrom; // where the last sysgetln began
    int linelimit;      // and the limit it was given
    bool back;
    int backlen;    // its length, as sysgetln gave it
    int backstored; // its bytes kept
    long long backat;
    byte backbuf[linebytes];
    byte buf[iosize];
};

openfile files[maxfiles]; // handle h is files[h - 1]; fd -1 when free
bool booted;
linestyle writestyle = linestyle::unix;
int stylesource = -1; // the read file whose line ends decide writestyle

byte looked[looksize]; // the first bytes of a regular file, read apart from its buffer

int openpath(const char* path, int flags, mode_t perms) {
    return ::open(path, flags, perms);
}

constexpr sysio systemio = {::read,  ::write,     ::fsync,  ::fdatasync, openpath,
                            ::pread, ::ftruncate, ::rename, ::unlink};
sysio io = systemio;

const syswaits* waits; // nullptr: no keyboard

long readstart = -1; // when the read command began (ms), -1 outside one
long lastlook;       // when the keyboard was last looked at

void boot() {
    if (booted) return;
    for (openfile& of : files) of.fd = -1;
    booted = true;
}

openfile* lookup(int handle) {
    boot();
    if (handle < 1 || handle > maxfiles || files[handle - 1].fd < 0) return nullptr;
    return &files[handle - 1];
}

int take(int fd, bool writing, bool whole = false) {
    boot();
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (int i = 0; i < maxfiles; ++i) {
        openfile& of = files[i];
        if (of.fd >= 0) continue;
        of.fd = fd;
        of.writing = writing;
        of.whole = whole;
        of.regular = regular;
        of.ends = style::unknown;
        of.ended = of.failed = of.stop = of.inflight = false;
        of.since = 0;
        of.head = of.tail = 0;
        of.pos = of.lines = of.marked = of.marklines = 0;
        of.peeked = -1;
        of.back = false;
        of.linefrom = 0;
        of.linelimit = 0;
        return i + 1;
    }
    close(fd);
    errno = EMFILE;
    return -1;
}

const char* path(const byte* name) {
    return reinterpret_cast<const char*>(name);
}

void decide(int handle, openfile* of, style s) {
    of->ends = s;
    if (handle == stylesource) writestyle = s == style::unix ? linestyle::unix : linestyle::dos;
}

int openfd(const char* name, int flags, int perms) {
    for (;;) {
        int fd = io.open(name, flags | O_CLOEXEC, static_cast<mode_t>(perms));
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

int cutto(int fd, long long length) {
    for (;;) {
        if (io.ftruncate(fd, static_cast<off_t>(length)) == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// Drops what is buffered and cuts a regular file back to its mark.
void takeback(openfile* of) {
    of->tail = 0;
    of->inflight = false;
    if (!of->regular) return;
    cutto(of->fd, of->marked);
    lseek(of->fd, of->marked, SEEK_SET);
    of->pos = of->marked;
    of->lines = of->marklines;
}

// A write that failed. The file of a command that has not finished is taken back first, so that
// while the caller reports it (and the report waits for its key, and whatever ends the editor
// meanwhile) the disk holds only the whole lines of the commands before.
ioresult writefailed(openfile* of) {
    if (of && of->inflight) takeback(of);
    return ioresult::failed;
}

// 1 when a key pressed now stops the read (the key is taken): only once the read command has
// run a moment, so that keys typed ahead of a short read wait for their turn, and at most every
// few ms.
bool keystopped() {
    if (readstart < 0 || !waits) return false;
    long t = pcclockms();
    if (t - readstart < keydelay || t - lastlook < keyevery) return false;
    lastlook = t;
    return waits->stop();
}

// Waits for the descriptor alone: 1 when it is ready, -1 when the time ran out.
int waitalone(int fd, bool out, int ms) {
    pollfd p{fd, static_cast<short>(out ? POLLOUT : POLLIN), 0};
    return poll(&p, 1, ms) > 0 ? 1 : -1;
}

// A pipe or a device that has nothing to give or no room to take now: waits for it and, once the
// command that began at `since` (ms; -1: none) has run a moment, for a key. Returns 1 to go on,
// -1 when a key stops the read or the write.
int stall(const openfile* of, long since) {
    for (;;) {
        long waited = since < 0 ? -1 : pcclockms() - since;
        bool keys = waited >= keydelay;
        int ms = keys || waited < 0 ? -1 : static_cast<int>(keydelay - waited);
        int r =
            waits ? waits->wait(of->fd, of->writing, ms, keys) : waitalone(of->fd, of->writing, ms);
        if (r == 1) return 1;
        if (r == 0) {
            waits->stop(); // the key that stops the read or the write is taken
            return -1;
        }
    }
}

// Why the file gives no more bytes, once fill has said so: a stop, a failure or its end.
ioresult why(const openfile* of) {
    return of->stop ? ioresult::stopped : of->failed ? ioresult::failed : ioresult::end;
}

// Reads more of the file into its buffer: ok, or end, failed, stopped (each also noted in the
// file, so that why tells it again). The bytes not yet taken (a line begun) move to the buffer's
// start and the rest of it is filled; there must be room. A pipe or a device is read without
// waiting, and waited on (with the keyboard) only when it has nothing.
ioresult fill(openfile* of) {
    if (of->stop || of->failed || of->ended) return why(of);
    int kept = of->tail - of->head;
    if (kept > 0 && of->head > 0)
        std::memmove(of->buf, of->buf + of->head, static_cast<std::size_t>(kept));
    of->head = 0;
    of->tail = kept;
    for (;;) {
        if (keystopped()) {
            of->stop = true;
            return ioresult::stopped;
        }
        ssize_t n = io.read(of->fd, of->buf + kept, static_cast<std::size_t>(iosize - kept));
        if (n > 0) {
            of->tail = kept + static_cast<int>(n);
            of->pos += n;
            return ioresult::ok;
        }
        if (n == 0) {
            of->ended = true;
            return ioresult::end;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN && !of->regular) {
            if (stall(of, readstart) == 1) continue;
            of->stop = true;
            return ioresult::stopped;
        }
        of->failed = true;
        return ioresult::failed;
    }
}

constexpr int nobyte = -1; // no byte came: why tells the reason

int rawbyte(openfile* of) {
    if (of->head == of->tail && fill(of) != ioresult::ok) return nobyte;
    return of->buf[of->head++];
}

int peekbyte(openfile* of) {
    if (of->head == of->tail && fill(of) != ioresult::ok) return nobyte;
    return of->buf[of->head];
}

// Next byte of a DOS file: an LF is dropped and the byte after it taken, whatever it is.
int dosbyte(openfile* of) {
    int c = rawbyte(of);
    return c == LF ? rawbyte(of) : c;
}

// Next byte of a Unix file, with CR LF and a lone CR read as LF.
int unixbyte(openfile* of) {
    int c = rawbyte(of);
    if (c != CR) return c;
    if (peekbyte(of) == LF) ++of->head;
    return LF;
}

// Next byte of the file: the line end as CR, or nobyte.
int nextbyte(int handle, openfile* of) {
    if (of->ends == style::dos) return dosbyte(of);
    if (of->ends == style::unix) {
        int c = unixbyte(of);
        return c == LF ? CR : c;
    }
    int c = rawbyte(of);
    if (c == CR) decide(handle, of, style::dos);
    if (c == LF) {
        decide(handle, of, style::unix);
        return CR;
    }
    return c;
}

// Takes the bytes in the buffer that are plainly part of the line (all but CR and LF: a LF ends
// a Unix line and may be dropped from a DOS one, which nextbyte decides), storing them while the
// line is within the limit and adding them to the count, which stops at INT_MAX.
void takeplain(openfile* of, byte* dest, int limit, int* count) {
    const byte* p = of->buf + of->head;
    std::size_t n = static_cast<std::size_t>(of->tail - of->head);
    // Byte by byte while the line may still fit; the rest of a line past the limit by memchr.
    std::size_t room = *count < limit ? static_cast<std::size_t>(limit - *count) : 0;
    std::size_t near = room + 1 < n ? room + 1 : n;
    std::size_t upto = 0;
    while (upto < near && p[upto] != CR && p[upto] != LF) ++upto;
    if (upto == near && upto < n) {
        const void* lf = std::memchr(p + upto, LF, n - upto);
        std::size_t end = lf ? static_cast<std::size_t>(static_cast<const byte*>(lf) - p) : n;
        const void* cr = std::memchr(p + upto, CR, end - upto);
        upto = cr ? static_cast<std::size_t>(static_cast<const byte*>(cr) - p) : end;
    }
    if (room > 0) std::memcpy(dest + *count, p, upto < room ? upto : room);
    of->head += static_cast<int>(upto);
    long long sum = static_cast<long long>(*count) + static_cast<long long>(upto);
    *count = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// The end of the last whole line among bytes from to end of the buffer (just past its LF), or
// from when there is none.
int lineend(const openfile* of, int from, int end) {
    for (int i = end; i > from; --i)
        if (of->buf[i - 1] == LF) return i;
    return from;
}

// The bytes from done on that go to a pipe or a device in one write: whole lines, at most
// PIPE_BUF bytes, which a pipe takes whole or not at all; a part of a line only when no line
// ends within them.
int piece(const openfile* of, int done, int end) {
    int most = end - done < PIPE_BUF ? end : done + PIPE_BUF;
    int whole = lineend(of, done, most);
    return (whole > done && most < end ? whole : most) - done;
}

// A key stopped the write at byte done of the buffer: the rest is dropped, and with it the lines
// it ended.
ioresult stopwrite(openfile* of, int done) {
    for (int i = done; i < of->tail; ++i)
        if (of->buf[i] == LF) --of->lines;
    of->tail = 0;
    of->inflight = false;
    return ioresult::stopped;
}

// Writes the first end bytes of a pipe's or a device's buffer out, waiting (with the keyboard)
// while it takes nothing: ok, failed, or stopped by a key (the rest of the buffer dropped).
ioresult writestream(openfile* of, int end) {
    long since = -1;
    int done = 0;
    while (done < end) {
        ssize_t n =
            io.write(of->fd, of->buf + done, static_cast<std::size_t>(piece(of, done, end)));
        if (n > 0) {
            done += static_cast<int>(n);
            of->pos += n;
        } else if (n < 0 && errno == EAGAIN) {
            if (since < 0) since = of->inflight ? of->since : pcclockms();
            if (stall(of, since) == -1) return stopwrite(of, done);
        } else if (!(n < 0 && errno == EINTR)) {
            return ioresult::failed;
        }
    }
    return ioresult::ok;
}

// Writes out the bytes waiting in the buffer: ok; failed when the file takes them not, and they
// are dropped; stopped when a key stopped the wait for a pipe or a device. To make room (room
// true), a pipe or a device is given only the whole lines, and a line begun stays in the buffer;
// so a stopped write ends at a line end.
ioresult writeout(openfile* of, bool room) {
    int end = of->tail;
    ioresult r;
    if (of->regular) {
        std::size_t done = 0;
        r = sysputall(of->fd, of->buf, static_cast<std::size_t>(end), &done);
        of->pos += static_cast<long long>(done);
    } else {
        if (room && lineend(of, 0, end) > 0) end = lineend(of, 0, end);
        r = writestream(of, end);
        if (r == ioresult::stopped) return r;
    }
    if (r == ioresult::failed) {
        of->tail = 0;
        return r;
    }
    std::memmove(of->buf, of->buf + end, static_cast<std::size_t>(of->tail - end));
    of->tail -= end;
    return ioresult::ok;
}

// Syncs a write file to the disk; a file that cannot be synced (a pipe, a terminal, a device
// such as /dev/null) counts as synced.
int syncout(openfile* of) {
    for (;;) {
        if (io.fsync(of->fd) == 0) return 1;
        if (errno == EINTR) continue;
        return errno == EINVAL || errno == EROFS || errno == ENOTSUP ? 1 : -1;
    }
}

// The first CR or LF among the n bytes at p, or n when there is none. Lines are short, so the
// bytes are looked at eight at a time in a word rather than by a call: a byte made 0 by the XOR
// borrows in the subtraction, and the lowest byte that does is the first CR or LF (a borrow
// can mark bytes above it wrongly, never one below).
int lineendin(const byte* p, int n) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            std::uint64_t cr = w ^ (ones * CR), lf = w ^ (ones * LF);
            std::uint64_t found = (((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & highs;
            if (found) return i + std::countr_zero(found) / 8;
        }
    }
    while (i < n && p[i] != CR && p[i] != LF) ++i;
    return i;
}

// The whole line at the head of a read file's buffer, when its bytes lie there back to back, in
// the file's style: where it starts, its length, and where the line after it starts. False when
// the buffer holds no such line: its end not yet read, an LF of a DOS file to drop inside it, or
// the style not yet decided; sysgetln takes it then.
bool wholeline(const openfile* of, int* start, int* len, int* next) {
    const byte* p = of->buf + of->head;
    int n = of->tail - of->head;
    if (n <= 0 || of->ends == style::unknown) return false;
    int from = 0;
    if (of->ends == style::dos && p[0] == LF) {
        // The LF after the last line's CR is dropped; the byte after a dropped LF is taken
        // whatever it is, so an LF or a CR there is left to sysgetln.
        if (n < 2 || p[1] == LF || p[1] == CR) return false;
        from = 1;
    }
    int e = from + lineendin(p + from, n - from);
    if (e == n) return false;
    int after = e + 1;
    if (of->ends == style::dos) {
        if (p[e] == LF) return false;               // dropped from inside the line
    } else if (p[e] == CR) {                        // CR LF or a lone CR
        if (after == n && !of->ended) return false; // its LF may come with the next read
        if (after < n && p[after] == LF) ++after;
    }
    *start = of->head + from;
    *len = e - from;
    *next = of->head + after;
    return true;
}

// The bytes of a line that go out: all of them up to 80 characters, each valid UTF-8 sequence
// counted as one character whatever the text's set, so that no line that a read or an edit can
// have made in either set is cut; of a longer line its first 80 characters.
int writecut(const byte* p, int len) {
    int i = 0;
    for (int k = 0; k < linemax && i < len; ++k) {
        char32_t u;
        int n = p[i] < 0x80 ? 1 : utf8seq(p + i, len - i, &u);
        i += n > 0 ? n : 1;
    }
    return i;
}

// A new file, made in one step with the test that nothing of the name exists; when no handle is
// free for it, it is removed again.
int createnew(const byte* name, int perms, bool whole) {
    int fd = openfd(path(name), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, perms);
    if (fd < 0) return -1;
    int h = take(fd, true, whole);
    if (h == -1) {
        int why = errno;
        io.unlink(path(name));
        errno = why;
    }
    return h;
}

} // namespace

// Opens without waiting (a FIFO with no writer or reader must not hang the editor). A regular
// file then blocks as usual; a pipe or a device stays non-blocking, so that a read or a write
// finds out at once that it has nothing to give or no room.
int sysopen(const byte* name, const char* mode) {
    bool reading = mode[0] == 'r';
    int flags = reading ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    int fd = openfd(path(name), flags | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st;
    int why = 0;
    if (fstat(fd, &st) != 0)
        why = errno;
    else if (reading && S_ISDIR(st.st_mode))
        why = EISDIR;
    else if (S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        why = errno;
    if (why != 0) {
        close(fd);
        errno = why;
        return -1;
    }
    return take(fd, !reading);
}

int syscreat(const byte* name) {
    return sysopen(name, "w");
}

int syscreatnew(const byte* name, int perms) {
    return createnew(name, perms, false);
}

bool sysnumbered(const char* base, int i, char* dest, int size) {
    int n = i == 0 ? std::snprintf(dest, static_cast<std::size_t>(size), "%s", base)
                   : std::snprintf(dest, static_cast<std::size_t>(size), "%s.%d", base, i);
    return n >= 0 && n < size;
}

int syscreatnext(const byte* base, int tries, int perms, byte* name) {
    for (int i = 0; i < tries; ++i) {
        char at[fnsize];
        if (!sysnumbered(path(base), i, at, sizeof at)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int h = syscreatnew(bytes(at), perms);
        if (h == -1 && errno == EEXIST) continue;
        if (h != -1) copyfn(bytes(at), name);
        return h;
    }
    errno = EEXIST;
    return -1;
}

int sysseek(int handle, long long offset) {
    openfile* of = lookup(handle);
    if (!of || of->writing || !of->regular || lseek(of->fd, offset, SEEK_SET) != offset) return -1;
    of->head = of->tail = 0;
    of->peeked = -1;
    of->back = false;
    of->pos = offset;
    of->ended = of->failed = of->stop = false;
    return 1;
}

ioresult sysflush(int handle) {
    openfile* of = lookup(handle);
    if (!of) return ioresult::failed;
    if (!of->writing || of->whole) return ioresult::ok;
    ioresult out = writeout(of, false);
    if (out == ioresult::stopped) return out;
    if (out == ioresult::failed || syncout(of) == -1) return writefailed(of);
    of->inflight = false;
    return ioresult::ok;
}

ioresult sysclose(int handle) {
    openfile* of = lookup(handle);
    if (!of) return ioresult::ok;
    bool out = of->writing && !of->whole;
    ioresult r = out ? writeout(of, false) : ioresult::ok;
    bool bad = r == ioresult::failed || (out && r == ioresult::ok && syncout(of) == -1);
    if (bad && of->inflight) takeback(of);
    if (close(of->fd) != 0 && out && errno != EINTR) bad = true;
    of->fd = -1;
    if (handle == stylesource) stylesource = -1;
    if (r == ioresult::stopped) return r;
    return bad ? ioresult::failed : ioresult::ok;
}

ioresult sysgetch(int handle, int* c) {
    openfile* of = lookup(handle);
    if (!of || of->writing) return ioresult::end;
    of->peeked = -1;
    if (of->stop) {
        of->stop = false;
        return ioresult::stopped;
    }
    int b = dosbyte(of);
    if (b != nobyte) {
        *c = b;
        return ioresult::ok;
    }
    ioresult r = why(of);
    if (r == ioresult::stopped) of->stop = false;
    return r;
}

ioresult sysgetln(int handle, byte* dest, int limit, int* len) {
    openfile* of = lookup(handle);
    if (!of || of->writing) return ioresult::end;
    of->peeked = -1;
    if (of->back) { // the line given back comes first
        of->back = false;
        int n = of->backstored < limit ? of->backstored : limit;
        std::memcpy(dest, of->backbuf, static_cast<std::size_t>(n));
        of->linefrom = of->backat;
        of->linelimit = of->backstored;
        *len = of->backlen;
        return ioresult::ok;
    }
    of->linefrom = systell(handle);
    of->linelimit = limit;
    // A stop comes after what was read before it (a line begun when syspeekln filled the buffer
    // further), as when sysgetln itself met it.
    if (of->stop && of->head == of->tail) {
        of->stop = false;
        return ioresult::stopped;
    }
    int count = 0; // the line's length so far, at most INT_MAX
    for (;;) {
        if (of->head < of->tail) {
            takeplain(of, dest, limit, &count);
            if (of->head == of->tail) continue;
        }
        int c = nextbyte(handle, of);
        if (c == nobyte) break;
        if (c == CR) {
            *len = count;
            return ioresult::ok;
        }
        if (count < limit) dest[count] = static_cast<byte>(c);
        if (count < INT_MAX) ++count;
    }
    *len = count;
    ioresult r = why(of);
    if (r != ioresult::end) {
        // Cut short: what was read goes in, and the next call tells why the line ended.
        if (count > 0) return ioresult::ok;
        of->stop = false;
        return r;
    }
    // The end of the file: an unfinished last line is still a line, but a lone Ctrl-Z after
    // the last line end is the old end-of-file mark and no line.
    if (count == 0 || (count == 1 && limit > 0 && dest[0] == 26)) return ioresult::end;
    return ioresult::ok;
}

ioresult sysputch(int b, int handle) {
    openfile* of = lookup(handle);
    if (!of || !of->writing || of->whole) return writefailed(nullptr);
    byte c = static_cast<byte>(b);
    bool dosend = c == CR && writestyle == linestyle::dos;
    if (of->tail + 2 > iosize) {
        ioresult out = writeout(of, true);
        if (out == ioresult::stopped) return out;
        if (out == ioresult::failed) return writefailed(of);
    }
    if (c == CR) {
        if (dosend) of->buf[of->tail++] = CR;
        of->buf[of->tail++] = LF;
        ++of->lines;
    } else {
        of->buf[of->tail++] = c;
    }
    return ioresult::ok;
}

ioresult sysputln(int handle, const byte* text, int len) {
    for (int i = 0; i < len; ++i)
        if (ioresult r = sysputch(text[i], handle); r != ioresult::ok) return r;
    return sysputch(CR, handle);
}

void sysungetln(int handle, const byte* text, int len) {
    openfile* of = lookup(handle);
    if (!of || of->writing || of->back || len < 0) return;
    int stored = len < of->linelimit ? len : of->linelimit;
    if (stored > linebytes) stored = linebytes;
    std::memcpy(of->backbuf, text, static_cast<std::size_t>(stored));
    of->backstored = stored;
    of->backlen = len;
    of->backat = of->linefrom;
    of->back = true;
}

int syspeekln(int handle, const byte** text, int more) {
    openfile* of = lookup(handle);
    if (!of || of->writing || of->stop || of->back) return -1;
    int start, len, next;
    bool whole = wholeline(of, &start, &len, &next);
    if (!whole && more == 1 && of->tail - of->head < iosize && fill(of) == ioresult::ok)
        whole = wholeline(of, &start, &len, &next);
    if (!whole) return -1;
    of->peeked = next;
    *text = of->buf + start;
    return len;
}

void systakeln(int handle) {
    openfile* of = lookup(handle);
    if (!of || of->writing || of->peeked < 0) return;
    of->head = of->peeked;
    of->peeked = -1;
}

ioresult sysputlines(int handle, const byte* text, int n, int* done) {
    *done = 0;
    openfile* of = lookup(handle);
    if (!of || !of->writing || of->whole) return writefailed(nullptr);
    bool dosend = writestyle == linestyle::dos;
    const byte* end = text + n;
    for (const byte* p = text; p < end;) {
        const void* cr = std::memchr(p, CR, static_cast<std::size_t>(end - p));
        int len = static_cast<int>((cr ? static_cast<const byte*>(cr) : end) - p);
        int keep = len > linemax ? writecut(p, len) : len;
        // Whole lines wait in the buffer, so a pipe or a device takes them all when it is
        // written out; only a line begun by sysputch can be left, and then all goes out.
        for (bool room = true; of->tail + keep + 2 > iosize; room = false) {
            ioresult out = writeout(of, room);
            if (out == ioresult::stopped) return out;
            if (out == ioresult::failed) return writefailed(of);
        }
        std::memcpy(of->buf + of->tail, p, static_cast<std::size_t>(keep));
        of->tail += keep;
        if (dosend) of->buf[of->tail++] = CR;
        of->buf[of->tail++] = LF;
        ++of->lines;
        ++*done;
        p += len + 1;
    }
    return ioresult::ok;
}

int syslookahead(int handle, const byte** text) {
    openfile* of = lookup(handle);
    if (!of || of->writing) return 0;
    if (!of->regular) {
        if (of->head == of->tail && fill(of) != ioresult::ok) return 0;
        *text = of->buf + of->head;
        return of->tail - of->head;
    }
    long n = sysreadat(handle, looked, looksize, systell(handle));
    *text = looked;
    return n > 0 ? static_cast<int>(n) : 0;
}

int checkfn(const byte* name) {
    if (name[0] != NUL) return 1;
    cmdsay("no file name");
    return -1;
}

void copyfn(const byte* src, byte* dest) {
    int i = 0;
    for (; i < fnmax && src[i] != NUL; ++i) dest[i] = src[i];
    dest[i] = NUL;
}

int sysexists(const byte* name) {
    struct stat st;
    return lstat(path(name), &st) == 0 ? 1 : 0;
}

void syssyncdir(const byte* name) {
    char dir[fnsize];
    std::snprintf(dir, sizeof dir, "%s", path(name));
    char* slash = std::strrchr(dir, '/');
    if (!slash)
        std::snprintf(dir, sizeof dir, ".");
    else if (slash == dir)
        dir[1] = 0;
    else
        *slash = 0;
    int fd = openfd(dir, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return;
    io.fsync(fd);
    close(fd);
}

void sysmark(int handle) {
    openfile* of = lookup(handle);
    if (!of || !of->writing) return;
    of->marked = of->pos + of->tail;
    of->marklines = of->lines;
    of->inflight = true;
    of->since = pcclockms();
}

void sysrollback(int handle) {
    openfile* of = lookup(handle);
    if (of && of->writing) takeback(of);
}

int syssame(int handle, const byte* name) {
    openfile* of = lookup(handle);
    struct stat a, b;
    if (!of || fstat(of->fd, &a) != 0 || stat(path(name), &b) != 0) return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

int sysmoreleft(int handle) {
    openfile* of = lookup(handle);
    if (!of || of->writing) return 0;
    if (of->back) return 1;
    if (of->head < of->tail || of->stop) return 1;
    if (of->ended) return 0;
    if (!of->regular) return 1;
    struct stat st;
    return fstat(of->fd, &st) != 0 || st.st_size > of->pos ? 1 : 0;
}

long long systell(int handle) {
    openfile* of = lookup(handle);
    if (!of) return -1;
    if (!of->writing && of->back) return of->backat;
    return of->writing ? of->pos + of->tail : of->pos - (of->tail - of->head);
}

long long syssize(int handle) {
    openfile* of = lookup(handle);
    struct stat st;
    if (!of || !of->regular || fstat(of->fd, &st) != 0) return -1;
    return st.st_size;
}

long long syslines(int handle) {
    openfile* of = lookup(handle);
    return of ? of->lines : 0;
}

int sysident(int handle, fileid* id) {
    openfile* of = lookup(handle);
    struct stat st;
    if (!of || fstat(of->fd, &st) != 0) return -1;
    *id = fileid{st.st_dev, st.st_ino};
    return 1;
}

int sysidentname(const byte* name, fileid* id) {
    struct stat st;
    if (stat(path(name), &st) != 0) return -1;
    *id = fileid{st.st_dev, st.st_ino};
    return 1;
}

int sysstat(int handle, struct stat* st) {
    openfile* of = lookup(handle);
    if (!of) {
        errno = EBADF;
        return -1;
    }
    return fstat(of->fd, st) == 0 ? 1 : -1;
}

int sysstatname(const byte* name, struct stat* st, bool follow) {
    return (follow ? stat(path(name), st) : lstat(path(name), st)) == 0 ? 1 : -1;
}

int sysopenhere(const byte* name) {
    int fd = openfd(path(name), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0) return -1;
    return take(fd, false, true);
}

int syscreatwhole(const byte* name, int perms) {
    return createnew(name, perms, true);
}

long sysreadat(int handle, void* dest, long n, long long at) {
    openfile* of = lookup(handle);
    if (!of) {
        errno = EBADF;
        return -1;
    }
    char* p = static_cast<char*>(dest);
    long got = 0;
    while (got < n) {
        ssize_t r = io.pread(of->fd, p + got, static_cast<std::size_t>(n - got),
                             static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && got == 0) return -1;
        if (r <= 0) break;
        got += static_cast<long>(r);
    }
    return got;
}

ioresult syswrite(int handle, const void* p, long n) {
    openfile* of = lookup(handle);
    if (!of || !of->writing) return ioresult::failed;
    std::size_t done = 0;
    ioresult r = sysputall(of->fd, p, static_cast<std::size_t>(n), &done);
    of->pos += static_cast<long long>(done);
    return r;
}

ioresult syssync(int handle, bool dataonly) {
    openfile* of = lookup(handle);
    if (!of) return ioresult::failed;
    for (;;) {
        if ((dataonly ? io.fdatasync(of->fd) : io.fsync(of->fd)) == 0) return ioresult::ok;
        if (errno != EINTR) return ioresult::failed;
    }
}

ioresult syscut(int handle, long long length) {
    openfile* of = lookup(handle);
    if (!of || cutto(of->fd, length) != 0) return ioresult::failed;
    return ioresult::ok;
}

ioresult sysputall(int fd, const void* p, std::size_t n, std::size_t* done) {
    const char* from = static_cast<const char*>(p);
    std::size_t k = 0;
    ioresult r = ioresult::ok;
    while (k < n) {
        ssize_t w = io.write(fd, from + k, n - k);
        if (w > 0) {
            k += static_cast<std::size_t>(w);
        } else if (!(w < 0 && errno == EINTR)) {
            r = ioresult::failed;
            break;
        }
    }
    if (done) *done = k;
    return r;
}

int sysrename(const byte* from, const byte* to) {
    return io.rename(path(from), path(to)) == 0 ? 1 : -1;
}

int sysremove(const byte* name) {
    return io.unlink(path(name)) == 0 ? 1 : -1;
}

int sysmkdir(const byte* name, int perms) {
    return mkdir(path(name), static_cast<mode_t>(perms)) == 0 ? 1 : -1;
}

int sysreadlink(const byte* name, char* dest, int size) {
    ssize_t n = readlink(path(name), dest, static_cast<std::size_t>(size) - 1);
    if (n < 0) return -1;
    dest[n] = 0;
    return static_cast<int>(n);
}

int sysresolve(const byte* name, byte* dest) {
    struct stat st;
    if (lstat(path(name), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (!realpath(path(name), real)) return -1;
        copyfn(bytes(real), dest);
        return 1;
    }
    copyfn(name, dest);
    return 1;
}

int syswritable(const byte* name) {
    return faccessat(AT_FDCWD, path(name), W_OK, AT_EACCESS) == 0 ? 1 : -1;
}

void syslikefile(int handle, const struct stat& st) {
    openfile* of = lookup(handle);
    if (!of) return;
    // Only root can give a file away; the group, when the user is in it.
    bool owner = fchown(of->fd, st.st_uid, st.st_gid) == 0;
    if (!owner && fchown(of->fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    }
    fchmod(of->fd, st.st_mode & (owner ? 07777 : 0777));
}

void syssettle() {
    for (openfile& of : files) {
        if (of.fd < 0 || !of.writing) continue;
        if (of.inflight && of.regular && ftruncate(of.fd, of.marked) == 0) {
            of.pos = of.marked;
            of.lines = of.marklines;
        }
        of.tail = 0;
        of.inflight = false;
        fsync(of.fd);
    }
}

void sysreadstart() {
    readstart = pcclockms();
    lastlook = 0;
}

void sysreadend() {
    readstart = -1;
}

void syssetwaits(const syswaits* w) {
    waits = w;
}

void sysstylefrom(int handle) {
    stylesource = handle;
    writestyle = linestyle::unix; // until a line end says otherwise
    // The first line end of a regular file decides at once, before anything is read, when it
    // comes within the first few KB; otherwise it decides when the reading reaches it.
    openfile* of = lookup(handle);
    if (!of || of->writing || !of->regular || peekbyte(of) == nobyte) return;
    int end = of->tail - of->head < lookahead ? of->tail : of->head + lookahead;
    for (int i = of->head; i < end; ++i) {
        if (of->buf[i] == CR) return decide(handle, of, style::dos);
        if (of->buf[i] == LF) return decide(handle, of, style::unix);
    }
}

linestyle syswritestyle() {
    return writestyle;
}

void syssetstyle(linestyle style) {
    writestyle = style;
}

void fileboot() {
    boot();
    for (openfile& of : files) {
        if (of.fd >= 0) close(of.fd);
        of.fd = -1;
    }
    writestyle = linestyle::unix;
    stylesource = -1;
    readstart = -1;
    waits = nullptr;
}

void syssetio(const sysio* faults) {
    io = systemio;
    if (!faults) return;
    auto pick = [](auto mine, auto theirs) { return theirs ? theirs : mine; };
    io.read = pick(io.read, faults->read);
    io.write = pick(io.write, faults->write);
    io.fsync = pick(io.fsync, faults->fsync);
    io.fdatasync = pick(io.fdatasync, faults->fdatasync);
    io.open = pick(io.open, faults->open);
    io.pread = pick(io.pread, faults->pread);
    io.ftruncate = pick(io.ftruncate, faults->ftruncate);
    io.rename = pick(io.rename, faults->rename);
    io.unlink = pick(io.unlink, faults->unlink);
}

} // namespace vela
