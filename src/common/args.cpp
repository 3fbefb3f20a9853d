// The argument readers of the commands.
#include "common/args.h"

#include "common/report.h"

namespace vela {

namespace {

// Reads the number at p into value; NUL at p gives -1 silently, a non-digit "bad argument".
int number(const byte* p, std::int16_t* value) {
    if (*p == NUL) return -1;
    if (!getnum(p, value)) {
        cmdsay("bad argument");
        return -1;
    }
    return 1;
}

const byte* nextword(const byte* p) {
    // The first call on a command line steps over the command word itself, each later one over the
    // number just read.
    return skipblanks(skipword(p));
}

bool badblock(int top, int end) {
    // A block of one line, top equal to end, is accepted.
    return top == -1 || end == -1 || top > end;
}

} // namespace

const byte* skipword(const byte* p) {
    while (*p != NUL && *p != ' ') ++p;
    return p;
}

const byte* skipblanks(const byte* p) {
    while (*p == ' ') ++p;
    return p;
}

int argn(const byte* line, std::int16_t* n) {
    return number(nextword(line), n);
}

int argft(const byte* line, std::int16_t* f, std::int16_t* t) {
    const byte* p = nextword(line);
    // Stopping at the first failure shows at most one message, but *f may already be set when *t
    // fails.
    if (number(p, f) < 0) return -1;
    return number(nextword(p), t);
}

int argftn(const byte* line, std::int16_t* f, std::int16_t* t, std::int16_t* n) {
    const byte* p = nextword(line);
    if (number(p, f) < 0) return -1;
    p = nextword(p);
    if (number(p, t) < 0) return -1;
    return number(nextword(p), n);
}

int argrange(const byte* line, int top, int end, std::int16_t* f, std::int16_t* t) {
    // One number alone is no range: with marks at 3 and 7, "list 5" gives 3..7, since markft
    // overwrites the 5 that argft left in *f.
    if (argft(line, f, t) == 1 || markft(top, end, f, t) == 1) return 1;
    stopmacro();
    return -1;
}

int markft(int top, int end, std::int16_t* f, std::int16_t* t) {
    if (badblock(top, end)) return -1;
    *f = static_cast<std::int16_t>(top);
    *t = static_cast<std::int16_t>(end);
    return 1;
}

int markftn(int top, int end, int current, std::int16_t* f, std::int16_t* t, std::int16_t* n) {
    if (badblock(top, end)) return -1;
    *f = static_cast<std::int16_t>(top);
    *t = static_cast<std::int16_t>(current);
    *n = static_cast<std::int16_t>(end - top);
    // This is one less than the lines in the block: marks 3 and 7 give 4, and a single marked line
    // gives 0, so only a negative result means failure.
    return *n;
}

} // namespace vela
