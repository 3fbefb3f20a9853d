// The journal: its format, where it goes, when it is written and removed, and recovery from it.
//
// A journal is a text header and the text itself, each field on a line of its own; names and
// texts are written as their length, a colon and their bytes, so that any byte may stand in
// them. The last line is a checksum (FNV-1a, 64 bits) of everything before it, so a journal cut
// short or changed is refused whole:
//
//   vela journal 2
//   pid 1234 / host NAME / started NS / time SECONDS NS
//   style unix | dos
//   file LEN:NAME              the file the text is of (empty: none)
//   read LEN:PATH OFFSET SIZE MTIME-SEC MTIME-NSEC DEVICE INODE
//   write LEN:NAME LEN:PATH LEN:REPLACED LENGTH
//   cursor LINE COLUMN
//   edit LINE LEN:BYTES        the edit line's unstored change (line 0: none)
//   text LINES LEN:BYTES       every line of the text area, each ended by CR
//   sum HEX
//
// A journal of version 1 has no device and inode on its read line; it is read all the same, but
// its read file is not opened again. Only a journal that is a regular file of the user running
// the editor, writable by no one else, is read, told of or recovered: anything else in its place
// (another user's file, a symlink, a FIFO) is left alone, and said so. Recovery never opens a file
// to write from the journal's paths: by then they may name any file.
#include "files/journal.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/rescue.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"
#include "platform/fsname.h"
#include "status/status.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {

namespace {

constexpr long interval = 2000;     // ms between two journals at most
constexpr int keysbetween = 200;    // or this many keys
constexpr int maxnames = 10;        // NAME.vela-journal, then .1 to .9
constexpr int journalmax = 1 << 17; // bytes of a journal
constexpr int pathmax = PATH_MAX + 64;
constexpr int version = 2; // of the journals written; those of version 1 are read too
constexpr char leftalone[] = "journal of another user left alone";

bool on;
long long started;  // when the session began (ns), part of what makes a journal ours
char ours[pathmax]; // the session's journal, empty when none
char oursubject[PATH_MAX];
unsigned long lastserial; // the text as the last journal had it
int lastdirty;
byte lastedit[lnmax];
int lastlen;
bool current;      // the journal on disk has the text as it is
long lastwrite;    // ms of the last journal (or of the start)
int keys;          // top-level waits since then
bool failureshown; // "journal not written" said since the last success
bool adopted;      // ours is a recovered journal, not yet written by this session
int resumeline;    // after a recovery: the recovered line, until edit or insert mode is entered
int resumeindex;   // and the cursor's index in it that the journal recorded

char out[journalmax]; // a journal being written
int outlen;
bool outfull;

char in[journalmax]; // a journal being read
int inlen;

long nowms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

const char* str(const byte* b) {
    return reinterpret_cast<const char*>(b);
}

// --- writing the bytes ------------------------------------------------------------------------

void put(const void* p, std::size_t n) {
    if (outlen + static_cast<long>(n) > journalmax) {
        outfull = true;
        return;
    }
    std::memcpy(out + outlen, p, n);
    outlen += static_cast<int>(n);
}
void putstr(const char* s) {
    put(s, std::strlen(s));
}
void putnum(long long n) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", n);
    putstr(b);
}
void putbytes(const void* p, std::size_t n) {
    putnum(static_cast<long long>(n));
    putstr(":");
    put(p, n);
}
void putname(const char* s) {
    putbytes(s, std::strlen(s));
}

