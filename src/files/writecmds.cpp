// The writing commands.
#include "files/writecmds.h"

#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "buffer/undo.h"
#include "common/args.h"
#include "common/charset.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/text.h"
#include "console/video.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "lineedit/movement.h"
#include "platform/fsname.h"
#include "status/confirm.h"
#include "status/status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vela {

namespace {

constexpr int maxparts = 100; // NAME.vela-part, NAME.vela-part.1 ... tried

byte writing[fnsize];  // where the write file was opened: wrtname, or the temporary file
byte replaces[fnsize]; // the file the temporary file replaces at the close; empty when none
long agreed;           // the lines cut from that file that the user agreed to write back

const char* path(const byte* name) {
    return reinterpret_cast<const char*>(name);
}

// What a write came to, told: 1 when it went well, else -1 after "disk write failed" (the file
// layer has taken a command's write back by then) or "write stopped".
int told(ioresult r) {
    if (r == ioresult::failed) usererr("disk write failed");
    if (r == ioresult::stopped) cmdsay("write stopped");
    return r == ioresult::ok ? 1 : -1;
}

// The write file is closed or given up: nothing is kept of where it went.
void clearwrite() {
    writing[0] = replaces[0] = NUL;
    agreed = 0;
}

// Why a file could not be made or opened, with the system's reason (in the locale's words, shown
// in the screen's glyphs), on the command row.
void saywhy(const char* what, int err) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "%s%s", what, std::strerror(err));
    byte shown[160];
    pcshowname(msg, shown, sizeof shown);
    cmdsay(shown);
}

// A new file of the name on the command line becomes the write file; anything that exists of
// that name (a symlink too) is refused, in one step with the creation.
int wrtcreate(const byte* line) {
    byte name[fnsize];
    if (argfn(line, name) == -1) return -1;
    namedwrite(name);
    int h = syscreatnew(name, 0666);
    if (h == -1) {
        if (errno == EEXIST)
            cmdsay("disk file exists");
        else
            saywhy("cannot create file: ", errno);
        return -1;
    }
    openedwrite(h);
    copyfn(name, writing);
    return 1;
}

// Makes target.vela-part (or target.vela-part.1 ...) exclusively, with the owner and
// permissions of the target (the set-id bits only when the owner could be kept). Returns the
// handle, its name in part, or -1 with errno telling why.
int makepart(const byte* target, byte* part) {
    struct stat st;
    if (sysstatname(target, &st, true) == -1) return -1;
    char base[fnsize];
    int n = std::snprintf(base, sizeof base, "%s.vela-part", path(target));
    if (n < 0 || n >= static_cast<int>(sizeof base)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int h = syscreatnext(bytes(base), maxparts, 0600, part);
    if (h != -1) syslikefile(h, st);
    return h;
}

// Asks before a text with lines cut from the file of the name is written back onto it, when more
// were cut than the user has agreed to already. 1 to go on (the count then agreed to), else 0.
int cutasked(const byte* name) {
    long n = cutlines(name);
    if (n <= agreed) return 1;
    char question[80];
    std::snprintf(question, sizeof question, "%ld lines were cut to 80 %s.  Proceed  ? ", n,
                  utf8mode() ? "characters" : "bytes");
    if (confirm(question) == 0) return 0;
    agreed = n;
    return 1;
}

// The file of the name becomes the write file. An existing regular file is never emptied: the
// text goes to a new file beside it, which takes its place only when the write file is closed,
// so until then the file keeps its old text whatever happens to the editor. A name that does not
// exist yet is created; anything else (a FIFO, a device, a terminal) is opened as it is.
int openback(const byte* name) {
    struct stat st;
    if (sysstatname(name, &st, true) == 1 && S_ISREG(st.st_mode)) {
        if (syswritable(name) == -1) {
            saywhy("cannot open file: ", errno);
            return -1;
        }
        byte target[fnsize];
        int h = sysresolve(name, target) == -1 ? -1 : makepart(target, writing);
        if (h == -1) {
            saywhy("cannot create file: ", errno);
            return -1;
        }
        openedwrite(h);
        copyfn(target, replaces);
        return 1;
    }
    int h = sysopen(name, "w");
    if (h == -1) {
        saywhy(sysexists(name) ? "cannot open file: " : "cannot create file: ", errno);
        return -1;
    }
    openedwrite(h);
    copyfn(name, writing);
    return 1;
}

// The file of the name on the command line becomes the write file, once the user has agreed to
// write back what was cut from it.
int wrtreplace(const byte* line) {
    byte name[fnsize];
    if (argfn(line, name) == -1) return -1;
    namedwrite(name);
    agreed = 0;
    if (cutasked(name) == 0) return -1;
    return openback(name);
}

// Says on the command row where the text that could not take its file's place is.
void saykept() {
    byte shown[fnsize + 16];
    std::memcpy(shown, "text kept in ", 13);
    pcshowname(path(writing), shown + 13, fnsize);
    cmdsay(shown);
}

// The temporary file takes the place of the file it stands for.
int replace() {
    if (sysrename(writing, replaces) == -1) {
        usererr("disk write failed");
        saykept();
        return -1;
    }
    syssyncdir(replaces);
    return 1;
}

void closed() {
    closedwrite();
    clearwrite();
    showwrtname(wrtname);
}

// Closing would replace the read file while it still has lines unread.
bool replacesunread() {
    return replaces[0] != NUL && rdhandle != -1 && syssame(rdhandle, replaces) &&
           sysmoreleft(rdhandle);
}

bool nowritefile() {
    if (wrthandle != -1) return false;
    cmdsay("file not opened");
    return true;
}

// The write file's name still reaches the file the editor writes; else nothing is written.
bool moved() {
    if (syssame(wrthandle, writing)) return false;
    cmdsay("write file moved or deleted");
    stopmacro();
    return true;
}

// Writes the lines from the current one up to line last (or the last line), as one run taken
// straight from the text area, then writes them out and syncs the file. The line after the run
// becomes current, or the line at which a write failed. Returns 1 when every line reached the
// disk (the run written in *written, when given); otherwise the file holds what it held before
// (a failed write is taken back by the file layer before it is reported) and -1 is returned.
int writelines(int last, bufrun* written = nullptr) {
    sysmark(wrthandle);
    bufrun run;
    if (bufspan(last - curline + 1, &run) == -1) {
        sysrollback(wrthandle);
        return -1;
    }
    int done = 0;
    if (told(sysputlines(wrthandle, run.text, run.bytes, &done)) == -1) {
        if (bufspan(done, &run) == 1) bufgoback(run.after);
        return -1;
    }
    bufgoback(run.after);
    if (written) *written = run;
    return told(sysflush(wrthandle));
}

// name and delname: a new write file made by make, when none is open.
void choose(const byte* line, int (*make)(const byte*)) {
    if (wrthandle > 0) {
        cmdsay("write file open");
        return;
    }
    if (make(line) == -1) return;
    showwrtname(wrtname);
}

// update gave up: the temporary file goes, the file it stood for is as it was.
void dropupdate() {
    if (replaces[0] != NUL) sysremove(writing);
    told(sysclose(wrthandle));
    closedwrite();
    clearwrite();
}

// "N lines written to NAME" on the command row.
void saywritten(long lines, const byte* name) {
    byte said[fnsize + 40];
    int n = std::snprintf(reinterpret_cast<char*>(said), 40, "%ld line%s written to ", lines,
                          lines == 1 ? "" : "s");
    pcshowname(path(name), said + n, fnsize);
    cmdsay(said);
}

} // namespace

