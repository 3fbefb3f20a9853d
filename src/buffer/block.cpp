// Block copy, pick and put on the line buffer, and the pick buffer.
#include "buffer/block.h"

#include "buffer/linebuf.h"
#include "common/report.h"

#include <cstring>

namespace vela {

namespace {

struct state {
    byte pickbuf[picksizemax];
    std::uint16_t picksize;
    std::uint16_t picklines;
    bool picked;
};
state st;

int blockerr(const char* msg) {
    usererr(msg);
    stopmacro();
    return -1;
}

bool room(int bytes, int lines) {
    return bufhasroom(bytes) == 1 && lastline + lines <= bufmaxlines;
}

// Fills the gap of `size` bytes just opened at `gap` with the run that stood at `run` before the
// gap opened. A run that lies wholly above the gap has moved up by size; one that straddles the
// gap is copied in its two parts.
void fillgap(byte* area, int run, int gap, int size) {
    if (run + size <= gap) {
        sysmove(size, area + gap, area + run);
    } else if (run >= gap) {
        sysmove(size, area + gap, area + run + size);
    } else {
        int below = gap - run;
        sysmove(below, area + gap, area + run);
        sysmove(size - below, area + gap + below, area + gap + size);
    }
}

// A span of 0 bytes for a run that starts at a line present: the walk failed (a run of one or
// more lines holds at least its CRs).
bool spanfailed(int a, int n) {
    return n > 0 && a <= lastline;
}

int countcrs(const byte* p, int n) {
    int k = 0;
    for (int i = 0; i < n; ++i) k += p[i] == CR;
    return k;
}

} // namespace

int bufspan(int k, int n) {
    if (n <= 0) return 0;
    int line = bufclamp(k);
    if (bufseek(line) != 1) return 0;
    int start = bufstate().bufp;
    for (int i = 0; i < n && bufbeyond() == 0; ++i)
        if (bufseek(++line) != 1) return 0;
    return bufstate().bufp - start;
}

int bufcopylines(int a, int b, int n, int* copied) {
    if (copied) *copied = 0;
    a = bufclamp(a);
    b = bufclamp(b);
    if (a == b) return 1;
    int size = bufspan(a, n);
    int lines = curline - a; // the span walked to the line after the run
    if (size == 0) return spanfailed(a, n) ? -1 : 1;
    if (bufseek(a) != 1) return -1;
    int run = bufstate().bufp;
    if (bufseek(b) != 1) return -1;
    int gap = bufstate().bufp;
    if (!room(size, lines)) return blockerr("insufficient room in buffer for copy or move");
    bufopen(size, lines);
    fillgap(bufstate().area, run, gap, size);
    bufseek(1);
    if (copied) *copied = lines;
    return 1;
}

int bufpick(byte* dest, int a, int n) {
    if (n == 0) return 1;
    int size = bufspan(a, n);
    if (size == 0) return spanfailed(bufclamp(a), n) ? -1 : 1;
    if (bufseek(bufclamp(a)) != 1) return -1;
    bufview v = bufstate();
    sysmove(size, dest, v.area + v.bufp);
    return 1;
}

int bufput(const byte* src, int bytes, int lines) {
    if (bytes == 0) return 1;
    if (!room(bytes, lines)) return blockerr("insufficient room in buffer for put");
    int gap = bufstate().bufp;
    bufopen(bytes, lines);
    sysmove(bytes, bufstate().area + gap, src);
    bufseek(1);
    return 1;
}

pickview pickbuffer() {
    return pickview{st.pickbuf, st.picksize, st.picklines, st.picked};
}

int pickfill(int a, int n) {
    int size = bufspan(a, n);
    if (size > picksizemax) return 0;
    st.picksize = static_cast<std::uint16_t>(size);
    bufpick(st.pickbuf, a, n);
    st.picklines = static_cast<std::uint16_t>(countcrs(st.pickbuf, st.picksize));
    return 1;
}

int pickput() {
    return bufput(st.pickbuf, st.picksize, st.picklines);
}

void setpicked(bool flag) {
    st.picked = flag;
}

void pickboot() {
    st = state{};
}

} // namespace vela