unsigned long long checksum(const char* p, int n) {
    unsigned long long h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

// The name as an absolute path (the names of a session are relative to its directory); empty
// when that does not fit.
void absolute(const char* name, char* dest, int size) {
    int n;
    if (name[0] == 0 || name[0] == '/') {
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s", name);
    } else {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/%s", cwd, name);
    }
    if (n < 0 || n >= size) dest[0] = 0;
}

char hostname[256];

void hostinit() {
    if (gethostname(hostname, sizeof hostname - 1) != 0) std::strcpy(hostname, "?");
    hostname[sizeof hostname - 1] = 0;
}

void putread() {
    putstr("read ");
    if (rdhandle == -1) {
        putstr("0: 0 0 0 0 0 0\n");
        return;
    }
    char abs[pathmax];
    absolute(str(rdname), abs, sizeof abs);
    putname(abs);
    struct stat st {};
    fstat(sysfd(rdhandle), &st);
    putstr(" ");
    putnum(systell(rdhandle));
    putstr(" ");
    putnum(st.st_size);
    putstr(" ");
    putnum(st.st_mtim.tv_sec);
    putstr(" ");
    putnum(st.st_mtim.tv_nsec);
    putstr(" ");
    putnum(static_cast<long long>(st.st_dev));
    putstr(" ");
    putnum(static_cast<long long>(st.st_ino));
    putstr("\n");
}

void putwrite() {
    putstr("write ");
    char name[pathmax] = "", writing[pathmax] = "", replaced[pathmax] = "";
    long long length = 0;
    if (wrthandle != -1) {
        absolute(str(wrtname), name, sizeof name);
        absolute(str(wrtwriting()), writing, sizeof writing);
        absolute(str(wrtpending()), replaced, sizeof replaced);
        length = systell(wrthandle);
    }
    putname(name);
    putstr(" ");
    putname(writing);
    putstr(" ");
    putname(replaced);
    putstr(" ");
    putnum(length);
    putstr("\n");
}

void puttext() {
    bufview v = bufstate();
    putstr("text ");
    putnum(lastline);
    putstr(" ");
    putbytes(v.area + v.bufbase, static_cast<std::size_t>(v.buffree - v.bufbase));
    putstr("\n");
}

// The whole journal of the editor as it is now, into out.
void build(const char* subject) {
    outlen = 0;
    outfull = false;
    putstr("vela journal ");
    putnum(version);
    putstr("\npid ");
    putnum(getpid());
    putstr("\nhost ");
    putstr(hostname);
    putstr("\nstarted ");
    putnum(started);
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    putstr("\ntime ");
    putnum(ts.tv_sec);
    putstr(" ");
    putnum(ts.tv_nsec);
    putstr(syswritestyle() == linestyle::dos ? "\nstyle dos\nfile " : "\nstyle unix\nfile ");
    putname(subject);
    putstr("\n");
    putread();
    putwrite();
    putstr("cursor ");
    putnum(curline);
    putstr(" ");
    putnum(lncur);
    putstr("\nedit ");
    putnum(lndirty ? curline : 0);
    putstr(" ");
    putbytes(lnbuf, lndirty ? static_cast<std::size_t>(lnlen) : 0);
    putstr("\n");
    puttext();
    char sum[40];
    std::snprintf(sum, sizeof sum, "sum %016llx\n", checksum(out, outlen));
    putstr(sum);
}

// --- where journals go ------------------------------------------------------------------------

// The file the text is of: the file last opened as the read file, else the write file; empty
// when there is neither.
void subjectnow(char* dest, int size) {
    const char* s = lastread[0] != NUL ? str(lastread) : wrtname[0] != NUL ? str(wrtname) : "";
    absolute(s, dest, size);
}

// Beside the file: DIR/.NAME.vela-journal.
bool besidepath(const char* subject, char* dest, int size) {
    if (subject[0] == 0) return false;
    const char* slash = std::strrchr(subject, '/');
    int dirlen = slash ? static_cast<int>(slash - subject) : 0;
    const char* base = slash ? slash + 1 : subject;
    int n = std::snprintf(dest, static_cast<std::size_t>(size), "%.*s/.%s.vela-journal", dirlen,
                          subject, base);
    return n > 0 && n < size && base[0] != 0;
}

// The state directory, made when missing and make is set (only its owner may enter it).
bool statedir(char* dest, int size, bool make) {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    int n;
    if (xdg && xdg[0] == '/')
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/vela", xdg);
    else if (home && home[0] != 0)
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/.local/state/vela", home);
    else
        return false;
    if (n <= 0 || n >= size) return false;
    if (!make) return true;
    for (char* p = dest + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = 0;
        mkdir(dest, 0700);
        *p = '/';
    }
    mkdir(dest, 0700);
    return true;
}

// In the state directory: the full path with each "/" as "%" (the directory for a session
// without a file, ended by "%").
bool statepath(const char* subject, char* dest, int size, bool make) {
    char dir[PATH_MAX];
    if (!statedir(dir, sizeof dir, make)) return false;
    char key[PATH_MAX + 2];
    int k;
    if (subject[0] != 0) {
        k = std::snprintf(key, sizeof key, "%s", subject);
    } else {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return false;
        k = std::snprintf(key, sizeof key, "%s/", cwd);
    }
    if (k < 0 || k >= static_cast<int>(sizeof key)) return false;
    for (char* p = key; *p; ++p)
        if (*p == '/') *p = '%';
    int n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/%s.vela-journal", dir, key);
    return n > 0 && n < size;
}

// The i-th name of a journal: base, base.1, base.2 ...; false when it does not fit.
bool numbered(const char* base, int i, char* dest, int size) {
    int n = i == 0 ? std::snprintf(dest, static_cast<std::size_t>(size), "%s", base)
                   : std::snprintf(dest, static_cast<std::size_t>(size), "%s.%d", base, i);
    return n >= 0 && n < size;
}

// --- reading a journal ------------------------------------------------------------------------

struct field {
    const char* at;
    long long len;
};

struct journal {
    int version;
    long long pid, started, time, timens;
    char host[256];
    bool dos;
    field file, read, write, writing, replaced, edit, text;
    long long readat, readsize, mtimesec, mtimensec, readdev, readino;
    long long length, line, col, editline, lines;
};
journal found;
char foundpath[pathmax];

// A cursor over the bytes read.
struct reader {
    const char* p;
    const char* end;
    bool ok = true;
    bool word(const char* w) {
        std::size_t n = std::strlen(w);
        if (!ok || end - p < static_cast<long>(n) || std::memcmp(p, w, n) != 0) return ok = false;
        p += n;
        return true;
    }
    long long number() {
        if (!ok) return 0;
        bool neg = p < end && *p == '-';
        if (neg) ++p;
        if (p == end || *p < '0' || *p > '9') return ok = false, 0;
        long long n = 0;
        while (p < end && *p >= '0' && *p <= '9' && n < (LLONG_MAX / 10 - 10))
            n = n * 10 + (*p++ - '0');
        return neg ? -n : n;
    }
    field bytes() {
        long long n = number();
        if (!word(":") || n < 0 || n > end - p) return ok = false, field{p, 0};
        field f{p, n};
        p += n;
        return f;
    }
    void rest(char* dest, int size) { // up to the end of the line
        int i = 0;
        while (ok && p < end && *p != '\n' && i < size - 1) dest[i++] = *p++;
        dest[i] = 0;
    }
};

// What a look at the place of a journal finds.
constexpr int jfound = 1;    // a journal, whole
constexpr int jnone = 0;     // nothing
constexpr int jdamaged = -1; // a file of the user that is no journal or is damaged
constexpr int jforeign = -2; // anything else: left alone

// Only a regular file of the user running the editor that no one else may write is taken for a
// journal; the check is made on the descriptor that is read, so a swap after it cannot fool it.
bool trusted(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens what stands at path for reading without following a symlink there. The descriptor of a
// trusted file, or -1 with jnone (nothing there) or jforeign in verdict.
int openjournal(const char* path, int* verdict) {
    struct stat st;
    *verdict = jnone;
    if (lstat(path, &st) != 0) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *verdict = errno == ENOENT ? jnone : jforeign;
        return -1;
    }
    if (trusted(fd)) return fd;
    close(fd);
    *verdict = jforeign;
    return -1;
}

// The whole file into in (nothing when it is larger than a journal can be).
void readall(int fd) {
    inlen = 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size >= journalmax) return;
    for (ssize_t n; (n = read(fd, in + inlen, journalmax - inlen)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        inlen += static_cast<int>(n);
    }
}

// The version on the first line of in: 1 or 2, 0 for anything else.
int versionof() {
    if (inlen < 15 || std::memcmp(in, "vela journal ", 13) != 0 || in[14] != '\n') return 0;
    return in[13] == '1' ? 1 : in[13] == '2' ? 2 : 0;
}

// The journal in in, checked whole, into j: jfound or jdamaged.
int parse(journal* j) {
    const char* sum = nullptr;
    for (int i = inlen - 2; i >= 0 && !sum; --i)
        if (in[i] == '\n' && inlen - i > 4 && std::memcmp(in + i + 1, "sum ", 4) == 0)
            sum = in + i + 1;
    j->version = versionof();
    if (!sum || j->version == 0) return jdamaged;
    char want[40];
    std::snprintf(want, sizeof want, "sum %016llx\n", checksum(in, static_cast<int>(sum - in)));
    if (in + inlen - sum != static_cast<long>(std::strlen(want)) ||
        std::memcmp(sum, want, std::strlen(want)) != 0)
        return jdamaged;
    reader r{in + 15, sum};
    r.word("pid ");
    j->pid = r.number();
    r.word("\nhost ");
    r.rest(j->host, sizeof j->host);
    r.word("\nstarted ");
    j->started = r.number();
    r.word("\ntime ");
    j->time = r.number();
    r.word(" ");
    j->timens = r.number();
    r.word("\nstyle ");
    j->dos = r.p < r.end && *r.p == 'd';
    if (!r.word(j->dos ? "dos" : "unix")) return jdamaged;
    r.word("\nfile ");
    j->file = r.bytes();
    r.word("\nread ");
    j->read = r.bytes();
    r.word(" ");
    j->readat = r.number();
    r.word(" ");
    j->readsize = r.number();
    r.word(" ");
    j->mtimesec = r.number();
    r.word(" ");
    j->mtimensec = r.number();
    j->readdev = j->readino = 0;
    if (j->version >= 2) {
        r.word(" ");
        j->readdev = r.number();
        r.word(" ");
        j->readino = r.number();
    }
    r.word("\nwrite ");
    j->write = r.bytes();
    r.word(" ");
    j->writing = r.bytes();
    r.word(" ");
    j->replaced = r.bytes();
    r.word(" ");
    j->length = r.number();
    r.word("\ncursor ");
    j->line = r.number();
    r.word(" ");
    j->col = r.number();
    r.word("\nedit ");
    j->editline = r.number();
    r.word(" ");
    j->edit = r.bytes();
    r.word("\ntext ");
    j->lines = r.number();
    r.word(" ");
    j->text = r.bytes();
    r.word("\n");
    if (!r.ok || r.p != sum || j->edit.len > lnmax || j->text.len > buftextsize + bufreserve)
        return jdamaged;
    long long crs = 0;
    for (long long i = 0; i < j->text.len; ++i) crs += j->text.at[i] == CR;
    if (crs != j->lines || (j->text.len > 0 && j->text.at[j->text.len - 1] != CR)) return jdamaged;
    return jfound;
}

// Reads the journal at path into in and, when it is whole and of this editor, into j: jfound,
// jnone, jdamaged or jforeign.
int readjournal(const char* path, journal* j) {
    int verdict;
    int fd = openjournal(path, &verdict);
    if (fd < 0) return verdict;
    readall(fd);
    close(fd);
    return parse(j);
}

// The program that a process runs, from its /proc link, into dest: its length, or -1 when it
// cannot be read. A program replaced on disk since it started is still the same program.
int programof(const char* link, char* dest, int size) {
    ssize_t n = readlink(link, dest, static_cast<std::size_t>(size) - 1);
    if (n <= 0) return -1;
    constexpr char gone[] = " (deleted)";
    constexpr ssize_t g = sizeof gone - 1;
    if (n > g && std::memcmp(dest + n - g, gone, g) == 0) n -= g;
    dest[n] = 0;
    return static_cast<int>(n);
}

// The editor that wrote the journal still runs, on this machine. A process of that number that
// runs another program, or whose program cannot be read (another user's, or one that has ended
// but is not yet reaped), is not it.
bool alive(const journal& j) {
    if (std::strcmp(j.host, hostname) != 0 || j.pid <= 0 || j.pid > INT_MAX) return false;
    if (kill(static_cast<pid_t>(j.pid), 0) != 0 && errno != EPERM) return false;
    if (j.pid == getpid()) return j.started == started;
    char self[PATH_MAX], other[PATH_MAX], link[64];
    std::snprintf(link, sizeof link, "/proc/%lld/exe", j.pid);
    int a = programof("/proc/self/exe", self, sizeof self);
    int b = programof(link, other, sizeof other);
    return a > 0 && a == b && std::memcmp(self, other, static_cast<std::size_t>(a)) == 0;
}

bool later(const journal& j, long long sec, long long ns) {
    return j.time > sec || (j.time == sec && j.timens > ns);
}

// The journal at path was written by this session: its first lines say so (the rest is not
// read, so that each journal write costs one read of a few hundred bytes).
bool mine(const char* path) {
    int verdict;
    int fd = openjournal(path, &verdict);
    if (fd < 0) return false;
    char head[512];
    ssize_t n;
    do n = read(fd, head, sizeof head - 1);
    while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return false;
    head[n] = 0;
    char want[400];
    std::snprintf(want, sizeof want, "vela journal %d\npid %d\nhost %s\nstarted %lld\n", version,
                  static_cast<int>(getpid()), hostname, started);
    return std::strncmp(head, want, std::strlen(want)) == 0;
}

// --- writing the file -------------------------------------------------------------------------

// Writes out to a temporary file beside path, synced, then renamed over path. The directory is
// synced too when the journal is new there, so that it survives a power cut; a later rename
// that a power cut loses leaves the journal before it, whole.
bool store(const char* path) {
    bool fresh = access(path, F_OK) != 0;
    char temp[pathmax + 32];
    std::snprintf(temp, sizeof temp, "%s.new.%d", path, static_cast<int>(getpid()));
    unlink(temp);
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (int done = 0; done < outlen && ok;) {
        ssize_t n = write(fd, out + done, static_cast<std::size_t>(outlen - done));
        if (n > 0)
            done += static_cast<int>(n);
        else if (!(n < 0 && errno == EINTR))
            ok = false;
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0 && errno != EINTR) ok = false;
    if (ok && std::rename(temp, path) != 0) ok = false;
    if (!ok) {
        unlink(temp);
        return false;
    }
    if (fresh) syssyncdir(reinterpret_cast<const byte*>(path));
    return true;
}

// Tries the names of base in turn, past the journals of other editors.
bool storeat(const char* base) {
    for (int i = 0; i < maxnames; ++i) {
        char path[pathmax];
        if (!numbered(base, i, path, sizeof path)) return false;
        struct stat st;
        bool taken = lstat(path, &st) == 0 && !mine(path);
        if (taken && !(adopted && std::strcmp(path, ours) == 0)) continue;
        if (!store(path)) return false;
        if (ours[0] != 0 && std::strcmp(path, ours) != 0 && (adopted || mine(ours))) unlink(ours);
        std::snprintf(ours, sizeof ours, "%s", path);
        adopted = false;
        return true;
    }
    return false;
}

void remember() {
    lastserial = bufserial();
    lastdirty = lndirty;
    lastlen = lnlen;
    std::memcpy(lastedit, lnbuf, static_cast<std::size_t>(lnlen));
}

bool changed() {
    return bufserial() != lastserial || lndirty != lastdirty ||
           (lndirty && (lnlen != lastlen ||
                        std::memcmp(lnbuf, lastedit, static_cast<std::size_t>(lnlen)) != 0));
}

// Removes the session's journal (only while it is still this session's own).
void forget() {
    if (ours[0] != 0 && (adopted || mine(ours))) {
        unlink(ours);
        syssyncdir(reinterpret_cast<const byte*>(ours));
    }
    adopted = false;
    ours[0] = 0;
    current = false;
}

// --- telling -----------------------------------------------------------------------------------

void when(long long t, char* dest, int size) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    std::strftime(dest, static_cast<std::size_t>(size), "%Y-%m-%d %H:%M", &tm);
}