mode cmdname(const byte* line) {
    choose(line, wrtcreate);
    return mode::stay;
}

mode cmddelname(const byte* line) {
    choose(line, wrtreplace);
    return mode::stay;
}

mode cmdrename(const byte* line) {
    if (wrthandle == -1) {
        cmdsay("no write file - call name");
        return mode::stay;
    }
    if (wrtclose(1) == -1) return mode::stay;
    if (wrtcreate(line) == -1) return mode::stay;
    showwrtname(wrtname);
    return mode::stay;
}

mode cmdwrite(const byte* line) {
    if (nowritefile()) return mode::stay;
    std::int16_t n;
    if (argn(line, &n) == -1) return mode::stay;
    if (moved()) return mode::stay;
    if (bufseek(1) == -1) {
        wrtclose(0);
        return mode::stay;
    }
    // Lines leave the buffer only once they are safely in the file, all in one move.
    bufpos top = bufwhere();
    bufrun run;
    if (writelines(n, &run) == -1) return mode::stay;
    if (n > 0 && lastline > 0) undoforget();
    int edited = bufedited();
    bufgoback(top);
    if (bufremoverun(run) == -1) return mode::stay;
    bufkeepedited(edited);
    int k = sayrows();
    drawlines(curline, 1 + k, lastrow - k);
    if (bufbeyond()) bufsaved();
    bufseek(1);
    return mode::stay;
}

mode cmdsave(const byte*) {
    if (nowritefile() || moved()) return mode::stay;
    int saved = curline;
    if (bufseek(1) == -1) {
        wrtclose(0);
        return mode::stay;
    }
    if (writelines(lastline) == 1 && bufbeyond()) bufsaved();
    bufseek(saved);
    return mode::stay;
}

mode cmdextract(const byte* line) {
    if (nowritefile()) return mode::stay;
    int saved = curline;
    std::int16_t f, t;
    if (argrange(line, marktop, markend, &f, &t) == -1) return mode::stay;
    if (moved()) return mode::stay;
    if (bufseek(f) == -1) return mode::stay;
    writelines(t);
    bufseek(saved);
    return mode::stay;
}

mode cmdclosewrite(const byte*) {
    wrtclose(1);
    return mode::stay;
}

mode cmdupdate(const byte*) {
    if (lastread[0] == NUL) {
        cmdsay("no file name");
        return mode::stay;
    }
    if (wrthandle != -1) {
        cmdsay("write file open");
        return mode::stay;
    }
    if (rdhandle != -1 && sysmoreleft(rdhandle)) {
        cmdsay("read file not finished");
        return mode::stay;
    }
    agreed = 0;
    if (cutasked(lastread) == 0 || openback(lastread) == -1) return mode::stay;
    int saved = curline;
    int ok = bufseek(1) == -1 ? -1 : writelines(lastline);
    bufseek(saved);
    if (ok == -1) {
        dropupdate();
        return mode::stay;
    }
    long lines = syslines(wrthandle);
    if (wrtclose(0) == -1) return mode::stay;
    bufsaved();
    saywritten(lines, lastread);
    return mode::stay;
}

int wrtclose(int ask) {
    if (wrthandle == -1) return 1;
    if (ask == 1 && replacesunread() && confirm("Read file not finished.  Proceed  ? ") == 0)
        return -1;
    bool pending = replaces[0] != NUL;
    // Lines cut from the file since delname asked (a later portion read in) are asked about too.
    if (pending && cutasked(replaces) == 0) return -1;
    int ok = told(sysclose(wrthandle));
    if (ok == 1 && pending)
        ok = replace();
    else if (pending)
        saykept();
    closed();
    return ok;
}

const byte* wrtwriting() {
    return writing;
}

const byte* wrtpending() {
    return replaces;
}

const byte* wrtpartname() {
    return replaces[0] != NUL ? writing : replaces;
}

void writeboot() {
    clearwrite();
}

} // namespace vela
