// The character operations. The screen cursor and the cursor index stand in one of three
// relations: on the index, past the end of the line (lncur = lnlen), or inside the blank span of
// the tab before lncur. The cursor index is always where a character starts, and every change
// takes or puts whole characters. Typing keeps a line at most 80 characters and 79 columns; a
// key that does not fit is dropped without a message.
#include "lineedit/chars.h"

#include "console/screen.h"
#include "console/text.h"
#include "lineedit/editline.h"

#include <cstring>

namespace vela {

namespace {

bool pastend() {
    return lncolumn() < scrcol();
}
bool insidetab() {
    return lncolumn() > scrcol();
}

// The cursor's place within its tab cell.
int tabplace() {
    return scrcol() % tabwidth();
}

bool aftertab() {
    return lncur > 0 && lnbuf[lncur - 1] == TAB && tabplace() != 0;
}

void placecursor() {
    scrgoto(lncolumn(), scrrow());
}

// The character at index i and the one before it.
textch charat(int i) {
    return chat(lnbuf, lnlen, i);
}
int before(int i) {
    return chprev(lnbuf, lnlen, i);
}

// The bytes of c at index at, where there is room for them.
void putch(int at, const textch& c) {
    if (c.u == 0) {
        lnput(at, c.b);
        return;
    }
    byte s[4];
    int n = utf8put(c.u, s);
    for (int k = 0; k < n; ++k) lnput(at + k, s[k]);
}

// Whether the character at index i is c, byte for byte.
bool holds(int i, const textch& c) {
    textch here = charat(i);
    if (here.len != c.len) return false;
    if (c.u == 0) return lnbuf[i] == c.b;
    byte s[4];
    utf8put(c.u, s);
    return std::memcmp(lnbuf + i, s, static_cast<std::size_t>(c.len)) == 0;
}

bool istab(const textch& c) {
    return c.u == 0 && c.b == TAB;
}

// The columns c takes when typed inside a tab: a byte is counted as one, as in the tab's cell.
int typedwidth(const textch& c) {
    return c.u == 0 ? 1 : chwidth(c, 0);
}

// A character typed inside the blank span of the tab at lncur - 1: the tab's left part becomes
// blanks, the character lands in the cursor's column and a tab after it keeps the text after
// the old tab in its columns. Returns false (with lncur on the tab) when the line has no room.
bool filltab(const textch& c) {
    int j = lncur - 1;
    int g = scrcol() - lncol(j);
    if (lncol(lnlen) + g + typedwidth(c) >= lastcol) {
        lnsetcur(j);
        return false;
    }
    int puttab = tabplace() != tabwidth() - 1 ? 1 : 0;
    lnopen(j + 1, g + c.len - 1 + puttab);
    for (int i = j; i < j + g; ++i) lnput(i, ' ');
    putch(j + g, c);
    if (puttab) lnput(j + g + c.len, TAB);
    lnsetcur(j + g + c.len);
    lnsetdirty(1);
    mapcols(j, lnlen);
    // The blanks start at j, left of the character before the cursor: their cells showed the
    // old tab (in reverse when tabs are shown) and are drawn again.
    lnredrawfrom(j);
    return true;
}

// Puts c in the place of the character at lncur, the rest of the line moved to fit.
void replacech(const textch& old, const textch& c) {
    if (c.len > old.len) lnopen(lncur + old.len, c.len - old.len);
    if (c.len < old.len) lncut(lncur + c.len, old.len - c.len);
    putch(lncur, c);
}

// Overtypes the character at lncur; false when the key is dropped (the line would pass column
// 79), with the line as it was.
bool overtype(const textch& c) {
    textch old = charat(lncur);
    byte kept[4];
    std::memcpy(kept, lnbuf + lncur, static_cast<std::size_t>(old.len));
    int col = lncol(lncur);
    int oldwidth = lncol(lncur + old.len) - col;
    replacech(old, c);
    mapcols(lncur, lnlen);
    if (lnoverwide()) {
        if (c.len > old.len) lncut(lncur + old.len, c.len - old.len);
        if (c.len < old.len) lnopen(lncur + c.len, old.len - c.len);
        for (int k = 0; k < old.len; ++k) lnput(lncur + k, kept[k]);
        mapcols(lncur, lnlen);
        return false;
    }
    lnsetdirty(1);
    lnsetcur(lncur + c.len);
    // The character is drawn in place when it takes the old one's columns and no more.
    if (istab(c) || istab(old) || lncol(lncur) - col != oldwidth)
        lnredraw();
    else
        drawch(c, col);
    return true;
}

// A key that does not fit is taken out again; the line counts as changed either way.
void insertat(const textch& c) {
    lnputch(c);
    lnsetdirty(1);
    lnredraw();
}

// Blanks up to the cursor's column, so that the next character lands there, as many as the
// line has room for.
void padtocursor() {
    int want = scrcol() - lncolumn();
    int room = lnroom();
    lnblanks(want < room ? want : room);
}

void lnoverch(const textch& c);
void lninsertch(const textch& c);

void lninsertch(const textch& c) {
    if (lnfull() == 1) return;
    if (lncur == lnlen && pastend()) {
        padtocursor();
        if (lnfull() == 1) return; // the blanks filled the line: the character does not fit
    }
    if (aftertab() && filltab(c)) return;
    insertat(c);
}

void lnoverch(const textch& c) {
    if (lncur >= lnlen) {
        lninsertch(c);
        return;
    }
    if (holds(lncur, c)) {
        lnright();
        return;
    }
    if (lnbuf[lncur] == TAB && tabplace() != tabwidth() - 1) {
        lninsertch(c);
        return;
    }
    int was = lncur;
    if (aftertab() && filltab(c)) return;
    // A dropped key leaves the cursor as it was, inside the tab it could not fill.
    if (!overtype(c)) lnsetcur(was);
}

// Takes count bytes out at index at; bytes on either side may now make one character, so the
// cursor goes to the start of the one that holds it.
void take(int at, int count) {
    lncut(at, count);
    lnsetcur(lncur);
}

} // namespace

bool lnputch(const textch& c) {
    int at = lncur;
    lnopen(at, c.len);
    putch(at, c);
    lnsetcur(at + c.len);
    mapcols(at, lnlen);
    if (!lnoverwide()) return true;
    lncut(at, c.len);
    lnsetcur(at);
    mapcols(at, lnlen);
    return false;
}

void lnblanks(int count) {
    int from = lnlen;
    lnpad(lnlen + count);
    lnsetcur(lnlen);
    mapcols(from, lnlen);
}

void lnover(int c) {
    lnoverch(chkey(c));
}

void lninsert(int c) {
    lninsertch(chkey(c));
}

void lndelback() {
    if (pastend()) {
        scrgoto(scrcol() - 1, scrrow());
        return;
    }
    if (lncur == 0) return;
    lnsetdirty(1);
    int from = before(lncur);
    int cur = lncur;
    lnsetcur(from);
    take(from, cur - from);
    lnredraw();
}

void lndelchar() {
    if (pastend()) {
        scrgoto(scrcol() - 1, scrrow());
        return;
    }
    lnsetdirty(1);
    if (lncur == lnlen) {
        if (lncur == 0) return;
        lnsetcur(before(lncur));
        lnsetlen(lncur);
    } else {
        take(lncur, charat(lncur).len);
    }
    lnredraw();
}

void lntrunc() {
    if (lncur == lnlen) return;
    lnsetdirty(1);
    lnsetlen(lncur);
    lnredraw();
}

void lnundo() {
    lnload();
    lnredraw();
    lnhome();
    lnsetdirty(0);
}

void lnkill(int c) {
    if (lncur == lnlen) return;
    textch t = chkey(c);
    lnsetdirty(1);
    int k = charat(lncur).len;
    while (lncur + k < lnlen && !holds(lncur + k, t)) k += charat(lncur + k).len;
    take(lncur, k);
    lnredraw();
}

void lnsearch(int c) {
    if (lncur == lnlen) return;
    textch t = chkey(c);
    int at = chnext(lnbuf, lnlen, lncur);
    while (at < lnlen && !holds(at, t)) at = chnext(lnbuf, lnlen, at);
    lnsetcur(at);
    placecursor();
}

void lnhome() {
    lnsetcur(0);
    scrgoto(0, scrrow());
}

void lnend() {
    lnsetcur(lnlen);
    placecursor();
}

void lnleft() {
    if (pastend()) {
        scrgoto(scrcol() - 1 > 0 ? scrcol() - 1 : 0, scrrow());
    } else if (lncur > 0) {
        lnsetcur(before(lncur));
        placecursor();
    }
}

void lnright() {
    if (pastend()) {
        scrgoto(scrcol() + 1 < lastcol ? scrcol() + 1 : lastcol, scrrow());
    } else if (insidetab()) {
        placecursor();
    } else if (lncur < lnlen) {
        lnsetcur(chnext(lnbuf, lnlen, lncur));
        placecursor();
    } else {
        scrgoto(scrcol() + 1 < lastcol ? scrcol() + 1 : lastcol, scrrow());
    }
}

void colleft() {
    if (scrcol() <= 0) return;
    scrgoto(lnatcol(scrcol() - 1), scrrow());
}

// One column right; a column inside a wide character is passed over to the character after it.
void colright() {
    if (scrcol() >= lastcol) return;
    int col = scrcol() + 1;
    if (lnatcol(col) < col) {
        col = lncol(chnext(lnbuf, lnlen, lncur));
        if (col > lastcol) {
            lnseekcol(scrcol());
            return;
        }
        lnseekcol(col);
    }
    scrgoto(col, scrrow());
}

} // namespace vela
