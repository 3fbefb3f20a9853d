// Movement between lines and pages, one-row scrolling at the screen edges, and line drawing.
#include "lineedit/movement.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "lineedit/editline.h"
#include "status/status.h"

namespace vela {

namespace {

// A readable pace for the continuous scrolls: about 50 lines a second.
constexpr int scrollpace = 20;

void scrollloop(const char* msg, int (*atedge)(), int (*step)()) {
    showmsg(msg);
    while (!atedge() && !keystop() && step() != -1) kbdpace(scrollpace);
    showstatus();
}

// One line down or up, the screen column kept: at the first or last line it stays (and stops a
// replay); on the edge row the text scrolls by one row.
int linestep(bool down) {
    int c = scrcol();
    if (lnstore() != 1) return -1;
    if (down ? bufatlast() : bufatfirst()) {
        stopmacro();
        return 1;
    }
    if ((down ? bufdn() : bufup()) != 1) return -1;
    lnload();
    c = lnatcol(c);
    int edge = down ? lastrow : 1;
    if (scrrow() != edge) {
        scrgoto(c, scrrow() + (down ? 1 : -1));
        return 1;
    }
    if (down)
        rollup(curline - (lastrow - 1));
    else
        rolldn(curline);
    scrgoto(c, edge);
    return 1;
}

} // namespace

void drawlines(int first, int row, int count) {
    saycovered();
    bufpos saved = bufwhere();
    for (int i = 0; i < count; ++i) {
        scrgoto(0, row + i);
        drawline(first + i);
    }
    bufgoback(saved);
}

void drawfromtop(const bufpos* top) {
    int k = sayrows();
    if (top)
        bufgoback(*top);
    else
        bufseek(1);
    drawlines(1, 2 + k, lastrow - 1 - k);
}

void drawline(int n) {
    if (bufseek(n) != 1) {
        diskerr(" line deleted");
        scrclreol();
        stopmacro();
        return;
    }
    if (bufbeyond()) {
        scrclreol();
        return;
    }
    bufview v = bufstate();
    if (puttext(v.area + v.bufp, 0) < lastcol) scrclreol();
}

void rollup(int k) {
    scrup();
    drawlines(k + lastrow - 1, lastrow, 1);
}

void rolldn(int k) {
    scrdn();
    drawlines(k, 1, 1);
}

int atbottom() {
    return scrrow() == lastrow ? 1 : 0;
}
int attop() {
    return scrrow() == 1 ? 1 : 0;
}

int lndown() {
    return linestep(true);
}

int lnup() {
    return linestep(false);
}

int lnflip() {
    int stored = lnstore();
    if (stored != 1) return stored;
    int row = scrrow();
    if (row <= 12) {
        for (; row < lastrow && !bufatlast(); ++row)
            if (bufdn() != 1) return -1;
    } else {
        for (; row > 1 && !bufatfirst(); --row)
            if (bufup() != 1) return -1;
    }
    lnload();
    scrgoto(lncolumn(), row);
    return 1;
}

int gotoline(int n, int index) {
    if (lnstore() == -1) return -1;
    if (bufseek(n) == -1) return -1;
    if (bufbeyond() && bufup() == -1) return -1;
    drawlines(curline, 1, lastrow);
    lnload();
    lnsetcur(index < lnlen ? index : lnlen); // the start of the character that holds it
    scrgoto(lncolumn(), 1);
    return 1;
}

void scrolldown() {
    scrollloop("Scroll down", bufatlast, lndown);
}
void scrollup() {
    scrollloop("Scroll up", bufatfirst, lnup);
}

void leapup() {
    int n = curline - 20 > 1 ? curline - 20 : 1;
    if (!bufatfirst()) gotoline(n, 0);
    showstatus();
}

void leapdn() {
    if (!bufatlast()) gotoline(curline + 20, 0);
    showstatus();
}

} // namespace vela