// The candidates for the journals of a subject, in order: beside it, then in the state
// directory, each with its numbered names. Calls fn for each path; stops when it returns true.
template <typename F>
void candidates(const char* subject, F fn) {
    char base[2][pathmax];
    bool have[2] = {besidepath(subject, base[0], pathmax),
                    statepath(subject, base[1], pathmax, false)};
    for (int b = 0; b < 2; ++b) {
        if (!have[b]) continue;
        for (int i = 0; i < maxnames; ++i) {
            char path[pathmax];
            if (numbered(base[b], i, path, sizeof path) && fn(path)) return;
        }
    }
}

// What the journals of a file say: the process that still edits it, the newest journal left by
// one that has ended (its time and path), the first file of the user in their places that is no
// journal, and the first thing there that is left alone (another user's, a symlink ...).
struct survey {
    long long running = -1;
    long long newest = -1, newestns = 0;
    char newestpath[pathmax] = "";
    char damaged[pathmax] = "";
    char foreign[pathmax] = "";
};

void look(const char* file, survey* s) {
    char subject[PATH_MAX];
    absolute(file, subject, sizeof subject);
    candidates(subject, [&](const char* path) {
        journal j;
        int r = readjournal(path, &j);
        if (r == jdamaged && s->damaged[0] == 0)
            std::snprintf(s->damaged, sizeof s->damaged, "%s", path);
        if (r == jforeign && s->foreign[0] == 0)
            std::snprintf(s->foreign, sizeof s->foreign, "%s", path);
        if (r != jfound) return false;
        if (alive(j)) {
            s->running = j.pid;
        } else if (later(j, s->newest, s->newestns)) {
            s->newest = j.time;
            s->newestns = j.timens;
            std::snprintf(s->newestpath, sizeof s->newestpath, "%s", path);
        }
        return false;
    });
}

} // namespace

