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

// 1 when the text can grow by `bytes` (fewer than 0: it shrinks) and take `more` more lines
// with buffree still below bufceil, as the line buffer's own growth demands; else the line
// buffer's report and -1.
int roomfor(int bytes, int more) {
    bufview v = bufstate();
    if (v.buffree + bytes < v.bufceil && lastline + more <= bufmaxlines) return 1;
    usererr("main buffer is full");
    stopmacro();
    return -1;
}

// The line buffer failed a split half-way (it has reported a damaged text): the left part has
// replaced the line, so the edit line takes the whole line back, marked changed, and the row
// shows it with the cursor where it stood.
void keepwhole(int len, int cur, int col) {
    lnsetlen(len);
    lnsetdirty(1);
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
    if (roomfor(1, 1) != 1) return;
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

void lnsplit() {
    bool atend = bufbeyond() == 1;
    int len = lnlen, k = lncur, col = scrcol();
    // The whole split at once: the left part in the line's place and the right part after it.
    int grows = atend ? len + 2 : len + 1 - buflinelength();
    if (roomfor(grows, atend ? 2 : 1) != 1) return;
    // The changes typed on the line are a step of their own, stored whole before the split.
    if (lndirty == 1) {
        if (lnstore() != 1) return;
        atend = bufbeyond() == 1;
    }
    int wasdirty = lndirty;
    lnsetdirty(0);
    int stored = atend ? bufinsert(lnbuf, k) : bufreplace(lnbuf, k);
    if (stored != 1) {
        lnsetdirty(wasdirty);
        return;
    }
    lnsetlen(k); // the left part is drawn on its row; the right part is still in the edit line
    lnsetcur(0);
    lnredraw();
    if (bufdn() != 1) {
        keepwhole(len, k, col);
        return;
    }
    if (bufinsert(lnbuf + k, len - k) != 1) {
        bufup();
        keepwhole(len, k, col);
        return;
    }
    lnsetlen(len);
    lncut(0, k);
    int row = atbottom() ? lastrow : scrrow() + 1;
    if (atbottom())
        rollup(curline - (lastrow - 1));
    else
        drawlines(curline, scrrow() + 1, lastrow - scrrow());
    scrgoto(0, row);
    lnredraw();
}

void lnjoin() {
    if (bufatfirst()) return;
    if (lnstore() != 1) return;
    if (bufup() != 1) return;
    byte joined[lnmax];
    int n = bufcopyline(joined, lnmax);
    if (bufdn() != 1) return;
    int m = n + bufcopyline(joined + (n < lnmax ? n : lnmax), lnmax - n);
    // Too long, or no room for the previous line to grow by the current one: the edit line stays
    // the current line, and a refusal for room is reported on the cursor's line.
    if (m > lastcol || (m > n && roomfor(m - n, 0) != 1)) return;
    if (bufup() != 1) return;
    lnset(joined, m);
    lnsetdirty(1);
    if (lnwrite() != 1) {
        // The room was there, so the line buffer found its text damaged and has said so: stay
        // on the line as it is stored.
        lnsetdirty(0);
        bufdn();
        byte line[lnmax];
        int len = bufcopyline(line, lnmax);
        lnset(line, len < lnmax ? len : lnmax);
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
