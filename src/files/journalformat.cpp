// The journal's fields, written and read from one table.
#include "files/journalformat.h"

#include "lineedit/editline.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace vela {

namespace {

// --- the table of fields ------------------------------------------------------------------------

// A value of a field: a number, a word for 0 or 1, bytes with their length, or the bytes up to
// the end of the line (at most linemost of them); none after a field's last value.
enum class kind { none, number, word, bytes, line };
constexpr long long linemost = 255;

struct slot {
    kind k;
    long long jstate::*n; // number, word
    jbytes jstate::*b;    // bytes, line
    const char* words[2]; // word: the words of 0 and 1
    int since;            // the first version that holds it
};

constexpr slot num(long long jstate::*n, int since = 1) {
    return slot{kind::number, n, nullptr, {nullptr, nullptr}, since};
}
constexpr slot word(long long jstate::*n, const char* zero, const char* one) {
    return slot{kind::word, n, nullptr, {zero, one}, 1};
}
constexpr slot bytes(jbytes jstate::*b) {
    return slot{kind::bytes, nullptr, b, {nullptr, nullptr}, 1};
}
constexpr slot line(jbytes jstate::*b) {
    return slot{kind::line, nullptr, b, {nullptr, nullptr}, 1};
}

// Where a field stands.
enum : unsigned {
    head = 1,         // in the header
    headmaybe = 2,    // in the header when it is there (older versions do not have it)
    record = 4,       // in every record
    recordkept = 8,   // in a record when it changed since the journal was written
    recordmaybe = 16, // in a record when the state has it (seen)
    owner = 32,       // one of the first lines, which tell whose journal it is
};

constexpr int maxslots = 7;

struct field {
    const char* name;
    unsigned where;
    slot slots[maxslots];
    bool jstate::*seen = nullptr; // set when the field is read; for recordmaybe, whether it is
                                  // written
    bool (*valid)(const jstate& s) = nullptr; // what the values read must hold
};

// The edit line's change is no longer than the edit line.
bool editfits(const jstate& s) {
    return s.edit.len <= lnmax;
}

long long crsin(const char* p, long long n) {
    long long crs = 0;
    for (long long i = 0; i < n; ++i) crs += p[i] == CR;
    return crs;
}

// The text is whole lines, as many as it says, and fits the text area.
bool textwhole(const jstate& s) {
    return s.text.len <= textmax && crsin(s.text.at, s.text.len) == s.lines &&
           (s.text.len == 0 || s.text.at[s.text.len - 1] == CR);
}

const field fields[] = {
    {"pid", head | owner, {num(&jstate::pid)}},
    {"host", head | owner, {line(&jstate::host)}},
    {"started", head | owner, {num(&jstate::started)}},
    {"time", head | record, {num(&jstate::time), num(&jstate::timens)}},
    {"style", head | recordkept, {word(&jstate::dos, "unix", "dos")}},
    {"charset", headmaybe | recordkept, {word(&jstate::utf8, "cp437", "utf8")}, &jstate::hasset},
    {"file", head, {bytes(&jstate::file)}},
    {"read",
     head | recordkept,
     {bytes(&jstate::read), num(&jstate::readat), num(&jstate::readsize), num(&jstate::mtimesec),
      num(&jstate::mtimensec), num(&jstate::readdev, 2), num(&jstate::readino, 2)}},
    {"write",
     head | recordkept,
     {bytes(&jstate::write), bytes(&jstate::writing), bytes(&jstate::replaced),
      num(&jstate::length)}},
    {"cursor", head | record, {num(&jstate::line), num(&jstate::col)}},
    {"edit", head | record, {num(&jstate::editline), bytes(&jstate::edit)}, nullptr, editfits},
    {"text", head, {num(&jstate::lines), bytes(&jstate::text)}, nullptr, textwhole},
    {"change",
     recordmaybe,
     {num(&jstate::chat), num(&jstate::chold), num(&jstate::chlines), bytes(&jstate::chbytes)},
     &jstate::haschange},
};
constexpr int nfields = sizeof fields / sizeof fields[0];

unsigned long long checksum(const char* p, long n) {
    unsigned long long h = 1469598103934665603ull;
    for (long i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

// The checksum line of a record: "sum HEX" of the n bytes at p.
void sumline(const char* p, long n, char* dest, int size) {
    std::snprintf(dest, static_cast<std::size_t>(size), "sum %016llx\n", checksum(p, n));
}

// --- writing ------------------------------------------------------------------------------------

// Bytes being written into an area, cut where it is full.
struct sink {
    char* at;
    int size;
    int len = 0;
    bool full = false;
    void put(const void* p, std::size_t n) {
        if (len + static_cast<long>(n) > size) {
            full = true;
            return;
        }
        std::memcpy(at + len, p, n);
        len += static_cast<int>(n);
    }
    void str(const char* s) { put(s, std::strlen(s)); }
    void num(long long n) {
        char b[32];
        std::snprintf(b, sizeof b, "%lld", n);
        str(b);
    }
};

void putslot(sink& o, const slot& v, const jstate& s) {
    switch (v.k) {
    case kind::number: o.num(s.*v.n); break;
    case kind::word: o.str(v.words[s.*v.n == 0 ? 0 : 1]); break;
    case kind::bytes:
        o.num((s.*v.b).len);
        o.str(":");
        o.put((s.*v.b).at, static_cast<std::size_t>((s.*v.b).len));
        break;
    case kind::line: o.put((s.*v.b).at, static_cast<std::size_t>((s.*v.b).len)); break;
    case kind::none: break;
    }
}

// The field's line: its name, and its values each after a blank.
void putfield(sink& o, const field& f, const jstate& s) {
    o.str(f.name);
    for (const slot& v : f.slots) {
        if (v.k == kind::none) break;
        o.str(" ");
        putslot(o, v, s);
    }
    o.str("\n");
}

void putversion(sink& o) {
    o.str("vela journal ");
    o.num(journalversion);
    o.str("\n");
}

constexpr int headroom = 64; // bytes in out before a record's body, for its first line

char area[journalmax]; // a header, or a record from recat on, being written
sink out{area, journalmax};
int recat;

// The fields that a record holds only when they changed (recordkept), in the table's order: as
// the journal on disk has them (length -1: not known), and where the journal being built has them
// (length -1: left out).
constexpr int nkept = 4;
constexpr int keptmax = 3 * (PATH_MAX + 64) + 128;
struct kept {
    int len = -1;
    char at[keptmax];
};
kept ondisk[nkept];
int builtat[nkept];
int builtlen[nkept];

// Which of the kept fields field k is.
int keptof(int k) {
    int n = 0;
    for (int i = 0; i < k; ++i) n += (fields[i].where & recordkept) != 0;
    return n;
}

// Puts field k in; in a record (always false) only when the journal does not have it so.
void putkept(int k, const jstate& s, bool always) {
    int at = out.len, i = keptof(k);
    putfield(out, fields[k], s);
    builtat[i] = at;
    builtlen[i] = out.len - at;
    if (!always && !out.full && builtlen[i] == ondisk[i].len &&
        std::memcmp(area + at, ondisk[i].at, static_cast<std::size_t>(builtlen[i])) == 0) {
        out.len = at;
        builtlen[i] = -1;
    }
}

// Ends the record that starts at from with its checksum line.
void seal(int from) {
    char sum[40];
    sumline(area + from, out.len - from, sum, sizeof sum);
    out.str(sum);
}

void startout(int at) {
    out.len = at;
    out.full = false;
    recat = 0;
}

// --- reading ------------------------------------------------------------------------------------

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
    jbytes bytes() {
        long long n = number();
        if (!word(":") || n < 0 || n > end - p) return ok = false, jbytes{p, 0};
        jbytes b{p, n};
        p += n;
        return b;
    }
    // Up to the end of the line, at most most bytes of it.
    jbytes rest(long long most) {
        const char* from = p;
        while (ok && p < end && *p != '\n' && p - from < most) ++p;
        return jbytes{from, p - from};
    }
    // The checksum line of the bytes from start up to here.
    bool sealed(const char* start) {
        char want[40];
        sumline(start, p - start, want, sizeof want);
        return word(want);
    }
};

void readslot(reader& r, const slot& v, jstate* s) {
    switch (v.k) {
    case kind::number: s->*v.n = r.number(); break;
    case kind::word:
        s->*v.n = r.maybe(v.words[1]) ? 1 : 0;
        if (s->*v.n == 0) r.word(v.words[0]);
        break;
    case kind::bytes: s->*v.b = r.bytes(); break;
    case kind::line: s->*v.b = r.rest(linemost); break;
    case kind::none: break;
    }
}

// The field after its name and blank: its values, a blank between two (0 for those its version
// does not have, which come last), up to the end of its line.
void readvalues(reader& r, const field& f, jstate* s) {
    for (int i = 0; i < maxslots && f.slots[i].k != kind::none; ++i) {
        const slot& v = f.slots[i];
        if (v.since > s->version) {
            s->*v.n = 0;
            continue;
        }
        if (i > 0) r.word(" ");
        readslot(r, v, s);
    }
    r.word("\n");
    if (f.seen) s->*f.seen = true;
    if (r.ok && f.valid && !f.valid(*s)) r.ok = false;
}

// Reads the fields of the place in the table's order: a field that must come, by its name; one
// that may come, only when its name comes next.
void readfields(reader& r, unsigned must, unsigned may, jstate* s) {
    char name[16];
    for (const field& f : fields) {
        if ((f.where & (must | may)) == 0) continue;
        std::snprintf(name, sizeof name, "%s ", f.name);
        if (f.where & must)
            r.word(name);
        else if (!r.maybe(name))
            continue;
        readvalues(r, f, s);
    }
}

char rebuilt[textmax]; // the text of the journal read, as its records leave it

// The version on the first line: 1 to journalversion, 0 for anything else.
int versionof(const char* in, long long len) {
    if (len < 15 || std::memcmp(in, "vela journal ", 13) != 0 || in[14] != '\n') return 0;
    return in[13] >= '1' && in[13] <= '0' + journalversion ? in[13] - '0' : 0;
}

// The header at in, checked whole, into s, its text copied to rebuilt: where the header ends, or
// nullptr when it is damaged.
const char* parsehead(const char* in, long long len, jstate* s) {
    s->version = versionof(in, len);
    s->hasset = false;
    s->records = 0;
    if (s->version == 0) return nullptr;
    reader r{in + 15, in + len};
    readfields(r, head, headmaybe, s);
    if (!r.ok || !r.sealed(in)) return nullptr;
    std::memcpy(rebuilt, s->text.at, static_cast<std::size_t>(s->text.len));
    s->text.at = rebuilt;
    return r.p;
}

// A line starts at byte i of the text t: its start, or just after a CR.
bool linestart(const byte* t, long long i) {
    return i == 0 || t[i - 1] == CR;
}

// Makes the change of the record in s's text (rebuilt) when it fits it: whole lines of the text
// replaced by whole lines, to the line count the record gives.
bool makechange(jstate* s) {
    long long len = s->text.len, now = s->chbytes.len, at = s->chat, old = s->chold;
    if (at < 0 || old < 0 || at > len - old || len - old + now > textmax) return false;
    const byte* t = reinterpret_cast<const byte*>(rebuilt);
    if (!linestart(t, at) || !linestart(t, at + old) || (now > 0 && s->chbytes.at[now - 1] != CR))
        return false;
    long long lines = s->lines - crsin(rebuilt + at, old) + crsin(s->chbytes.at, now);
    if (lines != s->chlines) return false;
    std::memmove(rebuilt + at + now, rebuilt + at + old, static_cast<std::size_t>(len - at - old));
    std::memcpy(rebuilt + at, s->chbytes.at, static_cast<std::size_t>(now));
    s->text.len = len - old + now;
    s->lines = lines;
    return true;
}

// The record at p, when it is whole and the next of the log, applied to s: where it ends, or
// nullptr (and s as it was) when it is cut short or damaged.
const char* parserecord(const char* p, const char* end, jstate* s) {
    reader r{p, end};
    r.word("log ");
    long long number = r.number();
    r.word(" ");
    long long len = r.number();
    r.word("\n");
    if (!r.ok || number != s->records + 1 || len < 0 || len > r.end - r.p) return nullptr;
    reader body{r.p, r.p + len};
    r.p += len;
    if (!r.sealed(p)) return nullptr;
    jstate next = *s;
    next.haschange = false;
    readfields(body, record, recordkept | recordmaybe, &next);
    if (!body.ok || body.p != body.end || (next.haschange && !makechange(&next))) return nullptr;
    next.records = number;
    *s = next;
    return r.p;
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

} // namespace

jdelta textdelta(const byte* was, int waslen, const byte* is, int islen) {
    int least = waslen < islen ? waslen : islen;
    int head = sharedhead(was, is, least);
    while (!linestart(is, head)) --head;
    int tail = sharedtail(was, waslen, is, islen, least - head);
    if (!linestart(is, islen - tail) || !linestart(was, waslen - tail)) {
        // From the first line that starts inside the shared end, which both have whole.
        const void* cr = std::memchr(is + islen - tail, CR, static_cast<std::size_t>(tail));
        tail = cr ? islen - static_cast<int>(static_cast<const byte*>(cr) - is) - 1 : 0;
    }
    return jdelta{head, waslen - head - tail, islen - head - tail};
}

bool buildhead(const jstate& s) {
    startout(0);
    putversion(out);
    for (int k = 0; k < nfields; ++k) {
        if ((fields[k].where & (head | headmaybe)) == 0) continue;
        if (fields[k].where & recordkept)
            putkept(k, s, true);
        else
            putfield(out, fields[k], s);
    }
    seal(0);
    return !out.full;
}

bool buildrecord(const jstate& s, long long number) {
    startout(headroom);
    for (int k = 0; k < nfields; ++k) {
        const field& f = fields[k];
        if (f.where & record)
            putfield(out, f, s);
        else if (f.where & recordkept)
            putkept(k, s, false);
        else if ((f.where & recordmaybe) && s.*f.seen)
            putfield(out, f, s);
    }
    char first[headroom];
    int n = std::snprintf(first, sizeof first, "log %lld %d\n", number, out.len - headroom);
    recat = headroom - n;
    std::memcpy(area + recat, first, static_cast<std::size_t>(n));
    seal(recat);
    return !out.full;
}

jbytes builtjournal() {
    return jbytes{area + recat, out.len - recat};
}

void keepbuilt() {
    for (int i = 0; i < nkept; ++i) {
        if (builtlen[i] < 0) continue;
        bool fits = builtlen[i] <= keptmax;
        ondisk[i].len = fits ? builtlen[i] : -1;
        if (fits)
            std::memcpy(ondisk[i].at, area + builtat[i], static_cast<std::size_t>(builtlen[i]));
    }
}

void forgetbuilt() {
    for (kept& k : ondisk) k.len = -1;
}

int ownerhead(long long pid, jbytes host, long long started, char* dest, int size) {
    jstate s{};
    s.pid = pid;
    s.host = host;
    s.started = started;
    sink o{dest, size - 1};
    putversion(o);
    for (const field& f : fields)
        if (f.where & owner) putfield(o, f, s);
    if (o.full) return -1;
    dest[o.len] = 0;
    return o.len;
}

bool parsejournal(const char* in, long long len, jstate* s) {
    const char* p = parsehead(in, len, s);
    if (!p) return false;
    if (s->version < 3) return p == in + len;
    while (p && p < in + len) p = parserecord(p, in + len, s);
    return true;
}

} // namespace vela
