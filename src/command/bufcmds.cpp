// The buffer and setting commands.
#include "command/bufcmds.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "buffer/undo.h"
#include "command/cmdloop.h"
#include "common/args.h"
#include "common/charset.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "lineedit/dispatch.h"
#include "lineedit/movement.h"
#include "status/confirm.h"

namespace vela {

namespace {

struct block {
    std::int16_t f, t, n; // the n lines from line f go in front of line t
    int from, to, lines;  // the same clamped to the text, and the lines the text really holds
};

// The arguments of copy and move, checked: false when there is nothing to do or the target lies
// inside the block or right after it.
bool copyargs(const byte* line, int top, int end, int current, block* b) {
    if (argftn(line, &b->f, &b->t, &b->n) == -1 &&
        markftn(top, end, current, &b->f, &b->t, &b->n) == -1) {
        stopmacro();
        return false;
    }
    if (b->t == b->f) return false;
    b->from = bufclamp(b->f);
    b->to = bufclamp(b->t);
    int present = b->from <= lastline ? lastline - b->from + 1 : 0;
    b->lines = b->n < present ? (b->n > 0 ? b->n : 0) : present;
    bool inside = b->f < b->t && b->t <= b->f + b->n;
    // Numbers outside the text can clamp a target into the block; refuse that too.
    bool clampedinside = b->from < b->to && b->to < b->from + b->lines;
    if (inside || clampedinside) {
        cmdsay("interleaving not permitted");
        stopmacro();
        return false;
    }
    return true;
}

} // namespace

mode cmdclear(const byte*) {
    if (confirmloss() == 0) return mode::stay;
    scrclear();
    scrgoto(0, lastrow);
    bufinit();
    cmdsay("buffer cleared");
    return mode::stay;
}

namespace {

void deletelines(const byte* line, int top, int end) {
    std::int16_t f, t;
    if (argrange(line, top, end, &f, &t) == -1) return;
    if (f > t) return;
    if (f < 1) f = 1; // line numbers below 1 mean line 1, and no more lines than f..t
    if (pickblock(f, t) == 1) cmdsay("deleted lines saved in pick buffer");
    if (bufseek(f) == -1) return;
    if (bufremove(t - f + 1) == -1) {
        stopmacro();
        return;
    }
    int k = sayrows();
    drawlines(curline, 1 + k, lastrow - k);
}

void copylines(const byte* line, int top, int end, int current) {
    block b;
    if (!copyargs(line, top, end, current, &b)) return;
    bufcopylines(b.f, b.t, b.n);
    drawfromtop();
}

void movelines(const byte* line, int top, int end, int current) {
    block b;
    if (!copyargs(line, top, end, current, &b)) return;
    int copied = 0;
    if (bufcopylines(b.f, b.t, b.n, &copied) == 1 && copied > 0) {
        // The copy stands in front of the target; the block is still at its line when the
        // target lies after it, else it has moved down by the lines copied.
        bufseek(b.to > b.from ? b.from : b.from + copied);
        bufremove(copied);
    }
    drawfromtop();
}

} // namespace

// The marks are used up by delete, copy and move, whatever they did; the pick buffer counts as
// filled after delete.
mode cmddelete(const byte* line) {
    deletelines(line, marktop, markend);
    clearmarks();
    setpicked(true);
    return mode::stay;
}

mode cmdcopy(const byte* line) {
    copylines(line, marktop, markend, curline);
    clearmarks();
    return mode::stay;
}

mode cmdmove(const byte* line) {
    movelines(line, marktop, markend, curline);
    clearmarks();
    return mode::stay;
}

mode cmdlist(const byte* line) {
    int saved = curline;
    std::int16_t f, t;
    if (argrange(line, marktop, markend, &f, &t) == -1) return mode::stay;
    for (int i = f > 1 ? f : 1; i <= t;) {
        setprint(0);
        if (keystop() == 1) break;
        setprint(1);
        if (bufseek(i++) == -1) break;
        if (bufbeyond()) {
            stopmacro();
            break;
        }
        byte text[linebytes + 1]; // the first 80 characters of the line and its CR
        int len = bufcopyline(text, linebytes);
        text[chindex(text, len < linebytes ? len : linebytes, linemax)] = CR;
        puttext(text, 0);
        putnl();
    }
    setprint(0);
    bufseek(saved);
    if (sysprtdone() == -1) {
        stopmacro();
        cmdsay("printer not ready");
    }
    return mode::stay;
}

mode cmdtabs(const byte* line) {
    std::int16_t n;
    if (argn(line, &n) == -1) {
        stopmacro();
        return mode::stay;
    }
    settabs(n);
    return mode::stay;
}

mode cmdcount(const byte* line) {
    std::int16_t n;
    if (argn(line, &n) == -1) return mode::stay;
    setcount(n);
    return mode::stay;
}

mode cmdshowtab(const byte*) {
    tabshow();
    return mode::stay;
}

mode cmdhidetab(const byte*) {
    tabhide();
    return mode::stay;
}

namespace {

// Moves n steps with move (1 when the command line gives no number); the text rows are drawn
// from the first line the last step changed, which is current, as after delete.
void steps(const byte* line, int (*move)(), const char* none) {
    std::int16_t n = 1;
    if (*skipblanks(skipword(line)) != NUL && argn(line, &n) == -1) {
        stopmacro();
        return;
    }
    int moved = 0;
    for (; moved < n; ++moved) {
        if (move() == 0) {
            cmdsay(none);
            stopmacro();
            break;
        }
    }
    if (moved == 0) return;
    int k = sayrows();
    drawlines(curline, 1 + k, lastrow - k);
}

} // namespace

mode cmdundo(const byte* line) {
    steps(line, undoback, "nothing to undo");
    return mode::stay;
}

mode cmdredo(const byte* line) {
    steps(line, undoforward, "nothing to redo");
    return mode::stay;
}

} // namespace vela
