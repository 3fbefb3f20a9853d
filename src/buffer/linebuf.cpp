// The text area and the operations on its lines. Addresses are offsets into the area; all
// ceiling tests are unsigned and never wrap. Every change is told to the history (undo) before
// it is made, once it is sure to be made.
#include "buffer/linebuf.h"
#include "buffer/undo.h"
#include "common/report.h"

#include <cstring>

namespace vela {

namespace {

struct state {
    byte area[bufareasize];
    std::uint16_t bufbase = 1;
    std::uint16_t bufp = 1;    // first byte of the current line
    std::uint16_t buffree = 1; // first byte after the last line's CR
    std::uint16_t bufceil = 1 + buftextsize;
    std::int16_t theline = 1; // curline
    std::int16_t lines = 0;   // lastline
    std::int16_t bufdirty = 0;
    std::int16_t edited = 0;  // changed since the text was last read in or saved
    unsigned long serial = 0; // one more for every change of the text
};
state st;

// The room rule: the text may end at `end` (where buffree would then stand) while that is below
// bufceil. Counted in long, so that nothing wraps.
bool below(long end) {
    return end < static_cast<long>(st.bufceil);
}

// A gap of n bytes, none fewer than 0, that the room rule allows.
bool fits(int n) {
    return n >= 0 && below(static_cast<long>(st.buffree) + n);
}

// The most lines: one more keeps lastline at most bufmaxlines.
bool linesfit(int more) {
    return st.lines + more <= bufmaxlines;
}

bool fitsreserve(int n) {
    return static_cast<unsigned long>(st.buffree) + static_cast<unsigned>(n) <= bufareasize;
}

int full() {
    usererr("main buffer is full");
    stopmacro();
    return -1;
}

// A growth past bufceil, into the reserve: said, not refused.
int caution() {
    cmdsay("Caution: main buffer is full");
    stopmacro();
    return -1;
}

void opengap(int n) {
    bufshiftup(st.bufp, st.buffree - 1, n);
    st.buffree = static_cast<std::uint16_t>(st.buffree + n);
}

void putline(const byte* text, int len) {
    std::memcpy(st.area + st.bufp, text, static_cast<std::size_t>(len));
    st.area[st.bufp + len] = CR;
}

void added(int len) {
    ++st.lines;
    if (!(len == 0 && st.theline >= st.lines)) st.bufdirty = st.edited = 1;
    ++st.serial;
}

// A splice that the text cannot take: the history does not match the text.
int spliceerror(std::int16_t line, std::uint16_t p) {
    st.theline = line;
    st.bufp = p;
    syserr("bufsplice: the text is not as the history has it");
    stopmacro();
    return -1;
}

int systemfault(const char* msg, std::uint16_t saved) {
    syserr(msg);
    st.bufp = saved;
    stopmacro();
    return -1;
}

// The k lines of `gone` bytes from the current line on leave the text, which closes over them
// with one move: the one place where the text shrinks.
void shrink(int gone, int k) {
    if (k > 0) undonote(st.theline, st.area + st.bufp, gone, k, 0);
    bufshiftdn(st.bufp + gone, st.buffree - 1, gone);
    st.buffree = static_cast<std::uint16_t>(st.buffree - gone);
    st.lines = static_cast<std::int16_t>(st.lines - k);
    st.bufdirty = st.edited = 1;
    ++st.serial;
}

// The start of the line after the one that starts at q: just past its CR, which lies before
// buffree; -1 when there is none.
int nextline(int q) {
    const void* cr = std::memchr(st.area + q, CR, static_cast<std::size_t>(st.buffree - q));
    return cr ? static_cast<int>(static_cast<const byte*>(cr) - st.area) + 1 : -1;
}

} // namespace

const std::int16_t& curline = st.theline;
const std::int16_t& lastline = st.lines;

void bufinit() {
    if (st.lines > 0) undonote(1, st.area + st.bufbase, st.buffree - st.bufbase, st.lines, 0);
    st.bufbase = 1;
    st.bufp = st.buffree = st.bufbase;
    st.bufceil = static_cast<std::uint16_t>(sysceil());
    st.theline = 1;
    st.lines = 0;
    st.area[st.bufbase - 1] = CR;
    st.bufdirty = st.edited = 0;
    ++st.serial;
}

void bufboot() {
    renew(st);
    bufinit();
}

int bufchanged() {
    return st.bufdirty;
}
void bufsaved() {
    st.bufdirty = st.edited = 0;
}
unsigned long bufserial() {
    return st.serial;
}
int bufedited() {
    return st.edited;
}
void bufkeepedited(int flag) {
    st.edited = static_cast<std::int16_t>(flag ? 1 : 0);
}
int bufbeyond() {
    return st.theline > st.lines ? 1 : 0;
}
int bufatlast() {
    return st.theline >= st.lines ? 1 : 0;
}
int bufatfirst() {
    return st.theline == 1 ? 1 : 0;
}

int bufup() {
    std::uint16_t saved = st.bufp;
    if (st.theline == 1) return 1;
    int q = st.bufp - 1;
    if (q < 0 || st.area[q] != CR) return systemfault("bufup:\tmissing CR", saved);
    // The CR before that one (the sentinel's at the latest), found from the end.
    const void* cr = memrchr(st.area, CR, static_cast<std::size_t>(q));
    q = cr ? static_cast<int>(static_cast<const byte*>(cr) - st.area) : -1;
    if (q + 1 < st.bufbase) return systemfault("bufup: bufp underflow", saved);
    st.bufp = static_cast<std::uint16_t>(q + 1);
    --st.theline;
    return 1;
}

int bufdn() {
    std::uint16_t saved = st.bufp;
    if (st.theline > st.lines) return 1;
    int q = nextline(st.bufp);
    if (q < 0) return systemfault("bufdn: bufp overflow", saved);
    st.bufp = static_cast<std::uint16_t>(q);
    ++st.theline;
    return 1;
}

int bufclamp(int n) {
    if (n > st.lines + 1) n = st.lines + 1;
    return n < 1 ? 1 : n;
}

int bufseek(int n) {
    n = bufclamp(n);
    while (n < st.theline)
        if (bufup() != 1) return -1;
    while (n > st.theline)
        if (bufdn() != 1) return -1;
    return 1;
}

int bufhasroom(int bytes, int more) {
    return below(static_cast<long>(st.buffree) + bytes) && linesfit(more) ? 1 : 0;
}

int bufneedroom(int bytes, int more) {
    return bufhasroom(bytes, more) == 1 ? 1 : full();
}

int bufgrow(int n) {
    if (!fits(n)) return full();
    opengap(n);
    return 1;
}

int bufgrowforced(int n) {
    if (fits(n)) return bufgrow(n);
    opengap(n);
    return caution();
}

int bufinsert(const byte* text, int len) {
    if (bufneedroom(len + 1, 1) != 1) return -1;
    undonote(st.theline, nullptr, 0, 0, 1);
    opengap(len + 1);
    putline(text, len);
    added(len);
    return 1;
}

int bufcanforce() {
    return bufcanforcelen(bufmaxline);
}

int bufcanforcelen(int n) {
    if (!linesfit(1) || !fitsreserve(n)) return full();
    return 1;
}

int bufinsertforced(const byte* text, int len) {
    if (!linesfit(1) || !fitsreserve(len + 1)) return full();
    undonote(st.theline, nullptr, 0, 0, 1);
    int grown = bufgrowforced(len + 1);
    putline(text, len);
    added(len);
    if (grown != 1) {
        stopmacro();
        return -1;
    }
    return 1;
}

int bufreplace(const byte* text, int len) {
    if (st.theline > st.lines) return bufinsert(text, len);
    if (bufdn() != 1) return -1;
    int next = st.bufp;
    if (bufup() != 1) return -1;
    int old = next - st.bufp, now = len + 1;
    if (old < now && !fits(now - old)) return full();
    // A line replaced by the same bytes is no change to take back.
    if (old != now || std::memcmp(st.area + st.bufp, text, static_cast<std::size_t>(len)) != 0)
        undonote(st.theline, st.area + st.bufp, old, 1, 1);
    if (old < now) {
        opengap(now - old);
    } else if (old > now) {
        bufshiftdn(next, st.buffree - 1, old - now);
        st.buffree = static_cast<std::uint16_t>(st.buffree - (old - now));
    }
    putline(text, len);
    st.bufdirty = st.edited = 1;
    ++st.serial;
    return 1;
}

int bufremove(int n) {
    std::int16_t savedline = st.theline;
    std::uint16_t savedp = st.bufp;
    int k = 0;
    while (n > 0 && st.theline <= st.lines) {
        --n;
        ++k;
        if (bufdn() != 1) {
            st.theline = savedline;
            st.bufp = savedp;
            return -1;
        }
    }
    int gone = st.bufp - savedp;
    st.bufp = savedp;
    st.theline = savedline;
    shrink(gone, k);
    return 1;
}

int bufdelete() {
    return bufremove(1);
}

int bufcopyline(byte* dest, int max) {
    if (st.theline > st.lines) return 0;
    const byte* from = st.area + st.bufp;
    const void* cr = std::memchr(from, CR, static_cast<std::size_t>(st.buffree - st.bufp));
    int n = cr ? static_cast<int>(static_cast<const byte*>(cr) - from) : st.buffree - st.bufp;
    if (max > 0) std::memcpy(dest, from, static_cast<std::size_t>(n < max ? n : max));
    return n;
}

int buflinelength() {
    return bufcopyline(nullptr, 0);
}

void bufshiftup(int p, int last, int n) {
    if (last - p + 1 > 0) sysmove(last - p + 1, st.area + p + n, st.area + p);
}

void bufshiftdn(int p, int last, int n) {
    if (last - p + 1 > 0) sysmove(last - p + 1, st.area + p - n, st.area + p);
}

void sysmove(int count, byte* dest, const byte* src) {
    if (count > 0) std::memmove(dest, src, static_cast<std::size_t>(count));
}

int sysceil() {
    return st.bufbase + buftextsize;
}

bufpos bufwhere() {
    return bufpos{st.theline, st.bufp};
}

void bufgoback(bufpos pos) {
    st.theline = pos.line;
    st.bufp = pos.p;
}

bufview bufstate() {
    return bufview{st.area, st.bufbase, st.bufp, st.buffree, st.bufceil, st.bufdirty};
}

void bufopen(int n, int added_lines) {
    undonote(st.theline, nullptr, 0, 0, added_lines);
    opengap(n);
    st.lines = static_cast<std::int16_t>(st.lines + added_lines);
    st.bufdirty = st.edited = 1;
    ++st.serial;
}

int bufsplice(int line, int remove, const byte* block, int bytes, int count) {
    if (bufseek(line) != 1) return -1;
    std::int16_t at = st.theline;
    std::uint16_t start = st.bufp;
    for (int i = 0; i < remove; ++i)
        if (st.theline > st.lines || bufdn() != 1) return spliceerror(at, start);
    int old = st.bufp - start;
    if (static_cast<long>(st.buffree) - old + bytes > bufareasize) return spliceerror(at, start);
    if (bytes > old)
        bufshiftup(st.bufp, st.buffree - 1, bytes - old);
    else if (bytes < old)
        bufshiftdn(st.bufp, st.buffree - 1, old - bytes);
    st.buffree = static_cast<std::uint16_t>(st.buffree + bytes - old);
    sysmove(bytes, st.area + start, block);
    st.bufp = start;
    st.theline = at;
    st.lines = static_cast<std::int16_t>(st.lines - remove + count);
    st.bufdirty = st.edited = 1;
    ++st.serial;
    return 1;
}

buftail bufspace() {
    return buftail{st.area + st.buffree, st.bufceil - st.buffree, bufareasize - st.buffree,
                   bufmaxlines - st.lines};
}

int bufappend(int bytes, int n) {
    if (st.theline <= st.lines) {
        syserr("bufappend: not at the end");
        stopmacro();
        return -1;
    }
    if (n <= 0) return 1;
    undonote(st.theline, nullptr, 0, 0, n);
    st.buffree = static_cast<std::uint16_t>(st.buffree + bytes);
    st.bufp = st.buffree;
    st.lines = static_cast<std::int16_t>(st.lines + n);
    st.theline = static_cast<std::int16_t>(st.lines + 1);
    if (bytes > n) st.bufdirty = st.edited = 1; // a line that is not empty
    ++st.serial;
    if (st.buffree < st.bufceil) return 1;
    return caution();
}

int bufremoverun(const bufrun& run) {
    if (run.text != st.area + st.bufp || run.after.line - st.theline != run.lines ||
        run.after.p - st.bufp != run.bytes || run.after.p > st.buffree) {
        syserr("bufremoverun: run moved");
        stopmacro();
        return -1;
    }
    shrink(run.bytes, run.lines);
    return 1;
}

int bufspan(int n, bufrun* run) {
    int q = st.bufp, k = 0;
    if (n > st.lines - st.theline && st.theline <= st.lines) {
        // All the lines to the end: the last one's CR is the last byte of the text.
        if (st.area[st.buffree - 1] != CR) return systemfault("bufdn: bufp overflow", st.bufp);
        q = st.buffree;
        k = st.lines - st.theline + 1;
    }
    for (; k < n && st.theline + k <= st.lines; ++k) {
        int next = nextline(q);
        if (next < 0) return systemfault("bufdn: bufp overflow", st.bufp);
        q = next;
    }
    *run = bufrun{st.area + st.bufp, q - st.bufp, k,
                  bufpos{static_cast<std::int16_t>(st.theline + k), static_cast<std::uint16_t>(q)}};
    return 1;
}

} // namespace vela
