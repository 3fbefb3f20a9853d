// The dispatch table of the shared key commands, and pick, put and Goto.
#include "lineedit/dispatch.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "lineedit/structure.h"
#include "lineedit/undokeys.h"
#include "status/status.h"

namespace vela {

namespace {

// What is redrawn after a command.
enum class after { nothing, status, column, statusstop };

struct command {
    int code;
    void (*run)();
    after then;
};

void down() {
    lndown();
}
void up() {
    lnup();
}
void flip() {
    lnflip();
}

void settop() {
    setmarktop(curline);
    showmsg("marked buff top");
}

void setend() {
    setmarkend(curline);
    showmsg("marked buff end");
}

void put() {
    if (!pickbuffer().picked) return;
    putblock();
    clearmarks();
}

void pick() {
    if (pickblock(marktop, markend) == -1) return;
    showmsg("buffer picked");
    setpicked(true);
}

// The shared key commands, one row a key code; the keys that give each code are beside it.
const command commands[] = {
    {key::linedown, down, after::status},          // Down, Ctrl-D
    {key::screenedge, flip, after::statusstop},    // Home, Ctrl-F
    {key::scrolldown, scrolldown, after::nothing}, // PgDn, Ctrl-G
    {key::delunder, lndelchar, after::column},     // Backspace, Ctrl-H
    {key::openline, lninsline, after::status},     // Ins, Ctrl-J, Ctrl-Enter
    {key::linestart, lnhome, after::column},       // Ctrl-Left, Ctrl-K
    {key::lineend, lnend, after::column},          // Ctrl-Right, Ctrl-L
    {key::scrollup, scrollup, after::nothing},     // PgUp, Ctrl-O
    {key::join, lnjoin, after::status},            // Alt-2, Ctrl-P
    {key::gotoline, gotoprompt, after::nothing},   // F3, Ctrl-Q
    {key::charright, lnright, after::column},      // Right, Ctrl-R
    {key::split, lnsplit, after::status},          // Alt-1, Ctrl-S
    {key::deltoend, lntrunc, after::column},       // F5, Ctrl-T
    {key::lineup, up, after::status},              // Up, Ctrl-U
    {key::undoline, lnundo, after::column},        // F6, Ctrl-X
    {key::charleft, lnleft, after::column},        // Left, Ctrl-Y
    {key::delline, lndelline, after::status},      // Del, Ctrl-Z
    {key::delbefore, lndelback, after::column},    // End, Ctrl-Backspace
    {key::marktop, settop, after::nothing},        // F7
    {key::markend, setend, after::nothing},        // F8
    {key::put, put, after::status},                // F10
    {key::pick, pick, after::nothing},             // F9
    {key::colleft, colleft, after::column},        // Alt-minus
    {key::colright, colright, after::column},      // Alt-equals
    {key::leapup, leapup, after::nothing},         // Ctrl-PgUp
    {key::leapdn, leapdn, after::nothing},         // Ctrl-PgDn
    {key::undostep, lnundostep, after::status},    // Alt-U, Alt-Backspace
    {key::redostep, lnredostep, after::status},    // Alt-R
};

} // namespace

int dokey(int code) {
    for (const command& c : commands) {
        if (c.code != code) continue;
        c.run();
        if (c.then == after::status || c.then == after::statusstop) showstatus();
        if (c.then == after::column) showcol();
        if (c.then == after::statusstop) stopmacro();
        return 1;
    }
    return 0;
}

int pickblock(int t, int e) {
    if (e < t || e == -1 || t == -1) {
        stopmacro();
        return -1;
    }
    int c = scrcol(), r = scrrow();
    if (lnstore() != 1) return -1;
    int line = curline;
    int filled = pickfill(t, e - t + 1);
    bufseek(line); // the edit line stays the current line
    if (filled == 0) {
        showmsg("Not picked: no room");
        stopmacro();
        return -1;
    }
    lnload();
    scrgoto(lnatcol(c), r);
    lnredraw();
    return 1;
}

int putblock() {
    if (pickbuffer().size == 0) return 1;
    int c = scrcol(), r = scrrow();
    if (lnstore() != 1) return -1;
    int k = curline;
    if (pickput() != 1) return -1;
    bufseek(k);
    if (r != lastrow) drawlines(k + 1, r + 1, lastrow - r);
    lnload();
    scrgoto(0, r);
    lnredraw();
    lnsetcur(chindex(lnbuf, lnlen, c)); // the old column taken as a character's index
    scrgoto(lncolumn(), r);
    return 1;
}

void gotoprompt() {
    int c = scrcol(), r = scrrow();
    byte reply[promptbytes(0)]; // room for a reply at any column
    msgprompt("Goto: ", reply);
    std::int16_t n;
    // When the line cannot be left (no room to store it), the cursor goes back all the same.
    if (!getnum(reply, &n) || gotoline(n, 0) == -1) scrgoto(c, r);
}

} // namespace vela
