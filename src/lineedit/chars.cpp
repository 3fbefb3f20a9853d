// The character operations. The screen cursor and the cursor index stand in one of three
// relations: on the index, past the end of the line (lncur = lnlen), or inside the blank span of
// the tab before lncur. Typing keeps a line at most 80 bytes and 79 columns; a key that does not
// fit is dropped without a message.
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

// A character typed inside the blank span of the tab at lncur - 1: the tab's left part becomes
// blanks, the character lands in the cursor's column and a tab after it keeps the text after
// the old tab in its columns. Returns false (with lncur on the tab) when the line has no room.
bool filltab(int c) {
    int j = lncur - 1;
    int g = scrcol() - lncols[j];
    if (lncols[lnlen] + g + 1 >= lastcol) {
        lnsetcur(j);
        return false;
    }
    int puttab = tabplace() != tabwidth() - 1 ? 1 : 0;
    lnopen(j + 1, g + puttab);
    for (int i = j; i < j + g; ++i) lnput(i, ' ');
    lnput(j + g, c);
    if (puttab) lnput(j + g + 1, TAB);
    lnsetcur(j + g + 1);
    lnsetdirty(1);
    mapcols(j, lnlen);
    // The blanks start at j, left of the character before the cursor: their cells showed the
    // old tab (in reverse when tabs are shown) and are drawn again.
    lnredrawfrom(j);
    return true;
}

// Overtypes the character at lncur; false when the key is dropped (the line would pass column
// 79), with the line as it was.
bool overtype(int c) {
    byte old = lnbuf[lncur];
    lnput(lncur, c);
    mapcols(lncur, lnlen);
    if (lncols[lnlen] > lastcol) {
        lnput(lncur, old);
        mapcols(lncur, lnlen);
        return false;
    }
    lnsetdirty(1);
    lnsetcur(lncur + 1);
    if (c == TAB || old == TAB)
        lnredraw();
    else
        outch(c);
    return true;
}

void insertat(int c) {
    lnopen(lncur, 1);
    lnput(lncur, c);
    lnsetcur(lncur + 1);
    mapcols(lncur - 1, lnlen);
    if (lncols[lnlen] > lastcol) {
        // Take c out again. Typed inside a tab that could not be filled, c went in before the
        // tab, left of the cursor: the cursor first goes onto its index, else lndelback would
        // take it for a cursor past the end and only move it.
        placecursor();
        lndelback();
        return;
    }
    lnsetdirty(1);
    lnredraw();
}

// Blanks up to the cursor's column, so that the next character lands there.
void padtocursor() {
    int from = lnlen;
    int want = lnlen + scrcol() - lncolumn();
    lnpad(want < lnmax ? want : lnmax);
    lnsetcur(lnlen);
    mapcols(from, lnlen);
}

} // namespace

void lnover(int c) {
    if (lncur >= lnlen) {
        lninsert(c);
        return;
    }
    if (lnbuf[lncur] == c) {
        lnright();
        return;
    }
    if (lnbuf[lncur] == TAB && tabplace() != tabwidth() - 1) {
        lninsert(c);
        return;
    }
    int before = lncur;
    if (aftertab() && filltab(c)) return;
    // A dropped key leaves the cursor as it was, inside the tab it could not fill.
    if (!overtype(c)) lnsetcur(before);
}

void lninsert(int c) {
    if (lnlen == lnmax) return;
    if (lncur == lnlen && pastend()) padtocursor();
    if (lnlen == lnmax) return; // the blanks filled the line: the character does not fit
    if (aftertab() && filltab(c)) return;
    insertat(c);
}

void lndelback() {
    if (pastend()) {
        scrgoto(scrcol() - 1, scrrow());
        return;
    }
    if (lncur == 0) return;
    lnsetdirty(1);
    lncut(lncur - 1, 1);
    lnsetcur(lncur - 1);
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
        lnsetcur(lncur - 1);
        lnsetlen(lnlen - 1);
    } else {
        lncut(lncur, 1);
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
    lnsetdirty(1);
    int k = 1;
    while (lncur + k < lnlen && lnbuf[lncur + k] != c) ++k;
    lncut(lncur, k);
    lnredraw();
}

void lnsearch(int c) {
    if (lncur == lnlen) return;
    int at = lncur + 1;
    while (at < lnlen && lnbuf[at] != c) ++at;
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
        lnsetcur(lncur - 1);
        placecursor();
    }
}

void lnright() {
    if (pastend()) {
        scrgoto(scrcol() + 1 < lastcol ? scrcol() + 1 : lastcol, scrrow());
    } else if (insidetab()) {
        placecursor();
    } else if (lncur < lnlen) {
        lnsetcur(lncur + 1);
        placecursor();
    } else {
        scrgoto(scrcol() + 1 < lastcol ? scrcol() + 1 : lastcol, scrrow());
    }
}

void colleft() {
    if (scrcol() <= 0) return;
    scrgoto(scrcol() - 1, scrrow());
    lnseekcol(scrcol());
}

void colright() {
    if (scrcol() >= lastcol) return;
    scrgoto(scrcol() + 1, scrrow());
    lnseekcol(scrcol());
}

} // namespace vela
