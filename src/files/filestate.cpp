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

} // namespace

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

void filestateboot() {
    rdhandle = wrthandle = -1;
    rdname[0] = wrtname[0] = lastread[0] = NUL;
}

} // namespace vela
