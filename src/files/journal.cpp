// The journal: its format, where it goes, when it is written and removed, and recovery from it.
//
// A journal is a log of records. The first, the header, holds everything the editor holds, each
// field on a line of its own; names and texts are written as their length, a colon and their
// bytes, so that any byte may stand in them. Each record ends in a checksum (FNV-1a, 64 bits) of
// everything in it before the checksum:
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
// A header cut short or changed is refused whole. A record cut short or damaged (a write cut by
// a crash) ends the log: the journal is what the header and the records before it tell. Journals
// of versions 1 and 2 are a header alone without the charset line (version 1 also without the
// device and inode of its read file, which it therefore never opens again); they are read all the
// same, and their text's character set is decided from its bytes, as a read decides it.
//
// Only a journal that is a regular file of the user running the editor, writable by no one else,
// is read, told of or recovered: anything else in its place (another user's file, a symlink, a
// FIFO) is left alone, and said so. Recovery never opens a file to write from the journal's
// paths: by then they may name any file.
#include "files/journal.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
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

#include <algorithm>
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

constexpr long idlewait = 2000;     // ms without a key after which a change is written
constexpr long typingmost = 10000;  // ms that a change waits at most while keys keep coming
constexpr int keysbetween = 200;    // keys that a change waits at most
constexpr int maxnames = 10;        // NAME.vela-journal, then .1 to .9
constexpr int journalmax = 1 << 17; // bytes written at once: a header, or one record
constexpr int readmax = 1 << 18;    // bytes of a journal: a header and a log no longer than a text
constexpr int textmax = buftextsize + bufreserve; // bytes of a text
constexpr int pathmax = PATH_MAX + 64;
constexpr int version = 3;   // of the journals written; those of versions 1 and 2 are read too
constexpr int headroom = 64; // bytes in out before a record's body, for its first line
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
bool pending;      // the text differs from the journal, since the wait at pendingsince
long pendingsince; // ms
int keys;          // top-level waits since then
bool failureshown; // "journal not written" said since the last success
bool adopted;      // ours is a recovered journal, not yet written by this session
int resumeline;    // after a recovery: the recovered line, until edit or insert mode is entered
int resumeindex;   // and the cursor's index in it that the journal recorded

// The journal file as this session last wrote it, kept open for the records that follow: its
// size, how much of it is records after the header, the number of the last record, and the text
// it holds.
int jfd = -1;
struct stat written; // the file as it stood after that write
long long jsize;
long long logbytes;
long long records;
byte snap[textmax];
int snaplen;

char out[journalmax]; // a header, or a record from recat on, being written
int outlen;
int recat;
bool outfull;

char in[readmax]; // a journal being read
int inlen;
char rebuilt[textmax]; // its text, as its records leave it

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