void journalon(int flag) {
    on = flag == 1;
    hostinit();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    started = ts.tv_sec * 1000000000LL + ts.tv_nsec;
    ours[0] = oursubject[0] = 0;
    adopted = false;
    resumeline = 0;
    current = false;
    failureshown = false;
    remember();
    lastwrite = nowms();
    keys = 0;
}

int journalwrite() {
    if (hostname[0] == 0) hostinit();
    char subject[PATH_MAX];
    subjectnow(subject, sizeof subject);
    build(subject);
    char base[pathmax];
    bool stored = !outfull && ((besidepath(subject, base, sizeof base) && storeat(base)) ||
                               (statepath(subject, base, sizeof base, true) && storeat(base)));
    lastwrite = nowms();
    keys = 0;
    if (!stored) {
        if (!failureshown) showmsg("journal not written");
        failureshown = true;
        return -1;
    }
    std::snprintf(oursubject, sizeof oursubject, "%s", subject);
    failureshown = false;
    current = true;
    remember();
    return 1;
}

void journalidle() {
    if (!on) return;
    if (rescueneeded() == 0) {
        if (ours[0] != 0) {
            kbdpace(0); // the screen first: the removal waits for the directory to be synced
            forget();
        }
        remember();
        return;
    }
    ++keys;
    if ((current && !changed()) || recorderstate().replaying) return;
    // Written only while the editor is idle: never while keys wait (a burst of keys, a replay),
    // at once when it is due, else when the time is up and no key has come first.
    long wait = interval - (nowms() - lastwrite);
    bool due = keys >= keysbetween || wait <= 0;
    if (kbdpace(due ? 0 : static_cast<int>(wait)) == 1) return;
    journalwrite();
}

