// The read and write files' handles and names, and the file-name argument.
#include "files/filestate.h"

#include "command/args.h"
#include "files/fileio.h"

namespace vela {

std::int16_t rdhandle = -1;
std::int16_t wrthandle = -1;
byte rdname[fnsize];
byte wrtname[fnsize];

int argfn(const byte* line, byte* dest) {
    return takefn(skipblanks(skipword(line)), dest);
}

int takefn(const byte* name, byte* dest) {
    if (checkfn(name) == -1) return -1;
    copyfn(name, dest);
    return 1;
}

void filestateboot() {
    rdhandle = wrthandle = -1;
    rdname[0] = wrtname[0] = NUL;
}

} // namespace vela
