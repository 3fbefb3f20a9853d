// The undo and redo keys. After a step has moved, the first line it changed is current. When
// that line is on the screen, its row and the rows below it are drawn again (nothing above it
// changed); otherwise it is shown on the middle row (or on its own row near the top of the
// text), with the text around it.
#include "lineedit/undokeys.h"

#include "buffer/linebuf.h"
#include "buffer/undo.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "status/status.h"

namespace vela {

namespace {

constexpr int middle = 12; // the row of a line brought from off the screen

void showchanged(int top) {
    int line = curline;
    if (line >= top && line < top + lastrow) {
        int row = line - top + 1;
        drawlines(line + 1, row + 1, lastrow - row);
        scrgoto(0, row);
    } else {
        int row = line < middle ? line : middle;
        drawlines(line - row + 1, 1, lastrow);
        scrgoto(0, row);
    }
    lnload();
    lnredraw();
}

void turn(int (*move)(), const char* none) {
    if (lnstore() != 1) return;
    int top = curline - scrrow() + 1; // the line on row 1
    if (move() == 0) {
        showmsg(none);
        stopmacro();
        return;
    }
    showchanged(top);
}

} // namespace

void lnstepend() {
    if (recorderstate().replaying == 0) undoclose();
}

void lnundostep() {
    turn(undoback, "nothing to undo");
}

void lnredostep() {
    turn(undoforward, "nothing to redo");
}

} // namespace vela
