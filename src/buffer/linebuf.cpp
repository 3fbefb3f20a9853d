// The text area and the operations on its lines. Addresses are offsets into the area; all
// ceiling tests are unsigned and never wrap. Every change is told to the history (undo) before
// it is made, once it is sure to be made.
#include "buffer/linebuf.h"
#include "buffer/undo.h"
#include "common/report.h"

#include <cstring>

namespace vela {

namespace {

byte area[bufareasize];
std::uint16_t bufbase = 1;
std::uint16_t bufp = 1;    // first byte of the current line
std::uint16_t buffree = 1; // first byte after the last line's CR
std::uint16_t bufceil = 1 + buftextsize;
std::int16_t theline = 1; // curline
std::int16_t lines = 0;   // lastline
std::int16_t bufdirty;
std::int16_t edited;  // changed since the text was last read in or saved
unsigned long serial; // one more for every change of the text

// The room rule: the text may end at `end` (where buffree would then stand) while that is below
// bufceil. Counted in long, so that nothing wraps.
bool below(long end) {
    return end < static_cast<long>(bufceil);
}

// A gap of n bytes, none fewer than 0, that the room rule allows.
bool fits(int n) {
    return n >= 0 && below(static_cast<long>(buffree) + n);
}

// The most lines: one more keeps lastline at most bufmaxlines.
bool linesfit(int more) {
    return lines + more <= bufmaxlines;
}

bool fitsreserve(int n) {
    return static_cast<unsigned long>(buffree) + static_cast<unsigned>(n) <= bufareasize;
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
    bufshiftup(bufp, buffree - 1, n);
    buffree = static_cast<std::uint16_t>(buffree + n);
}

void putline(const byte* text, int len) {
    std::memcpy(area + bufp, text, static_cast<std::size_t>(len));
    area[bufp + len] = CR;
}

void added(int len) {
    ++lines;
    if (!(len == 0 && theline >= lines)) bufdirty = edited = 1;
    ++serial;
}

// A splice that the text cannot take: the history does not match the text.
int spliceerror(std::int16_t line, std::uint16_t p) {
    theline = line;
    bufp = p;
    syserr("bufsplice: the text is not as the history has it");
    stopmacro();
    return -1;
}

int systemfault(const char* msg, std::uint16_t saved) {
    syserr(msg);
    bufp = saved;
    stopmacro();
    return -1;
}

// The k lines of `gone` bytes from the current line on leave the text, which closes over them
// with one move: the one place where the text shrinks.
void shrink(int gone, int k) {
    if (k > 0) undonote(theline, area + bufp, gone, k, 0);
    bufshiftdn(bufp + gone, buffree - 1, gone);
    buffree = static_cast<std::uint16_t>(buffree - gone);
    lines = static_cast<std::int16_t>(lines - k);
    bufdirty = edited = 1;
    ++serial;
}

// The start of the line after the one that starts at q: just past its CR, which lies before
// buffree; -1 when there is none.
int nextline(int q) {
    const void* cr = std::memchr(area + q, CR, static_cast<std::size_t>(buffree - q));
    return cr ? static_cast<int>(static_cast<const byte*>(cr) - area) + 1 : -1;
}

} // namespace

const std::int16_t& curline = theline;
const std::int16_t& lastline = lines;

void bufinit() {
    if (lines > 0) undonote(1, area + bufbase, buffree - bufbase, lines, 0);
    bufbase = 1;
    bufp = buffree = bufbase;
    bufceil = static_cast<std::uint16_t>(sysceil());
    theline = 1;
    lines = 0;
    area[bufbase - 1] = CR;
    bufdirty = edited = 0;
    ++serial;
}

int bufchanged() {
    return bufdirty;
}
void bufsaved() {
    bufdirty = edited = 0;
}
unsigned long bufserial() {
    return serial;
}
int bufedited() {
    return edited;
}
void bufkeepedited(int flag) {
    edited = static_cast<std::int16_t>(flag ? 1 : 0);
}
int bufbeyond() {
    return theline > lines ? 1 : 0;
}
int bufatlast() {
    return theline >= lines ? 1 : 0;
}
int bufatfirst() {
    return theline == 1 ? 1 : 0;
}

int bufup() {
    std::uint16_t saved = bufp;
    if (theline == 1) return 1;
    int q = bufp - 1;
    if (q < 0 || area[q] != CR) return systemfault("bufup:\tmissing CR", saved);
    // The CR before that one (the sentinel's at the latest), found from the end.
    const void* cr = memrchr(area, CR, static_cast<std::size_t>(q));
    q = cr ? static_cast<int>(static_cast<const byte*>(cr) - area) : -1;
    if (q + 1 < bufbase) return systemfault("bufup: bufp underflow", saved);
    bufp = static_cast<std::uint16_t>(q + 1);
    --theline;
    return 1;
}

int bufdn() {
    std::uint16_t saved = bufp;
    if (theline > lines) return 1;
    int q = nextline(bufp);
    if (q < 0) return systemfault("bufdn: bufp overflow", saved);
    bufp = static_cast<std::uint16_t>(q);
    ++theline;
    return 1;
}

int bufclamp(int n) {
    if (n > lines + 1) n = lines + 1;
    return n < 1 ? 1 : n;
}

int bufseek(int n) {
    n = bufclamp(n);
    while (n < theline)
        if (bufup() != 1) return -1;
    while (n > theline)
        if (bufdn() != 1) return -1;
    return 1;
}

int bufhasroom(int bytes, int more) {
    return below(static_cast<long>(buffree) + bytes) && linesfit(more) ? 1 : 0;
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
    undonote(theline, nullptr, 0, 0, 1);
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
    undonote(theline, nullptr, 0, 0, 1);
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
    if (theline > lines) return bufinsert(text, len);
    if (bufdn() != 1) return -1;
    int next = bufp;
    if (bufup() != 1) return -1;
    int old = next - bufp, now = len + 1;
    if (old < now && !fits(now - old)) return full();
    // A line replaced by the same bytes is no change to take back.
    if (old != now || std::memcmp(area + bufp, text, static_cast<std::size_t>(len)) != 0)
        undonote(theline, area + bufp, old, 1, 1);
    if (old < now) {
        opengap(now - old);
    } else if (old > now) {
        bufshiftdn(next, buffree - 1, old - now);
        buffree = static_cast<std::uint16_t>(buffree - (old - now));
    }
    putline(text, len);
    bufdirty = edited = 1;
    ++serial;
    return 1;
}

int bufremove(int n) {
    std::int16_t savedline = theline;
    std::uint16_t savedp = bufp;
    int k = 0;
    while (n > 0 && theline <= lines) {
        --n;
        ++k;
        if (bufdn() != 1) {
            theline = savedline;
            bufp = savedp;
            return -1;
        }
    }
    int gone = bufp - savedp;
    bufp = savedp;
    theline = savedline;
    shrink(gone, k);
    return 1;
}

int bufdelete() {
    return bufremove(1);
}

int bufcopyline(byte* dest, int max) {
    if (theline > lines) return 0;
    const byte* from = area + bufp;
    const void* cr = std::memchr(from, CR, static_cast<std::size_t>(buffree - bufp));
    int n = cr ? static_cast<int>(static_cast<const byte*>(cr) - from) : buffree - bufp;
    if (max > 0) std::memcpy(dest, from, static_cast<std::size_t>(n < max ? n : max));
    return n;
}

int buflinelength() {
    return bufcopyline(nullptr, 0);
}

void bufshiftup(int p, int last, int n) {
    if (last - p + 1 > 0) sysmove(last - p + 1, area + p + n, area + p);
}

void bufshiftdn(int p, int last, int n) {
    if (last - p + 1 > 0) sysmove(last - p + 1, area + p - n, area + p);
}

void sysmove(int count, byte* dest, const byte* src) {
    if (count > 0) std::memmove(dest, src, static_cast<std::size_t>(count));
}

int sysceil() {
    return bufbase + buftextsize;
}

bufpos bufwhere() {
    return bufpos{theline, bufp};
}

void bufgoback(bufpos pos) {
    theline = pos.line;
    bufp = pos.p;
}

bufview bufstate() {
    return bufview{area, bufbase, bufp, buffree, bufceil, bufdirty};
}

void bufopen(int n, int added_lines) {
    undonote(theline, nullptr, 0, 0, added_lines);
    opengap(n);
    lines = static_cast<std::int16_t>(lines + added_lines);
    bufdirty = edited = 1;
    ++serial;
}

int bufsplice(int line, int remove, const byte* block, int bytes, int count) {
    if (bufseek(line) != 1) return -1;
    std::int16_t at = theline;
    std::uint16_t start = bufp;
    for (int i = 0; i < remove; ++i)
        if (theline > lines || bufdn() != 1) return spliceerror(at, start);
    int old = bufp - start;
    if (static_cast<long>(buffree) - old + bytes > bufareasize) return spliceerror(at, start);
    if (bytes > old)
        bufshiftup(bufp, buffree - 1, bytes - old);
    else if (bytes < old)
        bufshiftdn(bufp, buffree - 1, old - bytes);
    buffree = static_cast<std::uint16_t>(buffree + bytes - old);
    sysmove(bytes, area + start, block);
    bufp = start;
    theline = at;
    lines = static_cast<std::int16_t>(lines - remove + count);
    bufdirty = edited = 1;
    ++serial;
    return 1;
}

buftail bufspace() {
    return buftail{area + buffree, bufceil - buffree, bufareasize - buffree, bufmaxlines - lines};
}

int bufappend(int bytes, int n) {
    if (theline <= lines) {
        syserr("bufappend: not at the end");
        stopmacro();
        return -1;
    }
    if (n <= 0) return 1;
    undonote(theline, nullptr, 0, 0, n);
    buffree = static_cast<std::uint16_t>(buffree + bytes);
    bufp = buffree;
    lines = static_cast<std::int16_t>(lines + n);
    theline = static_cast<std::int16_t>(lines + 1);
    if (bytes > n) bufdirty = edited = 1; // a line that is not empty
    ++serial;
    if (buffree < bufceil) return 1;
    return caution();
}

int bufremoverun(const bufrun& run) {
    if (run.text != area + bufp || run.after.line - theline != run.lines ||
        run.after.p - bufp != run.bytes || run.after.p > buffree) {
        syserr("bufremoverun: run moved");
        stopmacro();
        return -1;
    }
    shrink(run.bytes, run.lines);
    return 1;
}

int bufspan(int n, bufrun* run) {
    int q = bufp, k = 0;
    if (n > lines - theline && theline <= lines) {
        // All the lines to the end: the last one's CR is the last byte of the text.
        if (area[buffree - 1] != CR) return systemfault("bufdn: bufp overflow", bufp);
        q = buffree;
        k = lines - theline + 1;
    }
    for (; k < n && theline + k <= lines; ++k) {
        int next = nextline(q);
        if (next < 0) return systemfault("bufdn: bufp overflow", bufp);
        q = next;
    }
    *run = bufrun{area + bufp, q - bufp, k,
                  bufpos{static_cast<std::int16_t>(theline + k), static_cast<std::uint16_t>(q)}};
    return 1;
}

} // namespace vela
