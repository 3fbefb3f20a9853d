// The file access layer over the system's file descriptors, each open file with a fixed buffer of
// its own. Reads fill the buffer and hand it out byte by byte; writes collect in it and go out
// when it is full, at a flush and at the close. No call is ever given up because a signal
// interrupted it. Pipes and devices are read and written without blocking, and waited on
// together with the keyboard and the signals when they have nothing to give or take.
#include "files/fileio.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "platform/keyboard.h"
#include "status/status.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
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

const sysio systemio = {::read, ::write, ::fsync};
const sysio* io = &systemio;

long readstart = -1; // when the read command began (ms), -1 outside one
long lastlook;       // when the keyboard was last looked at

long now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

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

int take(int fd, bool writing) {
    boot();
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (int i = 0; i < maxfiles; ++i) {
        openfile& of = files[i];
        if (of.fd >= 0) continue;
        of.fd = fd;
        of.writing = writing;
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

// Drops what is buffered and cuts a regular file back to its mark.
void takeback(openfile* of) {
    of->tail = 0;
    of->inflight = false;
    if (!of->regular) return;
    while (ftruncate(of->fd, of->marked) != 0 && errno == EINTR) {
    }
    lseek(of->fd, of->marked, SEEK_SET);
    of->pos = of->marked;
    of->lines = of->marklines;
}

// A write that failed. The file of a command that has not finished is taken back first, so that
// while the report waits for its key (and whatever ends the editor meanwhile) the disk holds
// only the whole lines of the commands before.
int writefailed(openfile* of) {
    if (of && of->inflight) takeback(of);
    usererr("disk write failed");
    return -1;
}

int readfailed() {
    usererr("disk read failed");
    return sysfailed;
}

// 1 when a key pressed now stops the read (the key is taken): only once the read command has
// run a moment, so that keys typed ahead of a short read wait for their turn, and at most every
// few ms.
bool keystopped() {
    if (readstart < 0) return false;
    long t = now();
    if (t - readstart < keydelay || t - lastlook < keyevery) return false;
    lastlook = t;
    return keypoll() > 0;
}

// A pipe or a device that has nothing to give or no room to take now: waits for it and, once the
// command that began at `since` (ms; -1: none) has run a moment, for a key. Returns 1 to go on,
// -1 when a key stops the read or the write.
int stall(const openfile* of, long since) {
    for (;;) {
        long waited = since < 0 ? -1 : now() - since;
        bool keys = waited >= keydelay;
        int ms = keys || waited < 0 ? -1 : static_cast<int>(keydelay - waited);
        int k = keys ? 1 : 0;
        int r = of->writing ? pcwaitout(of->fd, ms, k) : kbdwaitfd(of->fd, ms, k);
        if (r == 1) return 1;
        if (r == 0) {
            keypoll(); // the key that stops the read or the write is taken
            return -1;
        }
    }
}

// Reads more of the file into its buffer: 1, or sysend, sysfailed, sysstopped. The bytes not yet
// taken (a line begun) move to the buffer's start and the rest of it is filled; there must be
// room. A pipe or a device is read without waiting, and waited on (with the keyboard) only when
// it has nothing.
int fill(openfile* of) {
    if (of->stop) return sysstopped;
    if (of->failed) return sysfailed;
    if (of->ended) return sysend;
    int kept = of->tail - of->head;
    if (kept > 0 && of->head > 0)
        std::memmove(of->buf, of->buf + of->head, static_cast<std::size_t>(kept));
    of->head = 0;
    of->tail = kept;
    for (;;) {
        if (keystopped()) {
            of->stop = true;
            return sysstopped;
        }
        ssize_t n = io->read(of->fd, of->buf + kept, static_cast<std::size_t>(iosize - kept));
        if (n > 0) {
            of->tail = kept + static_cast<int>(n);
            of->pos += n;
            return 1;
        }
        if (n == 0) {
            of->ended = true;
            return sysend;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN && !of->regular) {
            if (stall(of, readstart) == 1) continue;
            of->stop = true;
            return sysstopped;
        }
        of->failed = true;
        return sysfailed;
    }
}

int rawbyte(openfile* of) {
    if (of->head == of->tail) {
        int r = fill(of);
        if (r < 0) return r;
    }
    return of->buf[of->head++];
}

int peekbyte(openfile* of) {
    if (of->head == of->tail) {
        int r = fill(of);
        if (r < 0) return r;
    }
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

// Next byte of the file: the line end as CR, or a negative result.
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
int stopwrite(openfile* of, int done) {
    for (int i = done; i < of->tail; ++i)
        if (of->buf[i] == LF) --of->lines;
    of->tail = 0;
    of->inflight = false;
    cmdsay("write stopped");
    return sysstopped;
}

// Writes out the bytes waiting in the buffer: 1; -1 (without a message) when the file takes them
// not, and they are dropped; sysstopped when a key stopped the wait for a pipe or a device. To
// make room (room true), a pipe or a device is given only the whole lines, and a line begun stays
// in the buffer; so a stopped write ends at a line end.
int writeout(openfile* of, bool room) {
    int end = of->tail;
    if (!of->regular && room && lineend(of, 0, end) > 0) end = lineend(of, 0, end);
    long since = -1;
    int done = 0;
    while (done < end) {
        int chunk = of->regular ? end - done : piece(of, done, end);
        ssize_t n = io->write(of->fd, of->buf + done, static_cast<std::size_t>(chunk));
        if (n > 0) {
            done += static_cast<int>(n);
            of->pos += n;
        } else if (n < 0 && errno == EAGAIN && !of->regular) {
            if (since < 0) since = of->inflight ? of->since : now();
            if (stall(of, since) == -1) return stopwrite(of, done);
        } else if (!(n < 0 && errno == EINTR)) {
            of->tail = 0;
            return -1;
        }
    }
    std::memmove(of->buf, of->buf + end, static_cast<std::size_t>(of->tail - end));
    of->tail -= end;
    return 1;
}

// Syncs a write file to the disk; a file that cannot be synced (a pipe, a terminal, a device
// such as /dev/null) counts as synced.
int syncout(openfile* of) {
    for (;;) {
        if (io->fsync(of->fd) == 0) return 1;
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

int openfd(const char* name, int flags, int perms) {
    for (;;) {
        int fd = open(name, flags | O_CLOEXEC, perms);
        if (fd >= 0 || errno != EINTR) return fd;
    }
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
    int fd = openfd(path(name), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, perms);
    if (fd < 0) return -1;
    return take(fd, true);
}

int sysopenend(const byte* name, long long length) {
    int fd = openfd(path(name), O_WRONLY | O_NOFOLLOW, 0);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != length ||
        lseek(fd, length, SEEK_SET) != length) {
        close(fd);
        return -1;
    }
    int h = take(fd, true);
    if (h > 0) files[h - 1].pos = files[h - 1].marked = length;
    return h;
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

int sysflush(int handle) {
    openfile* of = lookup(handle);
    if (!of) return -1;
    if (!of->writing) return 1;
    int out = writeout(of, false);
    if (out == sysstopped) return -1;
    if (out == -1 || syncout(of) == -1) return writefailed(of);
    of->inflight = false;
    return 1;
}

int sysclose(int handle) {
    openfile* of = lookup(handle);
    if (!of) return 1;
    int out = of->writing ? writeout(of, false) : 1;
    bool bad = out == -1 || (of->writing && out == 1 && syncout(of) == -1);
    if (bad && of->inflight) takeback(of);
    if (close(of->fd) != 0 && of->writing && errno != EINTR) bad = true;
    of->fd = -1;
    if (handle == stylesource) stylesource = -1;
    if (out == sysstopped) return -1;
    return bad ? writefailed(nullptr) : 1;
}

int sysgetch(int handle) {
    openfile* of = lookup(handle);
    if (!of || of->writing) return sysend;
    of->peeked = -1;
    if (of->stop) {
        of->stop = false;
        return sysstopped;
    }
    int c = dosbyte(of);
    if (c == sysstopped) of->stop = false;
    return c == sysfailed ? readfailed() : c;
}

int sysgetln(int handle, byte* dest, int limit) {
    openfile* of = lookup(handle);
    if (!of || of->writing) return sysend;
    of->peeked = -1;
    if (of->back) { // the line given back comes first
        of->back = false;
        int n = of->backstored < limit ? of->backstored : limit;
        std::memcpy(dest, of->backbuf, static_cast<std::size_t>(n));
        of->linefrom = of->backat;
        of->linelimit = of->backstored;
        return of->backlen;
    }
    of->linefrom = systell(handle);
    of->linelimit = limit;
    // A stop comes after what was read before it (a line begun when syspeekln filled the buffer
    // further), as when sysgetln itself met it.
    if (of->stop && of->head == of->tail) {
        of->stop = false;
        return sysstopped;
    }
    int count = 0; // the line's length so far, at most INT_MAX
    int c;
    for (;;) {
        if (of->head < of->tail) {
            takeplain(of, dest, limit, &count);
            if (of->head == of->tail) continue;
        }
        c = nextbyte(handle, of);
        if (c < 0) break;
        if (c == CR) return count;
        if (count < limit) dest[count] = static_cast<byte>(c);
        if (count < INT_MAX) ++count;
    }
    if (c != sysend) {
        // Cut short: what was read goes in, and the next call tells why the line ended.
        if (count > 0) return count;
        of->stop = false;
        return c == sysfailed ? readfailed() : c;
    }
    // The end of the file: an unfinished last line is still a line, but a lone Ctrl-Z after
    // the last line end is the old end-of-file mark and no line.
    if (count == 0 || (count == 1 && limit > 0 && dest[0] == 26)) return sysend;
    return count;
}

int sysputch(int b, int handle) {
    openfile* of = lookup(handle);
    if (!of || !of->writing) return writefailed(nullptr);
    byte c = static_cast<byte>(b);
    bool dosend = c == CR && writestyle == linestyle::dos;
    if (of->tail + 2 > iosize) {
        int out = writeout(of, true);
        if (out == sysstopped) return -1;
        if (out == -1) return writefailed(of);
    }
    if (c == CR) {
        if (dosend) of->buf[of->tail++] = CR;
        of->buf[of->tail++] = LF;
        ++of->lines;
    } else {
        of->buf[of->tail++] = c;
    }
    return c;
}

int sysputln(int handle, const byte* text, int len) {
    for (int i = 0; i < len; ++i)
        if (sysputch(text[i], handle) == -1) return -1;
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
    if (!whole && more == 1 && of->tail - of->head < iosize && fill(of) == 1)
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

int sysputlines(int handle, const byte* text, int n, int* done) {
    *done = 0;
    openfile* of = lookup(handle);
    if (!of || !of->writing) return writefailed(nullptr);
    bool dosend = writestyle == linestyle::dos;
    const byte* end = text + n;
    for (const byte* p = text; p < end;) {
        const void* cr = std::memchr(p, CR, static_cast<std::size_t>(end - p));
        int len = static_cast<int>((cr ? static_cast<const byte*>(cr) : end) - p);
        int keep = len > linemax ? writecut(p, len) : len;
        // Whole lines wait in the buffer, so a pipe or a device takes them all when it is
        // written out; only a line begun by sysputch can be left, and then all goes out.
        for (bool room = true; of->tail + keep + 2 > iosize; room = false) {
            int out = writeout(of, room);
            if (out == sysstopped) return -1;
            if (out == -1) return writefailed(of);
        }
        std::memcpy(of->buf + of->tail, p, static_cast<std::size_t>(keep));
        of->tail += keep;
        if (dosend) of->buf[of->tail++] = CR;
        of->buf[of->tail++] = LF;
        ++of->lines;
        ++*done;
        p += len + 1;
    }
    return 1;
}

int syslookahead(int handle, const byte** text) {
    openfile* of = lookup(handle);
    if (!of || of->writing) return 0;
    if (!of->regular) {
        if (of->head == of->tail && fill(of) != 1) return 0;
        *text = of->buf + of->head;
        return of->tail - of->head;
    }
    int n = 0;
    long long at = systell(handle);
    while (n < looksize) {
        ssize_t r = pread(of->fd, looked + n, static_cast<std::size_t>(looksize - n), at + n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        n += static_cast<int>(r);
    }
    *text = looked;
    return n;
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
    fsync(fd);
    close(fd);
}

void sysmark(int handle) {
    openfile* of = lookup(handle);
    if (!of || !of->writing) return;
    of->marked = of->pos + of->tail;
    of->marklines = of->lines;
    of->inflight = true;
    of->since = now();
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

int syssamename(const byte* a, const byte* b) {
    struct stat sa, sb;
    if (stat(path(a), &sa) != 0 || stat(path(b), &sb) != 0) return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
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

int sysfd(int handle) {
    openfile* of = lookup(handle);
    return of ? of->fd : -1;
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
    readstart = now();
    lastlook = 0;
}

void sysreadend() {
    readstart = -1;
}

void sysstylefrom(int handle) {
    stylesource = handle;
    writestyle = linestyle::unix; // until a line end says otherwise
    // The first line end of a regular file decides at once, before anything is read, when it
    // comes within the first few KB; otherwise it decides when the reading reaches it.
    openfile* of = lookup(handle);
    if (!of || of->writing || !of->regular || peekbyte(of) < 0) return;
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
}

void syssetio(const sysio* faults) {
    io = faults ? faults : &systemio;
}

} // namespace vela