void journaldone() {
    if (on) forget();
}

const char* journalname() {
    return ours;
}

void journalnotice(const char* file, char* said, int size) {
    said[0] = 0;
    if (!on) return;
    if (hostname[0] == 0) hostinit();
    survey s;
    look(file, &s);
    // Without a file, the session of this directory that has none.
    byte name[80];
    pcshowname(file, name, sizeof name);
    const char* what = file[0] ? str(name) : "a text without a file here";
    const char* arg = file[0] ? " " : "";
    if (s.running > 0) {
        std::snprintf(said, static_cast<std::size_t>(size), "%s is being edited by process %lld",
                      what, s.running);
    } else if (s.newest >= 0) {
        char t[40];
        when(s.newest, t, sizeof t);
        std::snprintf(said, static_cast<std::size_t>(size),
                      "journal from %s: vela --recover%s%s brings it back", t, arg,
                      file[0] ? str(name) : "");
    } else if (s.foreign[0] != 0) {
        std::snprintf(said, static_cast<std::size_t>(size), "%s", leftalone);
    }
}

int journalfind(const char* file, char* why, int size) {
    if (hostname[0] == 0) hostinit();
    survey s;
    look(file, &s);
    std::snprintf(foundpath, sizeof foundpath, "%s", s.newestpath);
    if (foundpath[0] != 0 && readjournal(foundpath, &found) == jfound) return 1;
    const char* what = file[0] ? file : "this directory";
    if (s.running > 0)
        std::snprintf(why, static_cast<std::size_t>(size), "%s is being edited by process %lld",
                      what, s.running);
    else if (s.foreign[0] != 0)
        std::snprintf(why, static_cast<std::size_t>(size), "%s: %s", leftalone, s.foreign);
    else if (s.damaged[0] != 0)
        std::snprintf(why, static_cast<std::size_t>(size),
                      "the journal %s is damaged or not a journal; it is left as it is", s.damaged);
    else
        std::snprintf(why, static_cast<std::size_t>(size), "no journal of %s", what);
    return -1;
}

