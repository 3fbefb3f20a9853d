// Writing the emergency copy and the report of the emergency exit, with async-signal-safe calls
// only (open, write, fsync, close, unlink, ftruncate, fstat): no stdio, no allocation. This is
// the one place besides the file layer that touches files: the crash handler runs it, so it
// keeps its own twins of the layer's helpers, which go through the layer's table of calls (that
// a test may have filled with faults) and snprintf.
#include "files/rescue.h"

#include "buffer/linebuf.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vela {

namespace {

constexpr int maxtries = 1000;
constexpr int ndirs = 3;

char dirs[ndirs][PATH_MAX]; // where a copy may go, in order; empty when not set
char where[PATH_MAX + 32];  // the copy's path

// A text built piece by piece in a fixed area, cut where it is full.
struct text {
    char* at;
    int size;
    int len;
    void add(const char* s) {
        for (; *s && len < size - 1; ++s) at[len++] = *s;
        at[len] = 0;
    }
    // A name as the terminal may safely be shown it: control characters as "?".
    void name(const byte* s) {
        for (; *s && len < size - 1; ++s) {
            bool c1 = s[0] == 0xC2 && s[1] >= 0x80 && s[1] <= 0x9F;
            at[len++] = *s < 32 || *s == 127 || c1 ? '?' : static_cast<char>(*s);
            if (c1) ++s;
        }
        at[len] = 0;
    }
    void number(long long n) {
        char digits[24];
        int k = 0;
        if (n < 0) {
            add("-");
            n = -n;
        }
        do digits[k++] = static_cast<char>('0' + n % 10);
        while ((n /= 10) > 0 && k < 23);
        while (k > 0 && len < size - 1) at[len++] = digits[--k];
        at[len] = 0;
    }
};

// The copy's bytes go out through a buffer of their own. flush is the twin of sysputall: the
// system's write, never the layer's table, since a crash may come in the middle of a call on it.
struct out {
    int fd;
    char buf[8192];
    int n;
    bool ok;
    void flush() {
        for (int done = 0; done < n && ok;) {
            ssize_t w = write(fd, buf + done, static_cast<std::size_t>(n - done));
            if (w > 0)
                done += static_cast<int>(w);
            else if (!(w < 0 && errno == EINTR))
                ok = false;
        }
        n = 0;
    }
    void put(byte c) {
        if (n == static_cast<int>(sizeof buf)) flush();
        buf[n++] = static_cast<char>(c);
    }
    void line(const byte* s, int len) {
        for (int i = 0; i < len; ++i) put(s[i]);
        if (syswritestyle() == linestyle::dos) put(CR);
        put(LF);
    }
};

out copy;

// Every line of the buffer, the edit line in place of the current line when it has changes.
void writeall() {
    bufview v = bufstate();
    int line = 1, start = v.bufbase;
    int end = v.buffree < bufareasize ? v.buffree : bufareasize;
    for (int p = v.bufbase; p < end; ++p) {
        if (v.area[p] != CR) continue;
        bool edited = lndirty && line == curline;
        if (edited)
            copy.line(lnbuf, lnlen);
        else
            copy.line(v.area + start, p - start);
        ++line;
        start = p + 1;
    }
    if (lndirty && curline > lastline) copy.line(lnbuf, lnlen);
    copy.flush();
}

// Opens a new file dir/vela.save, dir/vela.save.1, ... that did not exist before: the twin of
// syscreatnext, its names built without snprintf and opened by the system's own open.
int createnew(const char* dir) {
    for (int i = 0; i < maxtries; ++i) {
        text t{where, static_cast<int>(sizeof where), 0};
        t.add(dir);
        t.add("/vela.save");
        if (i > 0) {
            t.add(".");
            t.number(i);
        }
        int fd = open(where, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) return -1;
    }
    return -1;
}

bool writeto(const char* dir) {
    if (dir[0] == 0) return false;
    int fd = createnew(dir);
    if (fd < 0) return false;
    copy.fd = fd;
    copy.n = 0;
    copy.ok = true;
    writeall();
    bool ok = copy.ok && fsync(fd) == 0;
    if (close(fd) != 0 && errno != EINTR) ok = false;
    if (!ok) unlink(where);
    return ok;
}

void setdir(int i, const char* dir) {
    text t{dirs[i], PATH_MAX, 0};
    t.add(dir ? dir : "");
}

void tellread(text& t) {
    if (rdhandle == -1) return;
    t.add("vela: read file ");
    t.name(rdname);
    t.add(" read up to byte ");
    t.number(systell(rdhandle));
    long long size = syssize(rdhandle);
    if (size >= 0) {
        t.add(" of ");
        t.number(size);
    }
    t.add("\n");
}

void tellwrite(text& t) {
    if (wrthandle == -1 || wrtpending()[0] != NUL) return;
    t.add("vela: write file ");
    t.name(wrtname);
    t.add(" holds ");
    t.number(syslines(wrthandle));
    t.add(" lines\n");
}

// A write file that was to take the place of another stays under its own name.
void tellpart(text& t) {
    if (wrthandle == -1 || wrtpending()[0] == NUL) return;
    t.add("vela: the new ");
    t.name(wrtpending());
    t.add(" (");
    t.number(syslines(wrthandle));
    t.add(" lines) is kept as ");
    t.name(wrtpartname());
    t.add("; ");
    t.name(wrtpending());
    t.add(" itself is unchanged\n");
}

} // namespace

int rescueneeded() {
    return bufedited() || lndirty ? 1 : 0;
}

void rescueprepare() {
    char cwd[PATH_MAX];
    setdir(0, getcwd(cwd, sizeof cwd) ? cwd : ".");
    setdir(1, std::getenv("HOME"));
    const char* tmp = std::getenv("TMPDIR");
    setdir(2, tmp && *tmp ? tmp : "/tmp");
}

int rescue(char* said, int size) {
    syssettle();
    text t{said, size, 0};
    said[0] = 0;
    bool needed = rescueneeded() == 1;
    if (needed) {
        bool saved = false;
        for (int i = 0; i < ndirs && !saved; ++i) saved = writeto(dirs[i]);
        if (saved) {
            t.add("vela: unsaved text written to ");
            t.name(reinterpret_cast<const byte*>(where));
            t.add("\n");
        } else {
            t.add("vela: the unsaved text could not be written anywhere\n");
        }
        tellread(t);
        tellwrite(t);
        if (!saved) return tellpart(t), t.len; // the journal is all there is left
    }
    // The copy is whole (or nothing was unsaved): the journal is not needed any more.
    if (journalname()[0] != 0) unlink(journalname());
    tellpart(t);
    return t.len;
}

} // namespace vela
