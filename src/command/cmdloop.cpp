// The command loop and the command table.
#include "command/cmdloop.h"
#include "status/confirm.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "command/bufcmds.h"
#include "command/patterns.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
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
#include "status/status.h"

namespace vela {

namespace {

constexpr int stay = 0; // a command that does not end command mode
constexpr int toinsert = 2;
constexpr int toedit = 3;
constexpr int toexit = 4;

std::int16_t entryline; // curline when command mode was entered
std::int16_t entryrow;  // the cursor's row then
std::int16_t entrytop;  // the line then shown on row 1

byte cmdline[80];
bool keepmsg; // the last command left a message in the status line's field

bool blank(const byte* text) {
    for (; *text != NUL; ++text)
        if (*text != ' ') return false;
    return true;
}

// Each command returns stay or the next mode.
int append(const byte* line) {
    return cmdappend(line), stay;
}
int change(const byte* line) {
    return cmdchange(line, marktop, markend), stay;
}
int clear(const byte*) {
    return cmdclear(), stay;
}
int count(const byte* line) {
    return cmdcount(line), stay;
}
int list(const byte* line) {
    return cmdlist(line, marktop, markend), stay;
}
int open(const byte* line) {
    return cmdopen(line, 1), stay;
}
int name(const byte* line) {
    return cmdname(line), stay;
}
int write(const byte* line) {
    return cmdwrite(line), stay;
}
int rename(const byte* line) {
    return cmdrename(line), stay;
}
int delname(const byte* line) {
    return cmddelname(line), stay;
}
int closewrite(const byte*) {
    return cmdclosewrite(), stay;
}
int showtab(const byte*) {
    return tabshow(), stay;
}
int hidetab(const byte*) {
    return tabhide(), stay;
}
int closeread(const byte*) {
    return cmdcloseread(), stay;
}
int save(const byte* line) {
    return cmdsave(line), stay;
}
int read(const byte* line) {
    return cmdread(line), stay;
}
int search(const byte* line) {
    return cmdsearch(line, marktop, markend), stay;
}
int tabs(const byte* line) {
    return cmdtabs(line), stay;
}
int rest(const byte* line) {
    return cmdrest(line), stay;
}
int extract(const byte* line) {
    return cmdextract(line, marktop, markend), stay;
}

int load(const byte* line) {
    cmdopen(line, 1);
    cmdrest(line);
    return stay;
}

int remove(const byte* line) {
    cmddelete(line, marktop, markend);
    marktop = markend = -1;
    picked = 1;
    return stay;
}

int move(const byte* line) {
    cmdmove(line, marktop, markend, curline);
    marktop = markend = -1;
    return stay;
}

int copy(const byte* line) {
    cmdcopy(line, marktop, markend, curline);
    marktop = markend = -1;
    return stay;
}

// Leaves once nothing is lost without the user's word: the text saved or given up, the read
// file's unread lines given up when a write file takes the output, the write file closed.
int dos(const byte*) {
    if (confirmloss() == 0) return stay;
    if (wrthandle != -1 && rdhandle != -1 && sysmoreleft(rdhandle) &&
        confirm("Read file not finished.  Proceed  ? ") == 0)
        return stay;
    if (wrtclose(0) == -1) return stay;
    return toexit;
}

int find(const byte*) {
    int col = cmdfind();
    if (col >= 0) {
        gotoline(curline, col);
        return toedit;
    }
    bufseek(entryline);
    lnload();
    cmdsay("pattern not found");
    return stay;
}

int help(const byte*) {
    scrclear();
    scrgoto(0, 24);
    cmdsay("open <f/n> | name <f/n> | rename <f/n> | delname <f/n>");
    cmdsay("load <f/n> | append <f/n> | rest | read <n> | write <n> | save");
    cmdsay("extract [<f t>] | closeread | closewrite");
    cmdsay("clear | delete [<f t>] | move [<f t n>] | copy [<f t n>]");
    cmdsay("find | search [<f t>] | change [<f t>] | list [<f t>]");
    cmdsay("tabs <n> | showtab | hidetab | help | dos | g <n> | count <n>");
    return stay;
}

struct command {
    const char* word;
    bool stopsrecorder; // recording and replay end before the command runs
    int (*run)(const byte* line);
};

const command commands[] = {
    {"append", false, append},   {"change", false, change},   {"clear", true, clear},
    {"count", false, count},     {"delete", false, remove},   {"dos", true, dos},
    {"find", false, find},       {"list", false, list},       {"open", true, open},
    {"load", true, load},        {"name", true, name},        {"write", true, write},
    {"rename", true, rename},    {"delname", true, delname},  {"closewrite", true, closewrite},
    {"showtab", false, showtab}, {"hidetab", false, hidetab}, {"closeread", true, closeread},
    {"help", true, help},        {"save", true, save},        {"read", true, read},
    {"move", false, move},       {"copy", false, copy},       {"search", true, search},
    {"tabs", false, tabs},       {"rest", true, rest},        {"extract", true, extract},
};

// g alone goes back to the entry line, g and a number to that line.
int gotocommand(const byte* line) {
    const byte* p = line + 1;
    while (*p == ' ') ++p;
    std::int16_t n;
    if (*p == NUL) {
        gotoline(entryline, 0);
        return toedit;
    }
    if (getnum(p, &n)) {
        gotoline(n, 0);
        return toedit;
    }
    cmdsay("bad line number");
    return stay;
}

// A command word runs with its messages kept, so that what its own drawing covers is said again
// at its end; a message it put in the status line's field stays there until the next command.
int runword(const command& c, const byte* line) {
    if (c.stopsrecorder) stopmacro();
    int shown = msgcount();
    saystart();
    int mode = c.run(line);
    sayend();
    keepmsg = msgcount() != shown && !blank(msgtext());
    return mode;
}

int runcommand(const byte* line) {
    if (lowcase(line[0]) == 'g') return gotocommand(line);
    for (const command& c : commands)
        if (cmdmatch(line, c.word) == 1) return runword(c, line);
    stopmacro();
    cmdsay("command not found");
    return stay;
}

// Leaving on code 5 or 14: the text rows as they were on entry, or the current line on row 1
// when a command moved it.
int leave(int code) {
    if (curline == entryline) {
        lnload();
        drawlines(entrytop, 1, 24);
        scrgoto(0, entryrow);
    } else {
        gotoline(curline, 0);
    }
    return code == key::edit ? toedit : toinsert;
}

void readcommand() {
    scrgoto(0, 24);
    putnl();
    if (keepmsg)
        showstatus();
    else
        showmsg("command:");
    keepmsg = false;
    journalidle();
    promptline(cmdline, 0);
    putnl();
    showstatus();
}

} // namespace

int cmdmatch(const byte* line, const char* word) {
    int i = 0;
    for (; word[i] != 0; ++i)
        if (lowcase(line[i]) != word[i]) return 0;
    return line[i] == ' ' || line[i] == TAB || line[i] == NUL ? 1 : 0;
}

int cmdmode() {
    // Commands work on the line buffer, so the edit line must be in it first; when it cannot be
    // stored (the error has been shown) the editor stays with the changed line in edit mode.
    if (lnstore() != 1) return toedit;
    entryline = curline;
    entryrow = static_cast<std::int16_t>(scrrow());
    entrytop = static_cast<std::int16_t>(entryline - entryrow + 1);
    for (;;) {
        readcommand();
        if (cmdline[0] == key::edit || cmdline[0] == key::insert) return leave(cmdline[0]);
        int mode = runcommand(cmdline);
        if (mode != stay) return mode;
    }
}

} // namespace vela
