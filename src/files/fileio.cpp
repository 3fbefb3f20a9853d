// The file access layer over the C library's buffered streams.
#include "files/fileio.h"

#include "console/text.h"
#include "status/status.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {

namespace {

enum class style { unknown, dos, unix };

struct openfile {
    std::FILE* f;
    bool writing;
    style ends; // line ends of a file being read, from its first line end
};

constexpr int maxfiles = 8;
openfile files[maxfiles]; // handle h is files[h - 1]
linestyle writestyle = linestyle::dos;
int stylesource = -1; // the read file whose line ends decide writestyle

openfile* lookup(int handle) {
    if (handle < 1 || handle > maxfiles || !files[handle - 1].f) return nullptr;
    return &files[handle - 1];
}

int take(std::FILE* f, bool writing) {
    for (int i = 0; i < maxfiles; ++i) {
        if (files[i].f) continue;
        files[i] = openfile{f, writing, style::unknown};
        return i + 1;
    }
    std::fclose(f);
    return -1;
}

const char* path(const byte* name) {
    return reinterpret_cast<const char*>(name);
}

void decide(int handle, openfile* of, style s) {
    of->ends = s;
    if (handle == stylesource) writestyle = s == style::unix ? linestyle::unix : linestyle::dos;
}

int failed() {
    usererr("disk write failed");
    return -1;
}

// A failed write of the stream is reported once: its error flag is not left to report it again.
int writefailed(std::FILE* f) {
    std::clearerr(f);
    return failed();
}

// Next byte of a Unix file, with CR LF and a lone CR read as LF.
int unixbyte(std::FILE* f) {
    int c = getc_unlocked(f);
    if (c != CR) return c;
    int next = getc_unlocked(f);
    if (next != LF && next != EOF) ungetc(next, f);
    return LF;
}

// Next byte of the file: the line end as CR, -2 at the end of the file.
int nextbyte(int handle, openfile* of) {
    if (of->ends == style::dos) return sysgetch(handle);
    if (of->ends == style::unix) {
        int c = unixbyte(of->f);
        return c == EOF ? -2 : c == LF ? CR : c;
    }
    int c = getc_unlocked(of->f);
    if (c == EOF) return -2;
    if (c == CR) decide(handle, of, style::dos);
    if (c == LF) {
        decide(handle, of, style::unix);
        return CR;
    }
    return c;
}

} // namespace

// Opens without waiting (a FIFO with no writer or reader must not hang the editor), then lets
// reads and writes block as usual.
int sysopen(const byte* name, const char* mode) {
    bool reading = mode[0] == 'r';
    int flags = reading ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    int fd = open(path(name), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || (reading && S_ISDIR(st.st_mode)) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    std::FILE* f = fdopen(fd, reading ? "rb" : "wb");
    if (!f) {
        close(fd);
        return -1;
    }
    return take(f, !reading);
}

int syscreat(const byte* name) {
    return sysopen(name, "w");
}

int sysflush(int handle) {
    openfile* of = lookup(handle);
    if (!of) return -1;
    if (std::fflush(of->f) == 0 && !std::ferror(of->f)) return 1;
    return writefailed(of->f);
}

int sysclose(int handle) {
    openfile* of = lookup(handle);
    if (!of) return 1;
    bool bad = of->writing && std::ferror(of->f) != 0;
    if (std::fclose(of->f) != 0 && of->writing) bad = true;
    of->f = nullptr;
    if (handle == stylesource) stylesource = -1;
    return bad ? failed() : 1;
}

int sysgetch(int handle) {
    openfile* of = lookup(handle);
    if (!of) return -2;
    int c = getc_unlocked(of->f);
    if (c == EOF) return -2;
    if (c != LF) return c;
    c = getc_unlocked(of->f);
    return c == EOF ? -2 : c;
}

int sysgetln(int handle, byte* dest, int limit) {
    openfile* of = lookup(handle);
    if (!of) return -2;
    int count = 0;
    for (;;) {
        int c = nextbyte(handle, of);
        if (c == -2) break;
        if (c == CR) return count;
        if (count < limit) dest[count] = static_cast<byte>(c);
        ++count;
    }
    // The end of the file: an unfinished last line is still a line, but a lone Ctrl-Z after
    // the last line end is the old end-of-file mark and no line.
    if (count == 0 || (count == 1 && limit > 0 && dest[0] == 26)) return -2;
    return count;
}

int sysputch(int b, int handle) {
    openfile* of = lookup(handle);
    if (!of) return failed();
    byte c = static_cast<byte>(b);
    bool unixend = c == CR && writestyle == linestyle::unix;
    if (putc_unlocked(unixend ? LF : c, of->f) == EOF) return writefailed(of->f);
    if (c == CR && !unixend && putc_unlocked(LF, of->f) == EOF) return writefailed(of->f);
    return c;
}

int sysputln(int handle, const byte* text, int len) {
    for (int i = 0; i < len; ++i)
        if (sysputch(text[i], handle) == -1) return -1;
    return sysputch(CR, handle);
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

void sysstylefrom(int handle) {
    stylesource = handle;
    writestyle = linestyle::dos;
    // The file's first line end decides at once, before anything is read, where the file can be
    // looked ahead in; otherwise it decides when the reading reaches it.
    openfile* of = lookup(handle);
    if (!of || of->writing) return;
    long at = std::ftell(of->f);
    if (at < 0) return;
    int c;
    do c = getc_unlocked(of->f);
    while (c != EOF && c != CR && c != LF);
    if (std::fseek(of->f, at, SEEK_SET) != 0) return;
    if (c == CR) decide(handle, of, style::dos);
    if (c == LF) decide(handle, of, style::unix);
}

linestyle syswritestyle() {
    return writestyle;
}

void fileboot() {
    for (openfile& of : files) {
        if (of.f) std::fclose(of.f);
        of = openfile{nullptr, false, style::unknown};
    }
    writestyle = linestyle::dos;
    stylesource = -1;
}

} // namespace vela
