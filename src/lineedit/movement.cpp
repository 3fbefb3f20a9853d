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
    if (canscrup()) {
        scrup();
        drawlines(k + lastrow - 1, lastrow, 1);
    } else {
        drawlines(k, 1, lastrow);
    }
}

void rolldn(int k) {
    if (canscrdn()) {
        scrdn();
        drawlines(k, 1, 1);
    } else {
        drawlines(k, 1, lastrow);
    }
}

int atbottom() {
    return scrrow() == lastrow ? 1 : 0;
}
int attop() {
    return scrrow() == 1 ? 1 : 0;
}

int lndown() {
    int c = scrcol();
    if (lnstore() != 1) return -1;
    if (bufatlast()) {
        stopmacro();
        return 1;
    }
    if (bufdn() != 1) return -1;
    lnload();
    c = lnatcol(c);
    if (atbottom()) {
        rollup(curline - (lastrow - 1));
        scrgoto(c, lastrow);
    } else {
        scrgoto(c, scrrow() + 1);
    }
    return 1;
}

int lnup() {
    int c = scrcol();
    if (lnstore() != 1) return -1;
    if (bufatfirst()) {
        stopmacro();
        return 1;
    }
    if (bufup() != 1) return -1;
    lnload();
    c = lnatcol(c);
    if (attop()) {
        rolldn(curline);
        scrgoto(c, 1);
    } else {
        scrgoto(c, scrrow() - 1);
    }
    return 1;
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
