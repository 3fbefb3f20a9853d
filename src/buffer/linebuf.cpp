// The text area and the operations on its lines. Addresses are offsets into the area; all
// ceiling tests are unsigned and never wrap.
#include "buffer/linebuf.h"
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

bool fits(int n) {
    return static_cast<unsigned long>(buffree) + static_cast<unsigned>(n) < bufceil;
}

bool fitsreserve(int n) {
    return static_cast<unsigned long>(buffree) + static_cast<unsigned>(n) <= bufareasize;
}

int full() {
    usererr("main buffer is full");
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

int systemfault(const char* msg, std::uint16_t saved) {
    syserr(msg);
    bufp = saved;
    stopmacro();
    return -1;
}

} // namespace

const std::int16_t& curline = theline;
const std::int16_t& lastline = lines;

void bufinit() {
    bufbase = 1;
    bufp = buffree = bufbase;
    bufceil = static_cast<std::uint16_t>(sysceil());
    theline = 1;
    lines = 0;
    area[bufbase - 1] = CR;
    bufdirty = edited = 0;
    ++serial;
}

int bufln() {
    return theline;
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
    int q = bufp;
    const void* cr = std::memchr(area + q, CR, static_cast<std::size_t>(bufareasize - q));
    q = cr ? static_cast<int>(static_cast<const byte*>(cr) - area) : bufareasize;
    ++q;
    if (q > buffree) return systemfault("bufdn: bufp overflow", saved);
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

int bufhasroom(int n) {
    return fits(n) ? 1 : 0;
}

int bufgrow(int n) {
    if (!fits(n)) return full();
    opengap(n);
    return 1;
}

int bufgrowforced(int n) {
    if (fits(n)) return bufgrow(n);
    opengap(n);
    cmdsay("Caution: main buffer is full");
    stopmacro();
    return -1;
}

int bufinsert(const byte* text, int len) {
    if (lines >= bufmaxlines) return full();
    if (bufgrow(len + 1) != 1) return -1;
    putline(text, len);
    added(len);
    return 1;
}

int bufcanforce() {
    if (lines >= bufmaxlines || !fitsreserve(bufmaxline)) return full();
    return 1;
}

int bufinsertforced(const byte* text, int len) {
    if (lines >= bufmaxlines || !fitsreserve(len + 1)) return full();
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
    if (old < now) {
        if (bufgrow(now - old) != 1) return -1;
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
    bufshiftdn(bufp, buffree - 1, gone);
    buffree = static_cast<std::uint16_t>(buffree - gone);
    bufp = savedp;
    theline = savedline;
    lines = static_cast<std::int16_t>(lines - k);
    bufdirty = edited = 1;
    ++serial;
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
    opengap(n);
    lines = static_cast<std::int16_t>(lines + added_lines);
    bufdirty = edited = 1;
    ++serial;
}

} // namespace vela
