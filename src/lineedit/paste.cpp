// The paste into the edit line and the line buffer. Characters go into lnbuf at the cursor, a
// line break stores the part left of the cursor and makes the part right of it the next line,
// as the split key does; nothing is drawn until the paste has ended. Every step first checks
// that it fits (80 characters and 79 columns on a line, the room in the text area, the most
// lines), so that the buffer never refuses one half-way. In UTF-8 mode the text comes in whole
// characters, and each goes in whole or not at all.
#include "lineedit/paste.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "lineedit/structure.h"
#include "status/status.h"

#include <cstdio>

namespace vela {

namespace {

enum class cut { none, line, buffer }; // why the paste stopped

constexpr int piece = 512; // bytes of the paste read at a time

// One paste, from its start to its end.
struct pasting {
    int stored = 0;          // bytes the line buffer holds for the current line, its CR included;
                             // 0 at the end position
    int breaks = 0;          // line breaks of the paste carried out
    bool intext = false;     // the paste's last line has begun (a character since the last break)
    int lines = 0;           // lines of the paste seen so far
    bool atfirstchar = true; // no character has gone in yet
};

int storedlength() {
    return bufbeyond() ? 0 : buflinelength() + 1;
}

// Blanks up to the cursor's column when it stands past the end of the line, as typing does.
cut padfirst(const pasting& p) {
    int want = scrcol() - lncolumn();
    if (want <= 0) return cut::none;
    if (want > lnroom()) return cut::line;
    if (!lnstorable(lnlen + want, p.stored)) return cut::buffer;
    lnblanks(want);
    lnsetdirty(1);
    return cut::none;
}

// The first character, typed with the cursor inside the blank span of a tab: as lninsert does
// it (it draws the row once).
cut intotab(const pasting& p, const textch& c) {
    if (!lnstorable(lnlen + tabwidth() + c.len, p.stored)) return cut::buffer;
    int before = lnlen;
    lninsert(chcode(c));
    return lnlen > before ? cut::none : cut::line;
}

cut putchar(const pasting& p, const textch& c) {
    if (lnfull()) return cut::line;
    if (!lnstorable(lnlen + c.len, p.stored)) return cut::buffer;
    if (!lnputch(c)) return cut::line;
    lnsetdirty(1);
    return cut::none;
}

// Splits the line at the cursor, as the split key does: the left part is stored, the right part
// becomes the next line and the edit line, with the cursor at its start.
cut breakline(pasting& p) {
    splitsize need = lnsplitsize(p.stored);
    if (bufhasroom(need.bytes, need.lines) != 1 || lnbreak() != splitresult::done)
        return cut::buffer;
    p.stored = lnlen + 1;
    ++p.breaks;
    p.atfirstchar = false; // the cursor is on the index now
    return cut::none;
}

// The next character of the text that comes.
cut pastech(pasting& p, const textch& c) {
    if (c.u == 0 && c.b == CR) return breakline(p);
    if (p.atfirstchar) {
        p.atfirstchar = false;
        if (lncolumn() > scrcol()) return intotab(p, c);
        if (cut why = padfirst(p); why != cut::none) return why;
    }
    return putchar(p, c);
}

// Counts the lines of the paste: a line break ends one, and a last line without a break counts.
void countbyte(pasting& p, byte b) {
    if (b == CR) ++p.lines;
    p.intext = b != CR;
}

// The rows the paste changed, drawn once: from the row it began on down when its end is still
// on the screen; otherwise every text row, with the cursor's line in the middle of them (row
// 12), so that what follows the paste shows below it. Then the edit line on the cursor's row.
void drawpaste(const pasting& p, int firstrow) {
    constexpr int middle = 12;
    int row = firstrow + p.breaks <= lastrow ? firstrow + p.breaks : middle;
    if (p.breaks > 0) {
        if (firstrow + p.breaks <= lastrow)
            drawlines(curline - p.breaks, firstrow, lastrow + 1 - firstrow);
        else
            drawlines(curline - (middle - 1), 1, lastrow);
    }
    scrgoto(0, row);
    mapcols(0, lnlen);
    lndraw(0, lnlen);
    scrgoto(lncolumn(), row);
}

void reportcut(const pasting& p, cut why) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "paste cut in line %d of %d: %s", p.breaks + 1,
                  p.lines + (p.intext ? 1 : 0), why == cut::line ? "line full" : "buffer full");
    usererr(msg);
}

} // namespace

void lnpaste() {
    // The paste is one step: the changes typed before it are a step of their own (when the text
    // area can take them), and the line it ends in is stored as part of it.
    if (lndirty == 1 && lnfits() == 1) lnstore();
    pasting p;
    p.stored = storedlength();
    int firstrow = scrrow();
    cut why = cut::none;
    byte text[piece];
    for (int n; (n = kbdpaste(text, piece)) > 0;) {
        for (int i = 0; i < n;) {
            textch c = chat(text, n, i);
            if (why == cut::none) why = pastech(p, c);
            countbyte(p, text[i]);
            i += c.len;
        }
    }
    drawpaste(p, firstrow);
    if (lnfits() == 1) lnwrite();
    if (why != cut::none) reportcut(p, why);
}

} // namespace vela