namespace {

// A name from the journal: relative again when it lies under the working directory.
void copyfield(const field& f, byte* dest) {
    long long n = f.len < fnmax ? f.len : fnmax;
    std::memcpy(dest, f.at, static_cast<std::size_t>(n));
    dest[n] = NUL;
    char cwd[PATH_MAX];
    if (n == 0 || !getcwd(cwd, sizeof cwd)) return;
    std::size_t k = std::strlen(cwd);
    const char* name = str(dest);
    if (std::strncmp(name, cwd, k) == 0 && name[k] == '/' && name[k + 1] != 0)
        std::memmove(dest, dest + k + 1, static_cast<std::size_t>(n) - k);
}

// The name as the screen shows it.
const char* shown(const byte* name, byte* dest, int size) {
    pcshowname(str(name), dest, size);
    return str(dest);
}

// The file is the read file the journal recorded: the same device, inode, size and time.
bool recorded(const struct stat& st) {
    return S_ISREG(st.st_mode) && static_cast<long long>(st.st_dev) == found.readdev &&
           static_cast<long long>(st.st_ino) == found.readino && st.st_size == found.readsize &&
           st.st_mtim.tv_sec == found.mtimesec && st.st_mtim.tv_nsec == found.mtimensec;
}

// The read file again at its offset, when its name still reaches the very file it was; what to
// say of it (nullptr when there was none). Nothing else of that name is opened, and a journal of
// version 1, which does not know the file's device and inode, never opens its read file again.
const char* reopenread() {
    if (found.read.len == 0) return nullptr;
    if (found.version < 2) return "read file not opened again: the journal is of an older vela";
    byte name[fnsize];
    copyfield(found.read, name);
    struct stat st;
    int h = stat(str(name), &st) == 0 && recorded(st) ? sysopen(name, "r") : -1;
    if (h == -1 || fstat(sysfd(h), &st) != 0 || !recorded(st) || sysseek(h, found.readat) != 1) {
        if (h != -1) sysclose(h);
        return "read file changed since: not opened again";
    }
    copyfn(name, rdname);
    copyfn(name, lastread);
    rdhandle = static_cast<std::int16_t>(h);
    showrdname(rdname);
    return "read file opened again where it was";
}

// Which write file was open and where the lines written to it are, so that the user chooses one:
// a write file is never opened again from the journal's paths. A file that was to take the place
// of another at the close still stands beside it, and the other was not replaced.
void saywrite() {
    if (found.write.len == 0) return;
    static byte name[fnsize], writing[fnsize], replaced[fnsize], a[fnsize], b[fnsize];
    static char msg[2 * fnsize + 80];
    copyfield(found.write, name);
    copyfield(found.writing, writing);
    copyfield(found.replaced, replaced);
    std::snprintf(msg, sizeof msg, "write file was %s: name it again", shown(name, a, fnsize));
    cmdsay(msg);
    if (found.replaced.len > 0)
        std::snprintf(msg, sizeof msg, "%s holds the %lld bytes written; %s not replaced",
                      shown(writing, a, fnsize), found.length, shown(replaced, b, fnsize));
    else if (found.length > 0)
        std::snprintf(msg, sizeof msg, "%s holds the %lld bytes written", shown(name, a, fnsize),
                      found.length);
    else
        return;
    cmdsay(msg);
}

void puttextback() {
    bufinit();
    const char* p = found.text.at;
    const char* end = p + found.text.len;
    while (p < end) {
        const char* cr =
            static_cast<const char*>(std::memchr(p, CR, static_cast<std::size_t>(end - p)));
        int len = static_cast<int>(cr - p);
        bufinsertforced(reinterpret_cast<const byte*>(p), len < lnmax ? len : lnmax);
        bufdn();
        p = cr + 1;
    }
    bufseek(1);
    if (bufchanged() == 0 && lastline > 0) {
        byte first[lnmax];
        int len = bufcopyline(first, lnmax);
        bufreplace(first, len < lnmax ? len : lnmax);
    }
    bufkeepedited(1);
}

} // namespace

