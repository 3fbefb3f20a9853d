// The writing commands.
#include "files/writecmds.h"

#include "buffer/linebuf.h"
#include "command/args.h"
#include "console/text.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "lineedit/movement.h"
#include "status/status.h"

namespace vela {

namespace {

// A new file of the name on the command line becomes the write file; an existing one is refused.
int wrtcreate(const byte* line) {
    if (argfn(line, wrtname) == -1) return -1;
    if (sysexists(wrtname)) {
        cmdsay("disk file exists");
        return -1;
    }
    int h = syscreat(wrtname);
    if (h == -1) return -1;
    wrthandle = static_cast<std::int16_t>(h);
    return 1;
}

// The file of the name on the command line, created or emptied, becomes the write file.
int wrtreplace(const byte* line) {
    if (argfn(line, wrtname) == -1) return -1;
    int h = sysopen(wrtname, "w");
    if (h == -1) return -1;
    wrthandle = static_cast<std::int16_t>(h);
    return 1;
}

void closewrite() {
    sysclose(wrthandle);
    wrthandle = -1;
    wrtname[0] = NUL;
    showwrtname(wrtname);
}

bool nowritefile() {
    if (wrthandle != -1) return false;
    cmdsay("file not opened");
    return true;
}

// Writes the lines from the current one while curline <= last and lines remain, then writes
// them out to the file. Returns 1 when every line reached the file, else -1.
int writelines(int last) {
    while (curline <= last && curline <= lastline) {
        int len = bufcopyline(linebuf, 80);
        if (sysputln(wrthandle, linebuf, len < 80 ? len : 80) == -1) return -1;
        if (bufdn() == -1) return -1;
    }
    return sysflush(wrthandle);
}

} // namespace

namespace {

// name and delname: a new write file made by make, when none is open.
void choose(const byte* line, int (*make)(const byte*)) {
    if (wrthandle > 0) {
        cmdsay("write file open");
        return;
    }
    if (make(line) == -1) return;
    showwrtname(wrtname);
}

} // namespace

void cmdname(const byte* line) {
    choose(line, wrtcreate);
}

void cmddelname(const byte* line) {
    choose(line, wrtreplace);
}

void cmdrename(const byte* line) {
    if (wrthandle == -1) {
        cmdsay("no write file - call name");
        return;
    }
    closewrite();
    if (wrtcreate(line) == -1) return;
    showwrtname(wrtname);
}

void cmdwrite(const byte* line) {
    if (nowritefile()) return;
    std::int16_t n;
    if (argn(line, &n) == -1) return;
    if (bufseek(1) == -1) {
        closewrite();
        return;
    }
    // Lines leave the buffer only once they are safely in the file.
    if (writelines(n) == -1) return;
    if (bufseek(1) == -1 || bufremove(n) == -1) return;
    drawlines(curline, 1, 24);
    if (bufbeyond()) bufsaved();
    bufseek(1);
}

void cmdsave(const byte*) {
    if (nowritefile()) return;
    int saved = curline;
    if (bufseek(1) == -1) {
        closewrite();
        return;
    }
    if (writelines(lastline) == 1 && bufbeyond()) bufsaved();
    bufseek(saved);
}

void cmdextract(const byte* line, int top, int end) {
    if (nowritefile()) return;
    int saved = curline;
    std::int16_t f, t;
    if (argrange(line, top, end, &f, &t) == -1) return;
    if (bufseek(f) == -1) return;
    writelines(t);
    bufseek(saved);
}

void cmdclosewrite() {
    if (wrthandle != -1) closewrite();
}

} // namespace vela
