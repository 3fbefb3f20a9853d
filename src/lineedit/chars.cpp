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

void removeat(int at, int count) {
    std::memmove(lnbuf + at, lnbuf + at + count, static_cast<std::size_t>(lnlen - at - count));
    lnlen = static_cast<std::int16_t>(lnlen - count);
}

// A character typed inside the blank span of the tab at lncur - 1: the tab's left part becomes
// blanks, the character lands in the cursor's column and a tab after it keeps the text after
// the old tab in its columns. Returns false (with lncur on the tab) when the line has no room.
bool filltab(int c) {
    int j = lncur - 1;
    int g = scrcol() - lncols[j];
    if (lncols[lnlen] + g + 1 >= lastcol) {
        lncur = static_cast<std::int16_t>(j);
        return false;
    }
    int puttab = tabplace() != tabwidth() - 1 ? 1 : 0;
    int tail = lnlen - j - 1;
    std::memmove(lnbuf + j + g + 1 + puttab, lnbuf + j + 1, static_cast<std::size_t>(tail));
    std::memset(lnbuf + j, ' ', static_cast<std::size_t>(g));
    lnbuf[j + g] = static_cast<byte>(c);
    if (puttab) lnbuf[j + g + 1] = TAB;
    lnlen = static_cast<std::int16_t>(lnlen + g + puttab);
    lncur = static_cast<std::int16_t>(j + g + 1);
    lndirty = 1;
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
    lnbuf[lncur] = static_cast<byte>(c);
    mapcols(lncur, lnlen);
    if (lncols[lnlen] > lastcol) {
        lnbuf[lncur] = old;
        mapcols(lncur, lnlen);
        return false;
    }
    lndirty = 1;
    ++lncur;
    if (c == TAB || old == TAB)
        lnredraw();
    else
        outch(c);
    return true;
}

void insertat(int c) {
    std::memmove(lnbuf + lncur + 1, lnbuf + lncur, static_cast<std::size_t>(lnlen - lncur));
    lnbuf[lncur] = static_cast<byte>(c);
    ++lncur;
    ++lnlen;
    mapcols(lncur - 1, lnlen);
    if (lncols[lnlen] > lastcol) {
        // Take c out again. Typed inside a tab that could not be filled, c went in before the
        // tab, left of the cursor: the cursor first goes onto its index, else lndelback would
        // take it for a cursor past the end and only move it.
        placecursor();
        lndelback();
        return;
    }
    lndirty = 1;
    lnredraw();
}

// Blanks up to the cursor's column, so that the next character lands there.
void padtocursor() {
    int from = lnlen;
    for (int n = scrcol() - lncolumn(); n > 0 && lnlen < lnmax; --n) lnbuf[lnlen++] = ' ';
    lncur = lnlen;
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
    if (!overtype(c)) lncur = static_cast<std::int16_t>(before);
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
    lndirty = 1;
    removeat(lncur - 1, 1);
    --lncur;
    lnredraw();
}

void lndelchar() {
    if (pastend()) {
        scrgoto(scrcol() - 1, scrrow());
        return;
    }
    lndirty = 1;
    if (lncur == lnlen) {
        if (lncur == 0) return;
        --lncur;
        --lnlen;
    } else {
        removeat(lncur, 1);
    }
    lnredraw();
}

void lntrunc() {
    if (lncur == lnlen) return;
    lndirty = 1;
    lnlen = lncur;
    lnredraw();
}

void lnundo() {
    lnload();
    lnredraw();
    lnhome();
    lndirty = 0;
}

void lnkill(int c) {
    if (lncur == lnlen) return;
    lndirty = 1;
    int k = 1;
    while (lncur + k < lnlen && lnbuf[lncur + k] != c) ++k;
    removeat(lncur, k);
    lnredraw();
}

void lnsearch(int c) {
    if (lncur == lnlen) return;
    ++lncur;
    while (lncur < lnlen && lnbuf[lncur] != c) ++lncur;
    placecursor();
}

void lnhome() {
    lncur = 0;
    scrgoto(0, scrrow());
}

void lnend() {
    lncur = lnlen;
    placecursor();
}

void lnleft() {
    if (pastend()) {
        scrgoto(scrcol() - 1 > 0 ? scrcol() - 1 : 0, scrrow());
    } else if (lncur > 0) {
        --lncur;
        placecursor();
    }
}

void lnright() {
    if (pastend()) {
        scrgoto(scrcol() + 1 < lastcol ? scrcol() + 1 : lastcol, scrrow());
    } else if (insidetab()) {
        placecursor();
    } else if (lncur < lnlen) {
        ++lncur;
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
