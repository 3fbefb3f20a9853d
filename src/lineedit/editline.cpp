// The edit line, its column map and its drawing.
#include "lineedit/editline.h"

#include "buffer/linebuf.h"
#include "console/screen.h"
#include "console/text.h"
#include "lineedit/undokeys.h"
#include "status/status.h"

#include <cstring>

namespace vela {

namespace {

struct state {
    byte text[lnmax];
    std::int16_t length;
    std::int16_t cursor;
    std::int16_t changed;
    int columns[lnmax + 1];
};
state st;

} // namespace

const byte* const lnbuf = st.text;
const std::int16_t& lnlen = st.length;
const std::int16_t& lncur = st.cursor;
const std::int16_t& lndirty = st.changed;
const int* const lncols = st.columns;

int lnchars() {
    return chcount(st.text, st.length);
}

// A line of fewer than linemax bytes has fewer characters: only a longer one is counted.
int lnfull() {
    return st.length >= linemax && lnroom() <= 0 ? 1 : 0;
}

int lnroom() {
    return linemax - lnchars();
}

bool lnoverwide() {
    return st.columns[st.length] > lastcol;
}

void lnsetcur(int index) {
    st.cursor = static_cast<std::int16_t>(chbegin(st.text, st.length, index));
}

void lnsetdirty(int flag) {
    st.changed = static_cast<std::int16_t>(flag);
}

void lnput(int at, int c) {
    st.text[at] = static_cast<byte>(c);
}

void lnopen(int at, int count) {
    std::memmove(st.text + at + count, st.text + at, static_cast<std::size_t>(st.length - at));
    st.length = static_cast<std::int16_t>(st.length + count);
}

void lncut(int at, int count) {
    std::memmove(st.text + at, st.text + at + count,
                 static_cast<std::size_t>(st.length - at - count));
    st.length = static_cast<std::int16_t>(st.length - count);
}

void lnsetlen(int len) {
    st.length = static_cast<std::int16_t>(len);
}

void lnpad(int len) {
    for (; st.length < len; ++st.length) st.text[st.length] = ' ';
}

void lnset(const byte* from, int len) {
    std::memmove(st.text, from, static_cast<std::size_t>(len));
    st.length = static_cast<std::int16_t>(len);
}

void lnload() {
    st.cursor = 0;
    st.changed = 0;
    int whole = bufcopyline(st.text, lnmax);
    int len = whole < lnmax ? whole : lnmax;
    st.length = static_cast<std::int16_t>(len);
    // The columns of a longer line's first linemax characters are mapped all the same.
    if (mapcols(0, len) > linemax || whole > len) {
        usererr("line truncated");
        st.length = static_cast<std::int16_t>(chindex(st.text, len, linemax));
    }
}

int lnstore() {
    if (st.changed == 0) return 1;
    lnstepend();
    int r = lnwrite();
    lnstepend();
    return r;
}

int lnwrite() {
    if (st.changed == 0) return 1;
    st.changed = 0;
    int r = bufbeyond() ? bufinsert(st.text, st.length) : bufreplace(st.text, st.length);
    if (r != 1) st.changed = 1;
    return r;
}

int lnfits() {
    if (bufbeyond()) return bufhasroom(st.length + 1, 1);
    return lnstorable(st.length, buflinelength() + 1) ? 1 : 0;
}

bool lnstorable(int len, int stored) {
    int grows = len + 1 - stored;
    return grows <= 0 || bufhasroom(grows) == 1;
}

int mapcols(int from, int to) {
    st.columns[0] = 0;
    bool utf8 = utf8mode();
    int i = utf8 ? chbegin(st.text, st.length, from) : from;
    int col = st.columns[i], chars = 0;
    for (; i < to; ++chars) {
        byte b = st.text[i];
        if (b < 0x80 || !utf8) { // a character of a byte: from a blank up one column
            col += b >= ' ' ? 1 : chwidth(b, col);
            st.columns[++i] = col;
            continue;
        }
        char32_t u;
        int len = utf8next(st.text + i, st.length - i, &u);
        if (len < 2) { // a byte that is part of no character: its own glyph
            st.columns[++i] = ++col;
            continue;
        }
        for (int k = 1; k < len; ++k) st.columns[i + k] = col;
        col += unicols(u);
        i += len;
        st.columns[i] = col;
    }
    return chars;
}

int lncolumn() {
    return lncols[lncur] < lastcol ? lncols[lncur] : lastcol;
}

int lnseekcol(int col) {
    int i = 0;
    while (i < lnlen && lncols[i] < col) ++i;
    if (i > 0 && lncols[i] > col) {
        int before = chprev(st.text, st.length, i);
        if (st.text[before] != TAB && lncols[before] < col) i = before; // a wide character
    }
    st.cursor = static_cast<std::int16_t>(i);
    return i;
}

int lnatcol(int col) {
    lnseekcol(col);
    return lncur < lnlen && lncols[lncur] < col ? lncols[lncur] : col;
}

void lndraw(int from, int to) {
    from = chbegin(st.text, st.length, from);
    if (lncols[from] >= drawlimit()) return;
    scrgoto(lncols[from], scrrow());
    int i = from;
    if (!utf8mode()) {
        for (; i < to && lncols[i + 1] <= drawlimit(); ++i) drawch(st.text[i], lncols[i]);
    } else {
        while (i < to) {
            char32_t u = 0;
            int len = st.text[i] < 0x80 ? 1 : utf8next(st.text + i, st.length - i, &u);
            if (len < 1) len = 1; // a byte that is part of no character
            if (lncols[i + len] > drawlimit()) break;
            if (len > 1)
                drawch(textch{st.text[i], u, len}, lncols[i]);
            else
                drawch(st.text[i], lncols[i]);
            i += len;
        }
    }
    if (lncols[i] < lastcol) scrclreol();
}

void lnredraw() {
    lnredrawfrom(chprev(st.text, st.length, lncur));
}

void lnredrawfrom(int from) {
    mapcols(0, lnlen);
    lndraw(from, lnlen);
    scrgoto(lncolumn(), scrrow());
}

void lnboot() {
    st = state{};
}

} // namespace vela
