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
#include "status/status.h"

#include <cstdio>
#include <cstring>

namespace vela {

namespace {

enum class cut { none, line, buffer }; // why the paste stopped

constexpr int piece = 512; // bytes of the paste read at a time

int stored;       // bytes the line buffer holds for the current line, its CR included; 0 at the end
int breaks;       // line breaks of the paste carried out
bool intext;      // the paste's last line has begun (a character since the last break)
int pastelines;   // lines of the paste seen so far
bool atfirstchar; // no character has gone in yet

int storedlength() {
    return bufbeyond() ? 0 : buflinelength() + 1;
}

// Whether the text area can take the edit line at len bytes when it is stored.
bool roomfor(int len) {
    int grow = len + 1 - stored;
    return grow <= 0 || bufhasroom(grow) == 1;
}

// Blanks up to the cursor's column when it stands past the end of the line, as typing does.
cut padtocursor() {
    int want = scrcol() - lncolumn();
    if (want <= 0) return cut::none;
    if (lnchars() + want > linemax) return cut::line;
    if (!roomfor(lnlen + want)) return cut::buffer;
    int from = lnlen;
    lnpad(lnlen + want);
    lnsetcur(lnlen);
    mapcols(from, lnlen);
    lnsetdirty(1);
    return cut::none;
}

// The first character, typed with the cursor inside the blank span of a tab: as lninsert does
// it (it draws the row once).
cut intotab(const textch& c) {
    if (!roomfor(lnlen + tabwidth() + c.len)) return cut::buffer;
    int before = lnlen;
    lninsert(chcode(c));
    return lnlen > before ? cut::none : cut::line;
}

cut putchar(const byte* p, const textch& c) {
    if (lnfull()) return cut::line;
    if (!roomfor(lnlen + c.len)) return cut::buffer;
    lnopen(lncur, c.len);
    for (int k = 0; k < c.len; ++k) lnput(lncur + k, p[k]);
    lnsetcur(lncur + c.len);
    mapcols(lncur - c.len, lnlen);
    if (lncols[lnlen] > lastcol) {
        lnsetcur(lncur - c.len);
        lncut(lncur, c.len);
        mapcols(lncur, lnlen);
        return cut::line;
    }
    lnsetdirty(1);
    return cut::none;
}

// Splits the line at the cursor: the left part is stored, the right part becomes the next line
// and the edit line, with the cursor at its start.
cut breakline() {
    int left = lncur, right = lnlen - lncur;
    int newlines = bufbeyond() ? 2 : 1;
    int grow = left + 1 - stored + right + 1;
    if (lastline + newlines > bufmaxlines || (grow > 0 && bufhasroom(grow) != 1))
        return cut::buffer;
    if ((bufbeyond() ? bufinsert(lnbuf, left) : bufreplace(lnbuf, left)) != 1) return cut::buffer;
    lncut(0, left);
    lnsetcur(0);
    lnsetdirty(0);
    if (bufdn() != 1 || bufinsert(lnbuf, lnlen) != 1) return cut::buffer;
    stored = lnlen + 1;
    mapcols(0, lnlen);
    ++breaks;
    atfirstchar = false; // the cursor is on the index now
    return cut::none;
}

// The character at p, of the text that comes.
cut putch(const byte* p, const textch& c) {
    if (c.u == 0 && c.b == CR) return breakline();
    if (atfirstchar) {
        atfirstchar = false;
        if (lncolumn() > scrcol()) return intotab(c);
        if (cut why = padtocursor(); why != cut::none) return why;
    }
    return putchar(p, c);
}

// Counts the lines of the paste: a line break ends one, and a last line without a break counts.
void countbyte(byte b) {
    if (b == CR) ++pastelines;
    intext = b != CR;
}

// The rows the paste changed, drawn once: from the row it began on down when its end is still
// on the screen; otherwise every text row, with the cursor's line in the middle of them (row
// 12), so that what follows the paste shows below it. Then the edit line on the cursor's row.
void drawpaste(int firstrow) {
    constexpr int middle = 12;
    int row = firstrow + breaks <= lastrow ? firstrow + breaks : middle;
    if (breaks > 0) {
        if (firstrow + breaks <= lastrow)
            drawlines(curline - breaks, firstrow, lastrow + 1 - firstrow);
        else
            drawlines(curline - (middle - 1), 1, lastrow);
    }
    scrgoto(0, row);
    mapcols(0, lnlen);
    lndraw(0, lnlen);
    scrgoto(lncolumn(), row);
}

void reportcut(cut why) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "paste cut in line %d of %d: %s", breaks + 1,
                  pastelines + (intext ? 1 : 0), why == cut::line ? "line full" : "buffer full");
    usererr(msg);
}

} // namespace

void lnpaste() {
    // The paste is one step: the changes typed before it are a step of their own (when the text
    // area can take them), and the line it ends in is stored as part of it.
    if (lndirty == 1 && lnfits() == 1) lnstore();
    stored = storedlength();
    breaks = 0;
    pastelines = 0;
    intext = false;
    atfirstchar = true;
    int firstrow = scrrow();
    cut why = cut::none;
    byte text[piece];
    for (int n; (n = kbdpaste(text, piece)) > 0;) {
        for (int i = 0; i < n;) {
            textch c = chat(text, n, i);
            if (why == cut::none) why = putch(text + i, c);
            countbyte(text[i]);
            i += c.len;
        }
    }
    drawpaste(firstrow);
    if (lnfits() == 1) lnwrite();
    if (why != cut::none) reportcut(why);
}

} // namespace vela
