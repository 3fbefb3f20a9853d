// The pattern commands.
#include "command/patterns.h"

#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "common/args.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "status/status.h"

#include <cstring>

namespace vela {

namespace {

constexpr int masksize = promptbytes(15);
constexpr int linesize = linebytes + 1; // a line of linemax characters and its NUL

// Asks for a mask on the bottom row. A mask ended by F2 or F4 is read as that code alone.
void askmask(const char* prompt, byte* mask) {
    vidattr(attrbold);
    puttext(prompt, 0);
    promptline(mask, 15);
    putnl();
    if (mask[0] == key::toedit || mask[0] == key::toinsert) mask[1] = NUL;
}

// The first match of the mask in the line: anchored with a leading "^", else the leftmost.
// *used is set to the mask that matched (without its "^").
int matchline(const byte* line, const byte* mask, const byte** used) {
    if (mask[0] == '^') {
        *used = mask + 1;
        return patmatch(line, mask + 1, 0) == 0 ? 0 : -1;
    }
    *used = mask;
    return patmatch(line, mask, 1);
}

// Copies the whole current line into area (linesize bytes) and ends it with NUL; returns its
// length. A line holds at most linebytes bytes; one of more characters than a line (a UTF-8 text
// taken as code page 437) is copied whole all the same, so that a change makes a line too long
// of it and is refused, and never writes it back cut.
int copycurrent(byte* area) {
    int len = bufcopyline(area, linebytes);
    if (len > linebytes) len = linebytes;
    area[len] = NUL;
    return len;
}

// The bytes of the character at p, in a NUL-ended text (neither NUL nor CR goes on a UTF-8
// sequence): in UTF-8 mode a valid sequence is one, otherwise each byte.
int unit(const byte* p, bool utf8) {
    char32_t u;
    int n = p[0] < 0x80 || !utf8 ? 1 : utf8seq(p, 4, &u);
    return n > 0 ? n : 1;
}

bool anyone(const byte* mask) {
    return mask[0] == '?';
}

// The character of the mask at m matches the one of the line at l (of n bytes): "?" any, any
// other only the same bytes.
bool matches(const byte* m, const byte* l, int n, bool utf8) {
    int k = unit(m, utf8);
    return anyone(m) || (k == n && std::memcmp(m, l, static_cast<std::size_t>(n)) == 0);
}

// The mask against the line from offset on: the end of the match in the line, -1 when the mask
// does not match there, -2 when the line ends first (no later offset matches either).
int matchat(const byte* line, int offset, const byte* mask, bool utf8) {
    int i = offset;
    for (const byte* m = mask; *m != NUL; m += unit(m, utf8)) {
        if (line[i] == NUL) return -2;
        int n = unit(line + i, utf8);
        if (!matches(m, line + i, n, utf8)) return -1;
        i += n;
    }
    return i;
}

// Makes line *from current and steps *from on; false when the scan ends here.
bool nextline(int* from) {
    if (bufseek((*from)++) == -1 || bufbeyond()) {
        stopmacro();
        return false;
    }
    return true;
}

// A range that begins below line 1 begins at line 1, so that line 1 is looked at only once.
void fromline1(int* from, int* to) {
    if (*from > *to || *from >= 1) return;
    *from = 1;
    if (*to < 1) *to = 1;
}

void showline(const byte* text) {
    putnl();
    putnum(curline, 5);
    scrgoto(5, lastrow); // putnum moves only the hardware cursor
    puttext(text, 5);
    scrclreol();
}

// A message of chgline, on a row of its own when a listed line ends on the bottom row.
int chgrefuse(const char* msg) {
    if (scrcol() != 0) putnl();
    cmdsay(msg);
    stopmacro();
    return -1;
}

} // namespace

int patmatch(const byte* line, const byte* mask, int sliding) {
    if (mask[0] == NUL) return -1;
    if (utf8mode()) {
        for (int offset = 0;; offset += unit(line + offset, true)) {
            // A sliding match can start only where the mask's first byte is, unless that is
            // "?"; a byte that is ASCII or could lead a sequence is always where a character
            // starts (a continuation byte may stand inside one).
            if (sliding && !anyone(mask) && (mask[0] & 0xC0) != 0x80) {
                const char* at = std::strchr(reinterpret_cast<const char*>(line) + offset, mask[0]);
                if (!at) return -1;
                offset = static_cast<int>(reinterpret_cast<const byte*>(at) - line);
            }
            int end = matchat(line, offset, mask, true);
            if (end >= 0) return offset;
            if (end == -2 || !sliding) return -1;
        }
    }
    for (int offset = 0;; ++offset) {
        // A sliding match can start only where the mask's first byte is, unless that is "?".
        if (sliding && mask[0] != '?') {
            const char* at = std::strchr(reinterpret_cast<const char*>(line) + offset, mask[0]);
            if (!at) return -1;
            offset = static_cast<int>(reinterpret_cast<const byte*>(at) - line);
        }
        for (int i = 0;; ++i) {
            if (mask[i] == NUL) return offset;
            if (line[offset + i] == NUL) return -1;
            if (mask[i] != '?' && mask[i] != line[offset + i]) break;
        }
        if (!sliding) return -1;
    }
}

int chgline(const byte* line, int len, byte* newline, const byte* smask, const byte* cmask,
            int offset) {
    bool utf8 = utf8mode();
    int n = 0;
    for (; n < offset; ++n) newline[n] = line[n];
    int chars = chcount(line, offset);
    const byte* s = smask;
    const byte* matched = line + offset;
    auto copy = [&](const byte* from, int k) {
        for (int i = 0; i < k; ++i) newline[n++] = from[i];
        ++chars;
    };
    for (; *cmask != NUL; cmask += unit(cmask, utf8)) {
        if (chars >= linemax) return chgrefuse("new line too long");
        if (!anyone(cmask)) {
            copy(cmask, unit(cmask, utf8));
            continue;
        }
        for (; *s != NUL && !anyone(s); s += unit(s, utf8)) matched += unit(matched, utf8);
        if (*s == NUL) return chgrefuse("too many ?'s in change mask");
        copy(matched, unit(matched, utf8));
        matched += unit(matched, utf8);
        s += unit(s, utf8);
    }
    for (int i = matchat(line, offset, smask, utf8); i < len; i += unit(line + i, utf8)) {
        if (chars >= linemax) return chgrefuse("new line too long");
        copy(line + i, unit(line + i, utf8));
    }
    newline[n] = NUL;
    return n;
}

int scanmask(int from, int to, int findmode) {
    byte mask[masksize];
    askmask("search mask ?\t", mask);
    if (mask[0] == NUL) return -1;
    fromline1(&from, &to);
    byte line[linesize];
    while (from <= to) {
        if (keystop() == 1) break;
        if (!nextline(&from)) break;
        copycurrent(line);
        const byte* used;
        int offset = matchline(line, mask, &used);
        if (offset < 0) continue;
        if (findmode) return offset;
        showline(line);
    }
    if (!findmode) putnl();
    return -1;
}

int cmdfind() {
    return scanmask(curline + 1, bufendline, 1);
}

mode cmdsearch(const byte* line) {
    std::int16_t f, t;
    if (argrange(line, marktop, markend, &f, &t) == -1) return mode::stay;
    scanmask(f, t, 0);
    return mode::stay;
}

mode cmdchange(const byte* line) {
    std::int16_t f, t;
    if (argrange(line, marktop, markend, &f, &t) == -1) return mode::stay;
    byte smask[masksize], cmask[masksize];
    askmask("search mask ?\t", smask);
    if (smask[0] == NUL) return mode::stay;
    showstatus();
    askmask("change mask ?\t", cmask);
    byte old[linesize], now[linesize];
    int from = f, to = t;
    fromline1(&from, &to);
    while (from <= to) {
        if (keystop() == 1) break;
        if (!nextline(&from)) break;
        int len = copycurrent(old);
        const byte* used;
        int offset = matchline(old, smask, &used);
        if (offset < 0) continue;
        int n = chgline(old, len, now, used, cmask, offset);
        if (n == -1) return mode::stay;
        showline(now);
        bufreplace(now, n);
    }
    putnl();
    return mode::stay;
}

} // namespace vela
