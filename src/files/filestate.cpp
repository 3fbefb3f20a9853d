// The read and write files' handles and names, and the file-name argument.
#include "files/filestate.h"

#include "common/args.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "platform/fsname.h"
#include "platform/pckeys.h"

#include <cstring>

namespace vela {

namespace {

int toolong() {
    cmdsay("file name too long");
    return -1;
}

// The files that lines were cut from. When more files than that had lines cut, the lines of the
// others are counted for every file, so that the question is asked too often rather than never.
constexpr int maxcut = 32;

struct cutfile {
    fileid id;
    long lines; // 0: a free entry
};

struct filesstate {
    std::int16_t rdhandle = -1;
    std::int16_t wrthandle = -1;
    byte rdname[fnsize] = {};
    byte wrtname[fnsize] = {};
    byte lastread[fnsize] = {};
    cutfile cuts[maxcut] = {};
    long unplaced = 0;                // lines cut from files that found no free entry
    bool held = false;                // the options hold the character set
    charset heldset = charset::cp437; // and which
};

filesstate st;

cutfile* cutentry(const fileid& id) {
    for (cutfile& c : st.cuts)
        if (c.lines > 0 && c.id.dev == id.dev && c.id.ino == id.ino) return &c;
    return nullptr;
}

// A key stops a long read or write, and a pipe or a device that stalls is waited on together
// with the keyboard.
bool keystop() {
    return keypoll() > 0;
}

int keywait(int fd, bool out, int ms, bool keys) {
    return out ? pcwaitout(fd, ms, keys ? 1 : 0) : kbdwaitfd(fd, ms, keys ? 1 : 0);
}

const syswaits keyboard = {keystop, keywait};

} // namespace

const std::int16_t& rdhandle = st.rdhandle;
const std::int16_t& wrthandle = st.wrthandle;
const byte (&rdname)[fnsize] = st.rdname;
const byte (&wrtname)[fnsize] = st.wrtname;
const byte (&lastread)[fnsize] = st.lastread;

void openedread(int handle, const byte* name) {
    copyfn(name, st.rdname);
    copyfn(name, st.lastread);
    st.rdhandle = static_cast<std::int16_t>(handle);
}

void closedread() {
    st.rdhandle = -1;
    st.rdname[0] = NUL;
}

void textof(const byte* name) {
    copyfn(name, st.lastread);
}

void namedwrite(const byte* name) {
    copyfn(name, st.wrtname);
}

void openedwrite(int handle) {
    st.wrthandle = static_cast<std::int16_t>(handle);
}

void closedwrite() {
    st.wrthandle = -1;
    st.wrtname[0] = NUL;
}

void notecut(const fileid& id, long lines) {
    if (lines <= 0) return;
    cutfile* c = cutentry(id);
    for (int i = 0; !c && i < maxcut; ++i)
        if (st.cuts[i].lines == 0) c = &st.cuts[i];
    if (!c) {
        st.unplaced += lines;
        return;
    }
    c->id = id;
    c->lines += lines;
}

void forgetcut(const fileid& id) {
    if (cutfile* c = cutentry(id)) c->lines = 0;
}

long cutlines(const byte* name) {
    fileid id;
    if (sysidentname(name, &id) == -1) return 0;
    const cutfile* c = cutentry(id);
    return (c ? c->lines : 0) + st.unplaced;
}

int argfn(const byte* line, byte* dest) {
    const byte* name = skipblanks(skipword(line));
    byte typed[fnsize];
    int n = 0;
    for (; name[n] != NUL; ++n)
        if (n == fnmax) return toolong();
    while (n > 0 && name[n - 1] == ' ') --n;
    std::memcpy(typed, name, static_cast<std::size_t>(n));
    typed[n] = NUL;
    if (checkfn(typed) == -1) return -1;
    if (pcfsname(typed, reinterpret_cast<char*>(dest), fnsize, utf8mode()) < 0) return toolong();
    return 1;
}

int takefn(const byte* name, byte* dest) {
    if (checkfn(name) == -1) return -1;
    if (std::strlen(reinterpret_cast<const char*>(name)) > static_cast<std::size_t>(fnmax))
        return toolong();
    copyfn(name, dest);
    return 1;
}

void holdcharset(charset set) {
    st.held = true;
    st.heldset = set;
    settextcharset(set);
}

int charsetheld(charset* set) {
    if (st.held) *set = st.heldset;
    return st.held ? 1 : 0;
}

void filestateboot() {
    st = filesstate{};
    syssetwaits(&keyboard);
}

} // namespace vela