void journalrecover() {
    puttextback();
    syssetstyle(found.dos ? linestyle::dos : linestyle::unix);
    if (found.file.len > 0) copyfield(found.file, lastread);
    const char* rd = reopenread();
    if (found.editline > 0 && found.editline <= lastline + 1) {
        bufseek(static_cast<int>(found.editline));
        lnload();
        lnset(reinterpret_cast<const byte*>(found.edit.at), static_cast<int>(found.edit.len));
        lnsetdirty(1);
        mapcols(0, lnlen);
    } else {
        bufseek(static_cast<int>(found.line));
        lnload();
    }
    lnsetcur(found.col < lnlen ? (found.col > 0 ? static_cast<int>(found.col) : 0) : lnlen);
    resumeline = curline;
    resumeindex = lncur;
    std::snprintf(ours, sizeof ours, "%s", foundpath);
    adopted = true;
    current = false;
    char t[40], msg[120];
    when(found.time, t, sizeof t);
    std::snprintf(msg, sizeof msg, "recovered %lld lines from the journal of %s", found.lines, t);
    cmdsay(msg);
    if (rd) cmdsay(rd);
    saywrite();
}

void journalresume() {
    if (resumeline == 0) return;
    bool untouched = curline == resumeline && lncur == 0;
    int index = resumeindex;
    resumeline = 0;
    if (!untouched) return;
    lnsetcur(index < lnlen ? index : lnlen);
    scrgoto(lncolumn(), scrrow());
}

} // namespace vela
