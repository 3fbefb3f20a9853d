// The read and write files' handles and names, and the file-name argument.
#include "files/filestate.h"

#include "common/args.h"
#include "common/charset.h"
#include "console/text.h"
#include "platform/fsname.h"

#include <cstring>

namespace vela {

std::int16_t rdhandle = -1;
std::int16_t wrthandle = -1;
byte rdname[fnsize];
byte wrtname[fnsize];
byte lastread[fnsize];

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

cutfile cuts[maxcut];
long unplaced; // lines cut from files that found no free entry

bool held;       // the options hold the character set
charset heldset; // and which

cutfile* cutentry(const fileid& id) {
    for (cutfile& c : cuts)
        if (c.lines > 0 && c.id.dev == id.dev && c.id.ino == id.ino) return &c;
    return nullptr;
}

} // namespace

void notecut(const fileid& id, long lines) {
    if (lines <= 0) return;
    cutfile* c = cutentry(id);
    for (int i = 0; !c && i < maxcut; ++i)
        if (cuts[i].lines == 0) c = &cuts[i];
    if (!c) {
        unplaced += lines;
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
    return (c ? c->lines : 0) + unplaced;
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
    held = true;
    heldset = set;
    settextcharset(set);
}

int charsetheld(charset* set) {
    if (held) *set = heldset;
    return held ? 1 : 0;
}

void filestateboot() {
    held = false;
    rdhandle = wrthandle = -1;
    rdname[0] = wrtname[0] = lastread[0] = NUL;
    for (cutfile& c : cuts) c.lines = 0;
    unplaced = 0;
}

} // namespace vela
