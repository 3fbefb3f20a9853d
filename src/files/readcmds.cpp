// The reading commands.
#include "files/readcmds.h"

#include "buffer/linebuf.h"
#include "buffer/undo.h"
#include "common/args.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "lineedit/movement.h"
#include "status/confirm.h"
#include "status/status.h"

namespace vela {

namespace {

// Line 1 current, lines 1 to 23 on rows 2 to 24 (the next prompt moves them up a row); fewer
// when messages are to be said again below them.
void showfromtop() {
    int k = sayrows();
    bufseek(1);
    drawlines(1, 2 + k, lastrow - 1 - k);
    bufseek(1);
}

long cut;      // lines cut to 80 bytes by the reading command that runs
bool stopped;  // a key stopped it
fileid source; // the file it reads
bool known;    // and whether that could be told

// The next line of the file into linebuf, cut to 80 bytes; sysend at the end of the file,
// sysfailed when it cannot be read ("disk read failed" shown), sysstopped when a key stopped the
// read ("read stopped" shown).
int takeline(int handle) {
    int len = sysgetln(handle, linebuf, linemax);
    if (len == sysstopped) stopped = true;
    if (len < 0) return len;
    if (len > linemax) {
        ++cut;
        len = linemax;
    }
    return len;
}

// A reading command begins on the file of the handle.
void readstart(int handle) {
    cut = 0;
    stopped = false;
    known = sysident(handle, &source) == 1;
    sysreadstart();
}

// The lines cut, told once, with their number when there were several.
void saycut() {
    if (cut == 1) cmdsay("line truncated");
    if (cut < 2) return;
    byte msg[80], number[12];
    numstr(static_cast<int>(cut < 32767 ? cut : 32767), number, sizeof number);
    int n = 0;
    for (const char* s = "line truncated: "; *s; ++s) msg[n++] = static_cast<byte>(*s);
    for (int i = 0; number[i] != NUL; ++i) msg[n++] = number[i];
    if (cut > 32767) msg[n++] = '+';
    for (const char* s = " lines cut to 80 bytes"; *s; ++s) msg[n++] = static_cast<byte>(*s);
    msg[n] = NUL;
    cmdsay(msg);
}

// A reading command ends: what it cut (counted for its file), and whether a key stopped it.
void readend() {
    sysreadend();
    if (known) notecut(source, cut);
    saycut();
    if (stopped) cmdsay("read stopped");
}

void closeread() {
    sysclose(rdhandle);
    rdhandle = -1;
    rdname[0] = NUL;
    showrdname(rdname);
}

// Reads up to n lines of the read file in front of the current line. Returns 1 when the file
// ended (and was closed), 0 when n lines were read, -1 when the buffer became full, the file
// could not be read or a key stopped the read (the read file stays open at the next line). What
// comes in from the read file is not a change the emergency copy must keep.
int readlines(long n) {
    int edited = bufedited();
    readstart(rdhandle);
    int result = 0;
    for (long i = 0; i < n; ++i) {
        if (bufcanforce() == -1) {
            result = -1;
            break;
        }
        int len = takeline(rdhandle);
        if (len == sysend) {
            closeread();
            result = 1;
            break;
        }
        if (len < 0 || bufinsertforced(linebuf, len) == -1) {
            result = -1;
            break;
        }
        if (bufdn() == -1) break;
    }
    readend();
    bufkeepedited(edited);
    return result;
}

// The question of rest when the buffer has changed: y clears it, any other key keeps the text
// and reads after it.
bool keepchanged() {
    if (lowcase(ask("buffer not saved. clear? ")) == 'y') return false;
    putnl();
    bufseek(32000);
    return true;
}

void clearall() {
    scrclear();
    saycovered();
    scrgoto(0, lastrow);
    bufinit();
    cmdnote("buffer cleared");
}

} // namespace

namespace {

// Opens the name as the read file and empties the buffer; flag 1: arg is a command line (the
// name follows the command word), 0: arg is the name itself.
void openread(const byte* arg, int flag) {
    if (rdhandle > 0) {
        cmdsay("read file still open");
        return;
    }
    byte name[fnsize];
    if ((flag == 1 ? argfn(arg, name) : takefn(arg, name)) == -1) return;
    if (confirmloss() == 0) return;
    int h = sysopen(name, "r");
    if (h == -1) {
        cmdsay("file not found");
        return;
    }
    copyfn(name, rdname);
    copyfn(name, lastread);
    fileid id;
    if (sysident(h, &id) == 1) forgetcut(id); // its lines are read anew into an empty buffer
    rdhandle = static_cast<std::int16_t>(h);
    sysstylefrom(h);
    showrdname(rdname);
    undoforget();
    bufinit();
}

} // namespace

mode cmdopen(const byte* line) {
    openread(line, 1);
    return mode::stay;
}

void cmdopenword(const byte* word) {
    openread(word, 0);
}

// load is open and rest: when a read file is still open, it goes on reading that one.
mode cmdload(const byte* line) {
    cmdopen(line);
    return cmdrest(line);
}

mode cmdrest(const byte*) {
    if (rdhandle == -1) {
        cmdsay("no read file");
        return mode::stay;
    }
    showrdname(rdname);
    undoforget();
    if (bufchanged() == 0 || !keepchanged()) clearall();
    readlines(0x7fffffffL);
    showfromtop();
    return mode::stay;
}

mode cmdread(const byte* line) {
    if (rdhandle == -1) {
        cmdsay("no read file");
        return mode::stay;
    }
    showrdname(rdname);
    std::int16_t n;
    if (argn(line, &n) == -1 || n < 1) return mode::stay;
    if (bufseek(32000) == -1) return mode::stay;
    undoforget();
    readlines(n);
    showfromtop();
    return mode::stay;
}

mode cmdappend(const byte* line) {
    byte name[fnsize];
    if (argfn(line, name) == -1) return mode::stay;
    int h = sysopen(name, "r");
    if (h == -1) {
        cmdsay("file not found");
        return mode::stay;
    }
    readstart(h);
    for (;;) {
        int len = takeline(h);
        if (len < 0 || bufinsert(linebuf, len) == -1 || bufdn() == -1) break;
    }
    readend();
    sysclose(h);
    int top = curline - (lastrow - 1) > 1 ? curline - (lastrow - 1) : 1;
    int k = sayrows();
    drawlines(top, 2 + k, lastrow - 1 - k);
    bufseek(top);
    return mode::stay;
}

mode cmdcloseread(const byte*) {
    if (rdhandle != -1) closeread();
    return mode::stay;
}

} // namespace vela
