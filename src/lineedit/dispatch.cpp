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
    if (picked != 1) return;
    putblock();
    clearmarks();
}

void pick() {
    if (pickblock(marktop, markend) == -1) return;
    showmsg("buffer picked");
    setpicked(1);
}

// clang-format off
const command commands[] = {
    {key::linedown, down, after::status},        {key::screenedge, flip, after::statusstop},
    {key::scrolldown, scrolldown, after::nothing}, {key::delunder, lndelchar, after::column},
    {key::openline, lninsline, after::status},    {key::linestart, lnhome, after::column},
    {key::lineend, lnend, after::column},        {key::scrollup, scrollup, after::nothing},
    {key::join, lnjoin, after::status},      {key::gotoline, gotoprompt, after::nothing},
    {key::charright, lnright, after::column},    {key::split, lnsplit, after::status},
    {key::deltoend, lntrunc, after::column},    {key::lineup, up, after::status},
    {key::undoline, lnundo, after::column},      {key::charleft, lnleft, after::column},
    {key::delline, lndelline, after::status},    {key::delbefore, lndelback, after::column},
    {key::marktop, settop, after::nothing},  {key::markend, setend, after::nothing},
    {key::put, put, after::status},          {key::pick, pick, after::nothing},
    {key::colleft, colleft, after::column},  {key::colright, colright, after::column},
    {key::leapup, leapup, after::nothing},   {key::leapdn, leapdn, after::nothing},
    {key::undostep, lnundostep, after::status},
    {key::redostep, lnredostep, after::status},
};
// clang-format on

int countcrs(const byte* p, int n) {
    int k = 0;
    for (int i = 0; i < n; ++i) k += p[i] == CR;
    return k;
}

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
    int n = e - t + 1;
    int size = bufspan(t, n);
    if (size > picksizemax) {
        bufseek(line); // the edit line stays the current line
        showmsg("Not picked: no room");
        stopmacro();
        return -1;
    }
    picksize = static_cast<std::uint16_t>(size);
    bufpick(pickbuf, t, n);
    bufseek(line);
    lnload();
    scrgoto(lnatcol(c), r);
    lnredraw();
    picklines = static_cast<std::uint16_t>(countcrs(pickbuf, picksize));
    return 1;
}

int putblock() {
    if (picksize == 0) return 1;
    int c = scrcol(), r = scrrow();
    if (lnstore() != 1) return -1;
    int k = curline;
    if (bufput(pickbuf, picksize, picklines) != 1) return -1;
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