unsigned long long checksum(const char* p, long n) {
    unsigned long long h = 1469598103934665603ull;
    for (long i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

// The checksum line of a record: "sum HEX" of the n bytes at p.
void sumline(const char* p, long n, char* dest, int size) {
    std::snprintf(dest, static_cast<std::size_t>(size), "sum %016llx\n", checksum(p, n));
}

// Ends the record that starts at out + from with its checksum line.
void seal(int from) {
    char sum[40];
    sumline(out + from, outlen - from, sum, sizeof sum);
    putstr(sum);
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

// --- the fields -------------------------------------------------------------------------------

void puttime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    putstr("time ");
    putnum(ts.tv_sec);
    putstr(" ");
    putnum(ts.tv_nsec);
    putstr("\n");
}

void putstyle() {
    putstr(syswritestyle() == linestyle::dos ? "style dos\n" : "style unix\n");
}

void putcharset() {
    putstr(textcharset() == charset::utf8 ? "charset utf8\n" : "charset cp437\n");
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

void putcursor() {
    putstr("cursor ");
    putnum(curline);
    putstr(" ");
    putnum(lncur);
    putstr("\n");
}

void putedit() {
    putstr("edit ");
    putnum(lndirty ? curline : 0);
    putstr(" ");
    putbytes(lnbuf, lndirty ? static_cast<std::size_t>(lnlen) : 0);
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

// The fields that a record holds only when they changed: as the journal on disk has them, and
// where the journal being built has them (length -1: left out).
enum keptfield { kstyle, kcharset, kread, kwrite, nkept };
constexpr int keptmax = 3 * pathmax + 128;
void (*const keptput[nkept])() = {putstyle, putcharset, putread, putwrite};
struct kept {
    int len = -1;
    char at[keptmax];
};
kept ondisk[nkept];
int builtat[nkept];
int builtlen[nkept];

// Puts the field in; in a record (always false) only when the journal does not have it so.
void putkept(int k, bool always) {
    int at = outlen;
    keptput[k]();
    builtat[k] = at;
    builtlen[k] = outlen - at;
    if (!always && !outfull && builtlen[k] == ondisk[k].len &&
        std::memcmp(out + at, ondisk[k].at, static_cast<std::size_t>(builtlen[k])) == 0) {
        outlen = at;
        builtlen[k] = -1;
    }
}

// The fields just written are the journal's now.
void keepfields() {
    for (int k = 0; k < nkept; ++k) {
        if (builtlen[k] < 0) continue;
        bool fits = builtlen[k] <= keptmax;
        ondisk[k].len = fits ? builtlen[k] : -1;
        if (fits)
            std::memcpy(ondisk[k].at, out + builtat[k], static_cast<std::size_t>(builtlen[k]));
    }
}

// --- the header -------------------------------------------------------------------------------

// The whole journal of the editor as it is now, into out.
void build(const char* subject) {
    outlen = recat = 0;
    outfull = false;
    putstr("vela journal ");
    putnum(version);
    putstr("\npid ");
    putnum(getpid());
    putstr("\nhost ");
    putstr(hostname);
    putstr("\nstarted ");
    putnum(started);
    putstr("\n");
    puttime();
    putkept(kstyle, true);
    putkept(kcharset, true);
    putstr("file ");
    putname(subject);
    putstr("\n");
    putkept(kread, true);
    putkept(kwrite, true);
    putcursor();
    putedit();
    puttext();
    seal(0);
}

// --- a record of the changes ------------------------------------------------------------------

// A line starts at byte i of the text t: its start, or just after a CR.
bool linestart(const byte* t, int i) {
    return i == 0 || t[i - 1] == CR;
}

// How many bytes a and b share at their start, at most n.
int sharedhead(const byte* a, const byte* b, int n) {
    int i = 0;
    while (i + 64 <= n && std::memcmp(a + i, b + i, 64) == 0) i += 64;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// How many bytes the a bytes at a and the b bytes at b share at their end, at most n.
int sharedtail(const byte* a, int alen, const byte* b, int blen, int n) {
    int i = 0;
    while (i + 64 <= n && std::memcmp(a + alen - i - 64, b + blen - i - 64, 64) == 0) i += 64;
    while (i < n && a[alen - 1 - i] == b[blen - 1 - i]) ++i;
    return i;
}

// What changed from the text was to the text is, both of whole lines: the whole lines at `at`,
// `old` bytes of was, that are `now` bytes of is. Nothing changed when both are 0.
struct delta {
    int at, old, now;
};
delta textdelta(const byte* was, int waslen, const byte* is, int islen) {
    int head = sharedhead(was, is, std::min(waslen, islen));
    while (!linestart(is, head)) --head;
    int tail = sharedtail(was, waslen, is, islen, std::min(waslen, islen) - head);
    if (!linestart(is, islen - tail) || !linestart(was, waslen - tail)) {
        // From the first line that starts inside the shared end, which both have whole.
        const void* cr = std::memchr(is + islen - tail, CR, static_cast<std::size_t>(tail));
        tail = cr ? islen - static_cast<int>(static_cast<const byte*>(cr) - is) - 1 : 0;
    }
    return delta{head, waslen - head - tail, islen - head - tail};
}

// The change of the text since the journal was written, if any.
void putchange() {
    bufview v = bufstate();
    const byte* text = v.area + v.bufbase;
    delta d = textdelta(snap, snaplen, text, v.buffree - v.bufbase);
    if (d.old == 0 && d.now == 0) return;
    putstr("change ");
    putnum(d.at);
    putstr(" ");
    putnum(d.old);
    putstr(" ");
    putnum(lastline);
    putstr(" ");
    putbytes(text + d.at, static_cast<std::size_t>(d.now));
    putstr("\n");
}

// The record of what changed since the journal was written, into out from recat on.
void buildrecord() {
    outlen = headroom;
    outfull = false;
    puttime();
    for (int k = 0; k < nkept; ++k) putkept(k, false);
    putcursor();
    putedit();
    putchange();
    char first[headroom];
    int n = std::snprintf(first, sizeof first, "log %lld %d\n", records + 1, outlen - headroom);
    recat = headroom - n;
    std::memcpy(out + recat, first, static_cast<std::size_t>(n));
    seal(recat);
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
    bool hasset; // the character set is recorded (journals of older versions do not have it)
    charset set;
    field file, read, write, writing, replaced, edit, text;
    long long readat, readsize, mtimesec, mtimensec, readdev, readino;
    long long length, line, col, editline, lines;
    long long records; // log records read after the header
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
    // The word when it comes next (nothing is taken when it does not).
    bool maybe(const char* w) {
        std::size_t n = std::strlen(w);
        if (!ok || end - p < static_cast<long>(n) || std::memcmp(p, w, n) != 0) return false;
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
    // The checksum line of the bytes from start up to here.
    bool sealed(const char* start) {
        char want[40];
        sumline(start, p - start, want, sizeof want);
        return word(want);
    }
};

// The fields, each read after its name up to the end of its line.
void readtime(reader& r, journal* j) {
    j->time = r.number();
    r.word(" ");
    j->timens = r.number();
    r.word("\n");
}
void readstyle(reader& r, journal* j) {
    j->dos = r.maybe("dos");
    if (!j->dos) r.word("unix");
    r.word("\n");
}
void readcharset(reader& r, journal* j) {
    j->hasset = true;
    j->set = r.maybe("utf8") ? charset::utf8 : charset::cp437;
    if (j->set == charset::cp437) r.word("cp437");
    r.word("\n");
}
void readread(reader& r, journal* j) {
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
    r.word("\n");
}
void readwrite(reader& r, journal* j) {
    j->write = r.bytes();
    r.word(" ");
    j->writing = r.bytes();
    r.word(" ");
    j->replaced = r.bytes();
    r.word(" ");
    j->length = r.number();
    r.word("\n");
}
void readcursor(reader& r, journal* j) {
    j->line = r.number();
    r.word(" ");
    j->col = r.number();
    r.word("\n");
}
void readedit(reader& r, journal* j) {
    j->editline = r.number();
    r.word(" ");
    j->edit = r.bytes();
    r.word("\n");
    if (j->edit.len > lnmax) r.ok = false;
}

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
    if (fstat(fd, &st) != 0 || st.st_size >= readmax) return;
    for (ssize_t n; (n = read(fd, in + inlen, readmax - inlen)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        inlen += static_cast<int>(n);
    }
}

// The version on the first line of in: 1 to 3, 0 for anything else.
int versionof() {
    if (inlen < 15 || std::memcmp(in, "vela journal ", 13) != 0 || in[14] != '\n') return 0;
    return in[13] >= '1' && in[13] <= '0' + version ? in[13] - '0' : 0;
}

long long crsin(const char* p, long long n) {
    long long crs = 0;
    for (long long i = 0; i < n; ++i) crs += p[i] == CR;
    return crs;
}

// The header of the journal in in, checked whole, into j, its text copied to rebuilt: where the
// header ends, or nullptr when it is damaged.
const char* parsehead(journal* j) {
    j->version = versionof();
    j->hasset = false;
    j->records = 0;
    if (j->version == 0) return nullptr;
    reader r{in + 15, in + inlen};
    r.word("pid ");
    j->pid = r.number();
    r.word("\nhost ");
    r.rest(j->host, sizeof j->host);
    r.word("\nstarted ");
    j->started = r.number();
    r.word("\ntime ");
    readtime(r, j);
    r.word("style ");
    readstyle(r, j);
    if (r.maybe("charset ")) readcharset(r, j);
    r.word("file ");
    j->file = r.bytes();
    r.word("\nread ");
    readread(r, j);
    r.word("write ");
    readwrite(r, j);
    r.word("cursor ");
    readcursor(r, j);
    r.word("edit ");
    readedit(r, j);
    r.word("text ");
    j->lines = r.number();
    r.word(" ");
    j->text = r.bytes();
    r.word("\n");
    if (!r.ok || !r.sealed(in) || j->text.len > textmax) return nullptr;
    if (crsin(j->text.at, j->text.len) != j->lines ||
        (j->text.len > 0 && j->text.at[j->text.len - 1] != CR))
        return nullptr;
    std::memcpy(rebuilt, j->text.at, static_cast<std::size_t>(j->text.len));
    j->text.at = rebuilt;
    return r.p;
}

// A change of the text as a record has it: the whole lines of old bytes at `at` are now the
// bytes, and the text then has `lines` lines.
struct change {
    long long at, old, lines;
    field bytes;
};

void readchange(reader& r, change* c) {
    c->at = r.number();
    r.word(" ");
    c->old = r.number();
    r.word(" ");
    c->lines = r.number();
    r.word(" ");
    c->bytes = r.bytes();
    r.word("\n");
}

// Makes the change in j's text (rebuilt) when it fits it: whole lines of the text replaced by
// whole lines, to the line count the record gives.
bool makechange(const change& c, journal* j) {
    long long len = j->text.len, now = c.bytes.len;
    if (c.at < 0 || c.old < 0 || c.at > len - c.old || len - c.old + now > textmax) return false;
    const byte* t = reinterpret_cast<const byte*>(rebuilt);
    if (!linestart(t, static_cast<int>(c.at)) || !linestart(t, static_cast<int>(c.at + c.old)) ||
        (now > 0 && c.bytes.at[now - 1] != CR))
        return false;
    long long lines = j->lines - crsin(rebuilt + c.at, c.old) + crsin(c.bytes.at, now);
    if (lines != c.lines) return false;
    std::memmove(rebuilt + c.at + now, rebuilt + c.at + c.old,
                 static_cast<std::size_t>(len - c.at - c.old));
    std::memcpy(rebuilt + c.at, c.bytes.at, static_cast<std::size_t>(now));
    j->text.len = len - c.old + now;
    j->lines = lines;
    return true;
}

// The record at p, when it is whole and the next of the log, applied to j: where it ends, or
// nullptr (and j as it was) when it is cut short or damaged.
const char* parserecord(const char* p, journal* j) {
    reader r{p, in + inlen};
    r.word("log ");
    long long number = r.number();
    r.word(" ");
    long long len = r.number();
    r.word("\n");
    if (!r.ok || number != j->records + 1 || len < 0 || len > r.end - r.p) return nullptr;
    reader body{r.p, r.p + len};
    r.p += len;
    if (!r.sealed(p)) return nullptr;
    journal next = *j;
    body.word("time ");
    readtime(body, &next);
    if (body.maybe("style ")) readstyle(body, &next);
    if (body.maybe("charset ")) readcharset(body, &next);
    if (body.maybe("read ")) readread(body, &next);
    if (body.maybe("write ")) readwrite(body, &next);
    body.word("cursor ");
    readcursor(body, &next);
    body.word("edit ");
    readedit(body, &next);
    change c{};
    bool changed = body.maybe("change ");
    if (changed) readchange(body, &c);
    if (!body.ok || body.p != body.end || (changed && !makechange(c, &next))) return nullptr;
    next.records = number;
    *j = next;
    return r.p;
}

// The journal in in into j: jfound when its header is whole (the log then read up to its first
// record that is not), else jdamaged. A journal of an older version is its header alone.
int parse(journal* j) {
    const char* p = parsehead(j);
    if (!p) return jdamaged;
    if (j->version < 3) return p == in + inlen ? jfound : jdamaged;
    while (p && p < in + inlen) p = parserecord(p, j);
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

// Writes the n bytes at p to fd from offset at on.
bool writeat(int fd, const char* p, int n, long long at) {
    for (int done = 0; done < n;) {
        ssize_t k = pwrite(fd, p + done, static_cast<std::size_t>(n - done), at + done);
        if (k > 0)
            done += static_cast<int>(k);
        else if (!(k < 0 && errno == EINTR))
            return false;
    }
    return true;
}

// The journal file is no longer kept open: the next write writes it whole.
void letgo() {
    if (jfd >= 0) close(jfd);
    jfd = -1;
}

// Writes out to a temporary file beside path, synced, then renamed over path; the file stays open
// for the records that follow. The directory is synced too when the journal is new there, so that
// it survives a power cut; a later rename that a power cut loses leaves the journal before it,
// whole.
bool store(const char* path) {
    bool fresh = access(path, F_OK) != 0;
    char temp[pathmax + 32];
    std::snprintf(temp, sizeof temp, "%s.new.%d", path, static_cast<int>(getpid()));
    unlink(temp);
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (!writeat(fd, out, outlen, 0) || fsync(fd) != 0 || fstat(fd, &written) != 0 ||
        std::rename(temp, path) != 0) {
        close(fd);
        unlink(temp);
        return false;
    }
    if (fresh) syssyncdir(reinterpret_cast<const byte*>(path));
    letgo();
    jfd = fd;
    jsize = outlen;
    logbytes = records = 0;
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

// The journal file is as the session left it after its last write: no one else has written it or
// put another file in its place since.
bool untouched(const struct stat& st) {
    return st.st_dev == written.st_dev && st.st_ino == written.st_ino &&
           st.st_size == written.st_size && st.st_mtim.tv_sec == written.st_mtim.tv_sec &&
           st.st_mtim.tv_nsec == written.st_mtim.tv_nsec;
}

// A record may go at the end of the journal: the session wrote it for the same file and keeps it
// open, and its name still reaches that very file, as the session left it and still its own.
bool appendable(const char* subject) {
    struct stat st;
    return jfd >= 0 && !adopted && std::strcmp(subject, oursubject) == 0 && lstat(ours, &st) == 0 &&
           untouched(st) && mine(ours);
}

// Appends the record in out to the journal and syncs it. What a failed write left at the end is
// cut off again (and were that to fail too, recovery ignores a record cut short); the file is
// then let go, so that the next write writes it whole.
bool append() {
    int n = outlen - recat;
    if (writeat(jfd, out + recat, n, jsize) && fdatasync(jfd) == 0 && fstat(jfd, &written) == 0) {
        jsize += n;
        logbytes += n;
        ++records;
        return true;
    }
    if (ftruncate(jfd, jsize) != 0) {
        // left as it is: recovery ignores a record cut short
    }
    letgo();
    return false;
}

// Writes the journal: a record of the changes at its end while the log stays no longer than the
// text, else (or when that fails) the whole journal anew, beside the file or in the state
// directory.
bool storejournal(const char* subject) {
    if (appendable(subject)) {
        buildrecord();
        bufview v = bufstate();
        if (!outfull && logbytes + outlen - recat <= v.buffree - v.bufbase && append()) return true;
    }
    build(subject);
    char base[pathmax];
    return !outfull && ((besidepath(subject, base, sizeof base) && storeat(base)) ||
                        (statepath(subject, base, sizeof base, true) && storeat(base)));
}

// The journal on disk now holds the text as it is.
void keepsnapshot() {
    bufview v = bufstate();
    snaplen = v.buffree - v.bufbase;
    std::memcpy(snap, v.area + v.bufbase, static_cast<std::size_t>(snaplen));
    keepfields();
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
    letgo();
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
    letgo();
    ours[0] = oursubject[0] = 0;
    adopted = false;
    resumeline = 0;
    current = false;
    failureshown = false;
    pending = false;
    keys = 0;
    snaplen = 0;
    for (kept& k : ondisk) k.len = -1;
    remember();
}

int journalwrite() {
    if (hostname[0] == 0) hostinit();
    char subject[PATH_MAX];
    subjectnow(subject, sizeof subject);
    bool stored = storejournal(subject);
    keys = 0;
    if (!stored) {
        if (!failureshown) showmsg("journal not written");
        failureshown = true;
        pending = true; // tried again as a change just made would be
        pendingsince = nowms();
        return -1;
    }
    std::snprintf(oursubject, sizeof oursubject, "%s", subject);
    failureshown = false;
    current = true;
    pending = false;
    keepsnapshot();
    remember();
    return 1;
}

long journaldue(int waits, long ms) {
    if (waits >= keysbetween || ms >= typingmost) return 0;
    return std::min(idlewait, typingmost - ms);
}

// Written only at a top-level wait while no key is waiting (never in a burst of keys or a
// replay), once the text differs from the journal: at once when 200 keys have come or 10 s have
// passed since the first wait that saw it differ, else when no key comes for 2 s (or until those
// 10 s are up, if sooner). So at most the last 2 s before an idle wait, or the last 200 keys or
// 10 s of typing, are not in the journal.
void journalidle() {
    if (!on) return;
    if (rescueneeded() == 0) {
        if (ours[0] != 0) {
            kbdpace(0); // the screen first: the removal waits for the directory to be synced
            forget();
        }
        remember();
        pending = false;
        return;
    }
    if (current && !changed()) return;
    long now = nowms();
    if (!pending) {
        pending = true;
        pendingsince = now;
        keys = 0;
    }
    ++keys;
    if (recorderstate().replaying) return;
    if (kbdpace(static_cast<int>(journaldue(keys, now - pendingsince))) == 1) return;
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

// The text's character set as the journal has it. A journal of an older vela does not record
// it: it is decided from the text's bytes as a read decides it, the locale's for a text of ASCII
// alone.
charset recordedset() {
    if (found.hasset) return found.set;
    switch (detectcharset(reinterpret_cast<const byte*>(found.text.at),
                          static_cast<int>(found.text.len))) {
    case detected::utf8: return charset::utf8;
    case detected::cp437: return charset::cp437;
    case detected::ascii: break;
    }
    return localeutf8() ? charset::utf8 : charset::cp437;
}

} // namespace

void journalrecover() {
    settextcharset(recordedset());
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
    letgo();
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
