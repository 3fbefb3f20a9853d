// The command loop and the command table.
#include "command/cmdloop.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "command/bufcmds.h"
#include "command/patterns.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/readcmds.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "lineedit/undokeys.h"
#include "status/confirm.h"
#include "status/status.h"

#include <string>

namespace vela {

namespace {

struct state {
    std::int16_t entryline;    // curline when command mode was entered
    std::int16_t entryrow;     // the cursor's row then
    std::int16_t entrytop;     // the line then shown on row 1
    byte cmdline[cmdlinesize]; // a path after the longest command word is never cut
};
state st;

// Leaves once nothing is lost without the user's word: the text saved or given up, the read
// file's unread lines given up when a write file takes the output, the write file closed.
mode dos(const byte*) {
    if (confirmloss() == 0) return mode::stay;
    if (wrthandle != -1 && rdhandle != -1 && sysmoreleft(rdhandle) &&
        confirm("Read file not finished.  Proceed  ? ") == 0)
        return mode::stay;
    if (wrtclose(0) == -1) return mode::stay;
    return mode::exit;
}

// A match goes to edit mode with the cursor on it; none goes back to the line of entry (to its
// place, kept, when the find starts there: the text is not changed by it).
mode find(const byte*) {
    bool atentry = curline == st.entryline;
    bufpos start = bufwhere();
    int col = cmdfind();
    if (col >= 0) {
        gotoline(curline, col);
        return mode::edit;
    }
    if (atentry)
        bufgoback(start);
    else
        bufseek(st.entryline);
    lnload();
    cmdsay("pattern not found");
    return mode::stay;
}

mode help(const byte*) {
    scrclear();
    scrgoto(0, lastrow);
    cmdsay("open <f/n> | name <f/n> | rename <f/n> | delname <f/n>");
    cmdsay("load <f/n> | append <f/n> | rest | read <n> | write <n> | save");
    cmdsay("extract [<f t>] | closeread | closewrite");
    cmdsay("clear | delete [<f t>] | move [<f t n>] | copy [<f t n>]");
    cmdsay("find | search [<f t>] | change [<f t>] | list [<f t>]");
    cmdsay("tabs <n> | showtab | hidetab | help | dos | g <n> | count <n>");
    cmdsay("update | utf8 | cp437 | undo [<n>] | redo [<n>]");
    return mode::stay;
}

// utf8 and cp437 say how the text's bytes are taken, for the whole text; the bytes stay as they
// are. The text rows are drawn anew when command mode ends.
mode settext(charset set) {
    if (lnstore() != 1) return mode::stay;
    settextcharset(set);
    if (set == charset::cp437)
        cmdsay("the text is code page 437");
    else if (localeutf8())
        cmdsay("the text is UTF-8");
    else
        cmdsay("the text is UTF-8, shown as code page 437");
    return mode::stay;
}

mode utf8word(const byte*) {
    return settext(charset::utf8);
}

mode cp437word(const byte*) {
    return settext(charset::cp437);
}

// The command table: the word, whether recording and replay end before the command runs, and the
// command. Every command takes the command line as typed and returns the next mode, or stay.
struct command {
    const char* word;
    bool stopsrecorder;
    mode (*run)(const byte* line);
};

// clang-format off
constexpr command commands[] = {
    {"append",     false, cmdappend},     {"change",    false, cmdchange},
    {"clear",      true,  cmdclear},      {"count",     false, cmdcount},
    {"delete",     false, cmddelete},     {"dos",       true,  dos},
    {"find",       false, find},          {"list",      false, cmdlist},
    {"open",       true,  cmdopen},       {"load",      true,  cmdload},
    {"name",       true,  cmdname},       {"write",     true,  cmdwrite},
    {"rename",     true,  cmdrename},     {"delname",   true,  cmddelname},
    {"closewrite", true,  cmdclosewrite}, {"showtab",   false, cmdshowtab},
    {"hidetab",    false, cmdhidetab},    {"closeread", true,  cmdcloseread},
    {"help",       true,  help},          {"save",      true,  cmdsave},
    {"read",       true,  cmdread},       {"move",      false, cmdmove},
    {"copy",       false, cmdcopy},       {"search",    true,  cmdsearch},
    {"tabs",       false, cmdtabs},       {"rest",      true,  cmdrest},
    {"extract",    true,  cmdextract},    {"update",    true,  cmdupdate},
    {"utf8",       false, utf8word},      {"cp437",     false, cp437word},
    {"undo",       false, cmdundo},       {"redo",      false, cmdredo},
};
// clang-format on

constexpr bool wordsfit() {
    for (const command& c : commands)
        if (std::char_traits<char>::length(c.word) > cmdwordmax) return false;
    return true;
}
static_assert(wordsfit(), "a command word and a whole path fit on the command prompt");

// g alone goes back to the entry line, g and a number to that line.
mode gotocommand(const byte* line) {
    const byte* p = line + 1;
    while (*p == ' ') ++p;
    std::int16_t n;
    if (*p == NUL) {
        gotoline(st.entryline, 0);
        return mode::edit;
    }
    if (getnum(p, &n)) {
        gotoline(n, 0);
        return mode::edit;
    }
    cmdsay("bad line number");
    return mode::stay;
}

// A command word runs with its messages kept, so that what its own drawing covers is said again
// at its end; a message it put in the status line's field stays there until the next command.
// Its changes of the text are one step of the history (a replay's are all one step).
mode runword(const command& c, const byte* line) {
    if (c.stopsrecorder) stopmacro();
    msgwatch();
    sayopen();
    lnstepend(); // a command's changes are one step
    mode next = c.run(line);
    lnstepend();
    sayclose();
    msgwatchend();
    return next;
}

mode runcommand(const byte* line) {
    if (lowcase(line[0]) == 'g') return gotocommand(line);
    for (const command& c : commands)
        if (cmdmatch(line, c.word) == 1) return runword(c, line);
    stopmacro();
    cmdsay("command not found");
    return mode::stay;
}

// Leaving on code 5 or 14: the text rows as they were on entry, or the current line on row 1
// when a command moved it.
mode leave(int code) {
    if (curline == st.entryline) {
        lnload();
        drawlines(st.entrytop, 1, lastrow);
        scrgoto(0, st.entryrow);
    } else {
        gotoline(curline, 0);
    }
    return code == key::toedit ? mode::edit : mode::insert;
}

// The journal is written at the prompt's first wait, once the prompt is on the screen. False
// when the line was too long for the command line.
bool readcommand() {
    scrgoto(0, lastrow);
    putnl();
    showunlessleft("command:");
    int whole = promptcommand(st.cmdline, sizeof st.cmdline, journalidle);
    putnl();
    showstatus();
    return whole == 1;
}

} // namespace

void cmdloopboot() {
    st = state{};
}

int cmdmatch(const byte* line, const char* word) {
    int i = 0;
    for (; word[i] != 0; ++i)
        if (lowcase(line[i]) != word[i]) return 0;
    return line[i] == ' ' || line[i] == TAB || line[i] == NUL ? 1 : 0;
}

mode cmdmode() {
    // Commands work on the line buffer, so the edit line must be in it first; when it cannot be
    // stored (the error has been shown) the editor stays with the changed line in edit mode.
    if (lnstore() != 1) return mode::edit;
    st.entryline = curline;
    st.entryrow = static_cast<std::int16_t>(scrrow());
    st.entrytop = static_cast<std::int16_t>(st.entryline - st.entryrow + 1);
    for (;;) {
        if (!readcommand()) {
            // A command run on what fitted could name the wrong file.
            stopmacro();
            cmdsay("command line too long");
            continue;
        }
        if (st.cmdline[0] == key::toedit || st.cmdline[0] == key::toinsert)
            return leave(st.cmdline[0]);
        mode next = runcommand(st.cmdline);
        if (next != mode::stay) return next;
    }
}

} // namespace vela
