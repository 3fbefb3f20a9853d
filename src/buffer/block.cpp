// Block copy, pick and put on the line buffer, and the pick buffer.
#include "buffer/block.h"

#include "buffer/linebuf.h"
#include "common/report.h"

#include <cstring>

namespace vela {

byte pickbuf[picksizemax];
std::uint16_t picksize;
std::uint16_t picklines;

namespace {

int refuse(const char* msg) {
    usererr(msg);
    stopmacro();
    return -1;
}

bool room(int bytes, int lines) {
    return bufhasroom(bytes) == 1 && lastline + lines <= bufmaxlines;
}

// Fills the gap of d bytes just opened at t with the run that stood at s before the gap opened.
// A run that lies wholly above the gap has moved up by d; one that straddles the gap is copied
// in its two parts.
void fillgap(byte* area, int s, int t, int d) {
    if (s + d <= t) {
        sysmove(d, area + t, area + s);
    } else if (s >= t) {
        sysmove(d, area + t, area + s + d);
    } else {
        int below = t - s;
        sysmove(below, area + t, area + s);
        sysmove(d - below, area + t + below, area + t + d);
    }
}

// A span of 0 bytes for a run that starts at a line present: the walk failed (a run of one or
// more lines holds at least its CRs).
bool spanfailed(int a, int n) {
    return n > 0 && a <= lastline;
}

} // namespace

int bufspan(int k, int n) {
    if (n <= 0) return 0;
    k = bufclamp(k);
    if (bufseek(k) != 1) return 0;
    int start = bufstate().bufp;
    for (int i = 0; i < n && bufbeyond() == 0; ++i)
        if (bufseek(++k) != 1) return 0;
    return bufstate().bufp - start;
}

int bufcopylines(int a, int b, int n, int* copied) {
    if (copied) *copied = 0;
    a = bufclamp(a);
    b = bufclamp(b);
    if (a == b) return 1;
    int d = bufspan(a, n);
    int m = curline - a;
    if (d == 0) return spanfailed(a, n) ? -1 : 1;
    if (bufseek(a) != 1) return -1;
    int s = bufstate().bufp;
    if (bufseek(b) != 1) return -1;
    int t = bufstate().bufp;
    if (!room(d, m)) return refuse("insufficient room in buffer for copy or move");
    bufopen(d, m);
    fillgap(bufstate().area, s, t, d);
    bufseek(1);
    if (copied) *copied = m;
    return 1;
}

int bufpick(byte* dest, int a, int n) {
    if (n == 0) return 1;
    int c = bufspan(a, n);
    if (c == 0) return spanfailed(bufclamp(a), n) ? -1 : 1;
    if (bufseek(bufclamp(a)) != 1) return -1;
    bufview v = bufstate();
    sysmove(c, dest, v.area + v.bufp);
    return 1;
}

int bufput(const byte* src, int bytes, int lines) {
    if (bytes == 0) return 1;
    if (!room(bytes, lines)) return refuse("insufficient room in buffer for put");
    int t = bufstate().bufp;
    bufopen(bytes, lines);
    sysmove(bytes, bufstate().area + t, src);
    bufseek(1);
    return 1;
}

void pickboot() {
    picksize = picklines = 0;
}

} // namespace vela
