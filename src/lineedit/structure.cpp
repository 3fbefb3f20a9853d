// Opening, inserting, splitting, joining and deleting lines at the cursor. Where the line buffer
// refuses a step half-way, the operation goes back to the line it started on, so the cursor's
// row always shows the current line and no typed text is lost.
#include "lineedit/structure.h"

#include "buffer/linebuf.h"
#include "console/screen.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"

#include <cstring>

namespace vela {

namespace {

// Shows the new current line one row below the cursor's row, scrolling at the bottom.
void showbelow() {
    if (atbottom()) {
        rollup(curline - 23);
        scrgoto(lncolumn(), 24);
        return;
    }
    int r = scrrow();
    drawlines(curline, r + 1, 24 - r);
    scrgoto(lncolumn(), r + 1);
}

// The right part of a split could not be inserted: put the whole line back as it was and the
// cursor where it stood.
void unsplit(const byte* line, int len, int cur, int col, bool atend, int wasdirty) {
    bufup();
    std::memcpy(lnbuf, line, static_cast<std::size_t>(len));
    lnlen = static_cast<std::int16_t>(len);
    if (atend) {
        bufdelete();
        lndirty = static_cast<std::int16_t>(wasdirty);
    } else {
        lndirty = 1;
        lnstore();
    }
    lncur = 0;
    lnredraw();
    lncur = static_cast<std::int16_t>(cur);
    scrgoto(col, scrrow());
}

} // namespace

void lnnewline() {
    if (bufbeyond()) {
        if (bufinsert(lnbuf, lnlen) != 1) return;
        lndirty = 0;
    } else if (lnstore() != 1) {
        return;
    }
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
    drawlines(curline, r, 25 - r);
    scrgoto(lncolumn(), r);
}

void lnsplit() {
    int wasdirty = lndirty;
    bool atend = bufbeyond() == 1;
    lndirty = 0;
    int stored = atend ? bufinsert(lnbuf, lncur) : bufreplace(lnbuf, lncur);
    if (stored != 1) {
        lndirty = static_cast<std::int16_t>(wasdirty);
        return;
    }
    byte line[lnmax];
    int len = lnlen, k = lncur, col = scrcol();
    std::memcpy(line, lnbuf, static_cast<std::size_t>(len));
    lnlen = lncur;
    lncur = 0;
    lnredraw();
    std::memmove(lnbuf, lnbuf + k, static_cast<std::size_t>(len - k));
    lnlen = static_cast<std::int16_t>(len - k);
    if (bufdn() != 1) return;
    if (bufinsert(lnbuf, lnlen) != 1) {
        unsplit(line, len, k, col, atend, wasdirty);
        return;
    }
    int row = atbottom() ? 24 : scrrow() + 1;
    if (atbottom())
        rollup(curline - 23);
    else
        drawlines(curline, scrrow() + 1, 24 - scrrow());
    scrgoto(0, row);
    lnredraw();
}

void lnjoin() {
    if (bufatfirst()) return;
    if (lnstore() != 1) return;
    if (bufup() != 1) return;
    int n = bufcopyline(lnbuf, lnmax);
    if (bufdn() != 1) return;
    int m = n + bufcopyline(lnbuf + (n < lnmax ? n : lnmax), lnmax - n);
    if (m > 79) {
        bufcopyline(lnbuf, lnmax);
        return;
    }
    if (bufup() != 1) return;
    lnlen = static_cast<std::int16_t>(m);
    lndirty = 1;
    if (lnstore() != 1) {
        // No room for the joined line: stay on the line as it is stored.
        lndirty = 0;
        bufdn();
        int len = bufcopyline(lnbuf, lnmax);
        lnlen = static_cast<std::int16_t>(len < lnmax ? len : lnmax);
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
    drawlines(curline, r, 25 - r);
    scrgoto(0, r);
    lnredraw();
}

void lndelline() {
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
    drawlines(curline, r, 25 - r);
    scrgoto(0, r);
}

} // namespace vela
