// The reading commands.
#include "files/readcmds.h"

#include "buffer/linebuf.h"
#include "buffer/undo.h"
#include "common/args.h"
#include "common/charset.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "lineedit/movement.h"
#include "status/confirm.h"
#include "status/status.h"

#include <cstring>

namespace vela {

namespace {

long cut;      // lines cut to 80 characters by the reading command that runs
bool stopped;  // a key stopped it
fileid source; // the file it reads
bool known;    // and whether that could be told

// The bytes of a line that sysgetln stores: 80 in a code page 437 text, where a character is a
// byte; in a UTF-8 text the bytes of 80 characters at the most.
int readlimit() {
    return utf8mode() ? linebytes : linemax;
}

// The bytes kept of a line of `full` bytes whose first `stored` bytes are at p: its first 80
// characters.
int keepof(const byte* p, int stored, int full) {
    if (full <= linemax) return full;
    return chindex(p, stored < linebytes ? stored : linebytes, linemax);
}

// The next line of the file into dest: what sysgetln gives (ok with the line's full length in
// *len, or end, failed, stopped), and the bytes kept of the line, its first 80 characters, in
// *keep. A failure is reported at once; a stop is noted, for "read stopped".
ioresult takeline(int handle, byte* dest, int* len, int* keep) {
    ioresult r = sysgetln(handle, dest, readlimit(), len);
    if (r == ioresult::failed) usererr("disk read failed");
    if (r == ioresult::stopped) stopped = true;
    if (r == ioresult::ok) *keep = keepof(dest, *len < readlimit() ? *len : readlimit(), *len);
    return r;
}

// A file read from its start into an empty text tells the text's character set by its first
// bytes, unless the options hold it: UTF-8 when every byte from 80h up is part of a valid UTF-8
// sequence, code page 437 when one is not, and the locale's when there is none.
void decideset(int handle) {
    if (lastline != 0 || systell(handle) != 0) return;
    charset held;
    if (charsetheld(&held) == 1) {
        settextcharset(held);
        return;
    }
    const byte* first = nullptr;
    int n = syslookahead(handle, &first);
    detected d = n > 0 ? detectcharset(first, n) : detected::ascii;
    if (d == detected::ascii) d = localeutf8() ? detected::utf8 : detected::cp437;
    settextcharset(d == detected::utf8 ? charset::utf8 : charset::cp437);
}

// A reading command begins on the file of the handle (and a key may stop it from a moment on).
void readstart(int handle) {
    cut = 0;
    stopped = false;
    known = sysident(handle, &source) == 1;
    sysreadstart();
    decideset(handle);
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
    const char* unit = utf8mode() ? " lines cut to 80 characters" : " lines cut to 80 bytes";
    for (const char* s = unit; *s; ++s) msg[n++] = static_cast<byte>(*s);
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
    closedread();
    showrdname(rdname);
}

// The lines read so far, put after the text in its free space, and not yet part of it.
struct run {
    buftail space;
    int used;  // bytes
    int lines; // lines, each ended by its CR
};

void startrun(run* r) {
    r->space = bufspace();
    r->used = r->lines = 0;
}

// The lines of the run become the last lines of the text: 1, or -1 when they filled the area
// ("Caution: main buffer is full" said).
int joinrun(run* r) {
    int ok = bufappend(r->used, r->lines);
    startrun(r);
    return ok;
}

// Before each line the reserve must still hold it: a line of the greatest length of a code page
// 437 text (80 bytes and its CR), or the line itself when it is longer (80 characters of a UTF-8
// text). True when the run has room for a line of keep bytes.
bool roomfor(const run& r, int keep) {
    int need = keep + 1 > bufmaxline ? keep + 1 : bufmaxline;
    return r.lines < r.space.lines && r.used + need <= r.space.room;
}

// The run has no room for a line of keep bytes: it joins the text, and the line buffer says that
// it is full. False then (true only when the text could take the line after all).
bool nomore(run* r, int keep) {
    joinrun(r);
    return bufcanforcelen(keep + 1 > bufmaxline ? keep + 1 : bufmaxline) == -1;
}

// Reads up to n lines of the read file at the end of the text, the current line being the end
// position: lines lying whole in the file's buffer go straight from it into the free space
// after the text, and join the text as a run; the others are read by sysgetln, once the run so
// far has joined the text (the read may wait or report). Returns 1 when the file ended (and was
// closed), 0 when n lines were read, -1 when the buffer became full, the file could not be read
// or a key stopped the read (the read file stays open at the next line). No line taken from the
// file is ever lost: a line the buffer cannot take is left to the file (given back when it had
// to be read to be measured), and the reading stops there. What comes in from the read file is
// not a change the emergency copy must keep.
int readlines(long n) {
    int edited = bufedited();
    readstart(rdhandle);
    int result = 0;
    run r;
    startrun(&r);
    byte scratch[linebytes + 1]; // a line read to be measured before it goes in
    for (long i = 0; i < n; ++i) {
        const byte* line = nullptr;
        int len = syspeekln(rdhandle, &line, 0);
        if (len < 0) {
            joinrun(&r);
            len = syspeekln(rdhandle, &line, 1);
        }
        byte* at = r.space.at + r.used;
        int keep = 0;
        if (len >= 0) {
            keep = keepof(line, len, len);
            if (!roomfor(r, keep) && nomore(&r, keep)) {
                result = -1;
                break;
            }
            at = r.space.at + r.used;
            std::memcpy(at, line, static_cast<std::size_t>(keep));
            systakeln(rdhandle);
        } else {
            // Not seen whole: read by sysgetln, straight into the free space when that has room
            // for the longest line there can be, else into the scratch line to be measured first.
            if (!roomfor(r, linemax) && nomore(&r, linemax)) {
                result = -1;
                break;
            }
            at = r.space.at + r.used;
            bool direct = r.space.room - r.used > readlimit();
            ioresult got = takeline(rdhandle, direct ? at : scratch, &len, &keep);
            if (got == ioresult::end) {
                closeread();
                result = 1;
                break;
            }
            if (got != ioresult::ok) {
                result = -1;
                break;
            }
            if (!direct && !roomfor(r, keep)) {
                sysungetln(rdhandle, scratch, len);
                if (nomore(&r, keep)) {
                    result = -1;
                    break;
                }
                continue; // taken after all (cannot be: the text has no more room than the run)
            }
            if (!direct) std::memcpy(at, scratch, static_cast<std::size_t>(keep));
        }
        if (keep < len) ++cut;
        at[keep] = CR;
        r.used += keep + 1;
        ++r.lines;
        if (r.used >= r.space.below) { // the line that fills the area is the last one taken
            result = -1;
            break;
        }
    }
    if (joinrun(&r) == -1) result = -1;
    readend();
    bufkeepedited(edited);
    return result;
}

// The question of rest when the buffer has changed: y clears it, any other key keeps the text
// and reads after it.
bool keepchanged() {
    if (lowcase(ask("buffer not saved. clear? ")) == 'y') return false;
    putnl();
    bufseek(bufendline);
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
        // A new file named on the command line is the text's file all the same: update makes it.
        if (flag == 0 && !sysexists(name)) textof(name);
        return;
    }
    fileid id;
    if (sysident(h, &id) == 1) forgetcut(id); // its lines are read anew into an empty buffer
    openedread(h, name);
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
    // Where line 1 is: lines read come after it, so it stays there.
    bool attop = curline == 1;
    bufpos top = bufwhere();
    if (bufchanged() == 0 || !keepchanged()) {
        clearall();
        attop = true;
        top = bufwhere();
    }
    readlines(0x7fffffffL);
    drawfromtop(attop ? &top : nullptr);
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
    bool attop = curline == 1;
    bufpos top = bufwhere();
    if (bufseek(bufendline) == -1) return mode::stay;
    undoforget();
    readlines(n);
    drawfromtop(attop ? &top : nullptr);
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
    byte scratch[linebytes + 1]; // one line on its way from the file to the text
    for (;;) {
        int len = 0, keep = 0;
        if (takeline(h, scratch, &len, &keep) != ioresult::ok) break;
        if (keep < len) ++cut;
        if (bufinsert(scratch, keep) == -1 || bufdn() == -1) break;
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
