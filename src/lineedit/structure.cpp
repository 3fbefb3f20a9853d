// Opening, inserting, splitting, joining and deleting lines at the cursor. Room in the line
// buffer is checked before the step that needs it, while the current line is still the cursor's
// line: a refused key reports once, on that line, and leaves it as the line buffer held it after
// the last store (a split stores nothing at all then), a changed edit line still marked changed.
// The cursor's row always shows the current line.
#include "lineedit/structure.h"

#include "buffer/linebuf.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "lineedit/undokeys.h"
#include "status/status.h"

#include <cstring>

namespace vela {

namespace {

// Shows the new current line one row below the cursor's row, scrolling at the bottom.
void showbelow() {
    if (atbottom()) {
        rollup(curline - (lastrow - 1));
        scrgoto(lncolumn(), lastrow);
        return;
    }
    int r = scrrow();
    drawlines(curline, r + 1, lastrow - r);
    scrgoto(lncolumn(), r + 1);
}

// The line buffer failed a split half-way (it has reported a damaged text): the left part has
// replaced the line and the edit line still holds the whole line, marked changed; the row shows
// it with the cursor where it stood.
void keepwhole(int cur, int col) {
    lnsetcur(0);
    lnredraw();
    lnsetcur(cur);
    scrgoto(col, scrrow());
}

} // namespace

void lnnewline() {
    if (bufbeyond()) {
        // What was typed there is a step of its own, as a stored line is.
        bool typed = lndirty == 1;
        if (typed) lnstepend();
        if (bufinsert(lnbuf, lnlen) != 1) return;
        lnsetdirty(0);
        if (typed) lnstepend();
    } else if (lnstore() != 1) {
        return;
    }
    // Checked before the move down, so that a refusal reports the line the cursor stays on.
    if (bufneedroom(1, 1) != 1) return;
    if (bufdn() != 1) return;
    if (bufinsert(lnbuf, 0) != 1) {
        bufup();
        return;
    }
    lnload();
    showbelow();
}

void lninsline() {
    if (lnstore() != 1) return;
    if (bufinsert(lnbuf, 0) != 1) return;
    lnload();
    if (attop()) {
        rolldn(curline);
        scrgoto(lncolumn(), 1);
        return;
    }
    int r = scrrow();
    drawlines(curline, r, lastrow + 1 - r);
    scrgoto(lncolumn(), r);
}

splitsize lnsplitsize(int stored) {
    return {lnlen + 2 - stored, bufbeyond() ? 2 : 1};
}

splitresult lnbreak() {
    int len = lnlen, k = lncur;
    int wasdirty = lndirty;
    lnsetdirty(0);
    int stored = bufbeyond() ? bufinsert(lnbuf, k) : bufreplace(lnbuf, k);
    if (stored != 1) {
        lnsetdirty(wasdirty);
        return splitresult::nothing;
    }
    if (bufdn() != 1) {
        lnsetdirty(1);
        return splitresult::leftonly;
    }
    if (bufinsert(lnbuf + k, len - k) != 1) {
        bufup();
        lnsetdirty(1);
        return splitresult::leftonly;
    }
    lncut(0, k);
    lnsetcur(0);
    mapcols(0, lnlen);
    return splitresult::done;
}

void lnsplit() {
    int k = lncur, col = scrcol();
    // The whole split at once: the left part in the line's place and the right part after it.
    splitsize need = lnsplitsize(bufbeyond() ? 0 : buflinelength() + 1);
    if (bufneedroom(need.bytes, need.lines) != 1) return;
    // The changes typed on the line are a step of their own, stored whole before the split.
    if (lndirty == 1 && lnstore() != 1) return;
    int row = scrrow();
    splitresult r = lnbreak();
    if (r == splitresult::nothing) return;
    if (r == splitresult::leftonly) {
        keepwhole(k, col);
        return;
    }
    drawlines(curline - 1, row, 1); // the left part, on its row
    if (row == lastrow)
        rollup(curline - (lastrow - 1));
    else
        drawlines(curline, row + 1, lastrow - row);
    scrgoto(0, row == lastrow ? lastrow : row + 1);
    lnredraw();
}

void lnjoin() {
    if (bufatfirst()) return;
    int at = chcount(lnbuf, lncur); // the cursor's character: the same one of the joined line
    if (lnstore() != 1) return;
    if (bufup() != 1) return;
    byte joined[lnmax];
    int n = bufcopyline(joined, lnmax);
    if (bufdn() != 1) return;
    int m = n + bufcopyline(joined + (n < lnmax ? n : lnmax), lnmax - n);
    // More than 79 characters, or no room for the previous line to grow by the current one: the
    // edit line stays the current line, and a refusal for room is reported on the cursor's line.
    if (m > lnmax || chcount(joined, m) > lastcol || (m > n && bufneedroom(m - n, 0) != 1)) return;
    if (bufup() != 1) return;
    lnset(joined, m);
    lnsetcur(chindex(joined, m, at));
    lnsetdirty(1);
    if (lnwrite() != 1) {
        // The room was there, so the line buffer found its text damaged and has said so: stay
        // on the line as it is stored.
        lnsetdirty(0);
        bufdn();
        byte line[lnmax];
        int len = bufcopyline(line, lnmax);
        lnset(line, len < lnmax ? len : lnmax);
        lnsetcur(chindex(lnbuf, lnlen, at));
        return;
    }
    if (bufdn() != 1 || bufdelete() != 1 || bufup() != 1) return;
    if (attop()) {
        // Row 1 showed the line that was appended, so the joined line is drawn from its start:
        // lnredraw alone would leave the old text left of the character before the cursor.
        drawlines(curline, 1, 1);
        lnredraw();
        return;
    }
    int r = scrrow() - 1;
    drawlines(curline, r, lastrow + 1 - r);
    scrgoto(0, r);
    lnredraw();
}

void lndelline() {
    // A changed line goes as typed: its changes are stored first, as a step of their own, so
    // that undo brings the line back as it was shown (as the line buffer held it when the text
    // area has no room for the changes).
    if (lndirty == 1 && lnfits() == 1 && lnstore() != 1) return;
    if (bufdelete() != 1) return;
    if (bufbeyond()) {
        if (bufup() != 1) return;
        lnload();
        if (attop()) {
            lnredraw();
        } else {
            scrclrline();
            scrgoto(0, scrrow() - 1);
        }
        return;
    }
    lnload();
    if (attop()) {
        rollup(curline);
        scrgoto(0, 1);
        return;
    }
    int r = scrrow();
    drawlines(curline, r, lastrow + 1 - r);
    scrgoto(0, r);
}

} // namespace vela
