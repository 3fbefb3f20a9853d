// Putting a journal back into the text, the edit line, the read file and the messages.
#include "files/journalrecover.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/screen.h"
#include "console/text.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journalplace.h"
#include "files/journalstore.h"
#include "files/journalwhen.h"
#include "lineedit/editline.h"
#include "platform/fsname.h"
#include "status/status.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace vela {

namespace {

struct recovery {
    jstate found;
    char path[pathmax];
    int resumeline;  // after a recovery: the recovered line, until edit or insert mode is entered
    int resumeindex; // and the cursor's index in it that the journal recorded
};

recovery rec;

const char* str(const byte* b) {
    return reinterpret_cast<const char*>(b);
}

// A name from the journal: relative again when it lies under the working directory.
void copyfield(const jbytes& f, byte* dest) {
    long long n = f.len < fnmax ? f.len : fnmax;
    std::memcpy(dest, f.at, static_cast<std::size_t>(n));
    dest[n] = NUL;
    char cwd[PATH_MAX];
    if (n == 0 || !getcwd(cwd, sizeof cwd)) return;
    std::size_t k = std::strlen(cwd);
    const char* name = str(dest);
    if (std::strncmp(name, cwd, k) == 0 && name[k] == '/' && name[k + 1] != 0)
        std::memmove(dest, dest + k + 1, static_cast<std::size_t>(n) - k);
}

// The name as the screen shows it.
const char* shown(const byte* name, byte* dest, int size) {
    pcshowname(str(name), dest, size);
    return str(dest);
}

// The file is the read file the journal recorded: the same device, inode, size and time.
bool recorded(const struct stat& st) {
    const jstate& f = rec.found;
    return S_ISREG(st.st_mode) && static_cast<long long>(st.st_dev) == f.readdev &&
           static_cast<long long>(st.st_ino) == f.readino && st.st_size == f.readsize &&
           st.st_mtim.tv_sec == f.mtimesec && st.st_mtim.tv_nsec == f.mtimensec;
}

// The read file again at its offset, when its name still reaches the very file it was; what to
// say of it (nullptr when there was none). Nothing else of that name is opened, and a journal of
// version 1, which does not know the file's device and inode, never opens its read file again.
const char* reopenread() {
    const jstate& f = rec.found;
    if (f.read.len == 0) return nullptr;
    if (f.version < 2) return "read file not opened again: the journal is of an older vela";
    byte name[fnsize];
    copyfield(f.read, name);
    struct stat st;
    int h = sysstatname(name, &st, true) == 1 && recorded(st) ? sysopen(name, "r") : -1;
    if (h == -1 || sysstat(h, &st) != 1 || !recorded(st) || sysseek(h, f.readat) != 1) {
        if (h != -1) sysclose(h);
        return "read file changed since: not opened again";
    }
    openedread(h, name);
    showrdname(rdname);
    return "read file opened again where it was";
}

// Which write file was open and where the lines written to it are, so that the user chooses one:
// a write file is never opened again from the journal's paths. A file that was to take the place
// of another at the close still stands beside it, and the other was not replaced.
void saywrite() {
    const jstate& f = rec.found;
    if (f.write.len == 0) return;
    static byte name[fnsize], writing[fnsize], replaced[fnsize], a[fnsize], b[fnsize];
    static char msg[2 * fnsize + 80];
    copyfield(f.write, name);
    copyfield(f.writing, writing);
    copyfield(f.replaced, replaced);
    std::snprintf(msg, sizeof msg, "write file was %s: name it again", shown(name, a, fnsize));
    cmdsay(msg);
    if (f.replaced.len > 0)
        std::snprintf(msg, sizeof msg, "%s holds the %lld bytes written; %s not replaced",
                      shown(writing, a, fnsize), f.length, shown(replaced, b, fnsize));
    else if (f.length > 0)
        std::snprintf(msg, sizeof msg, "%s holds the %lld bytes written", shown(name, a, fnsize),
                      f.length);
    else
        return;
    cmdsay(msg);
}

void puttextback() {
    bufinit();
    const char* p = rec.found.text.at;
    const char* end = p + rec.found.text.len;
    while (p < end) {
        const char* cr =
            static_cast<const char*>(std::memchr(p, CR, static_cast<std::size_t>(end - p)));
        int len = static_cast<int>(cr - p);
        bufinsertforced(reinterpret_cast<const byte*>(p), len < lnmax ? len : lnmax);
        bufdn();
        p = cr + 1;
    }
    bufseek(1);
    if (bufchanged() == 0 && lastline > 0) {
        byte first[lnmax];
        int len = bufcopyline(first, lnmax);
        bufreplace(first, len < lnmax ? len : lnmax);
    }
    bufkeepedited(1);
}

// The text's character set as the journal has it. A journal of an older vela does not record
// it: it is decided from the text's bytes as a read decides it, the locale's for a text of ASCII
// alone.
charset recordedset() {
    const jstate& f = rec.found;
    if (f.hasset) return f.utf8 ? charset::utf8 : charset::cp437;
    switch (detectcharset(reinterpret_cast<const byte*>(f.text.at), static_cast<int>(f.text.len))) {
    case detected::utf8: return charset::utf8;
    case detected::cp437: return charset::cp437;
    case detected::ascii: break;
    }
    return localeutf8() ? charset::utf8 : charset::cp437;
}

// The edit line and the cursor as the journal has them.
void putcursorback() {
    const jstate& f = rec.found;
    if (f.editline > 0 && f.editline <= lastline + 1) {
        bufseek(static_cast<int>(f.editline));
        lnload();
        lnset(reinterpret_cast<const byte*>(f.edit.at), static_cast<int>(f.edit.len));
        lnsetdirty(1);
        mapcols(0, lnlen);
    } else {
        bufseek(static_cast<int>(f.line));
        lnload();
    }
    lnsetcur(f.col < lnlen ? (f.col > 0 ? static_cast<int>(f.col) : 0) : lnlen);
    rec.resumeline = curline;
    rec.resumeindex = lncur;
}

} // namespace

void recoverboot() {
    rec.resumeline = 0;
}

bool takejournal(const char* path) {
    std::snprintf(rec.path, sizeof rec.path, "%s", path);
    return rec.path[0] != 0 && readjournal(rec.path, &rec.found) == jfound::found;
}

void recoverjournal() {
    const jstate& f = rec.found;
    settextcharset(recordedset());
    puttextback();
    syssetstyle(f.dos ? linestyle::dos : linestyle::unix);
    if (f.file.len > 0) {
        byte file[fnsize];
        copyfield(f.file, file);
        textof(file);
    }
    const char* rd = reopenread();
    putcursorback();
    adoptjournal(rec.path);
    journalstale();
    char t[40], msg[120];
    saytime(f.time, t, sizeof t);
    std::snprintf(msg, sizeof msg, "recovered %lld lines from the journal of %s", f.lines, t);
    cmdsay(msg);
    if (rd) cmdsay(rd);
    saywrite();
}

void resumecursor() {
    if (rec.resumeline == 0) return;
    bool untouched = curline == rec.resumeline && lncur == 0;
    int index = rec.resumeindex;
    rec.resumeline = 0;
    if (!untouched) return;
    lnsetcur(index < lnlen ? index : lnlen);
    scrgoto(lncolumn(), scrrow());
}

void saytime(long long t, char* dest, int size) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    std::strftime(dest, static_cast<std::size_t>(size), "%Y-%m-%d %H:%M", &tm);
}

} // namespace vela
