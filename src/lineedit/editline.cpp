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
    std::int16_t mapped; // the columns of bytes 0 to mapped are known (a character ends there)
    int columns[lnmax + 1];
};
state st;

// The bytes from at on are about to change: their columns are mapped again when they are read,
// from the start of the character that holds the byte before them (whose column stays), since
// that character may take in the bytes that come after it.
void unmapfrom(int at) {
    if (at > st.mapped) return;
    st.mapped = static_cast<std::int16_t>(at > 0 ? chbegin(st.text, st.length, at - 1) : 0);
}

} // namespace

const byte* const lnbuf = st.text;
const std::int16_t& lnlen = st.length;
const std::int16_t& lncur = st.cursor;
const std::int16_t& lndirty = st.changed;

int lnchars() {
    return chcount(st.text, st.length);
}

// A line of fewer than linemax bytes has fewer characters, and so has one mapped whole to fewer
// than linemax columns (a character takes a column at least): only another one is counted.
int lnfull() {
    if (st.length < linemax) return 0;
    if (st.mapped == st.length && st.columns[st.length] < linemax) return 0;
    return lnroom() <= 0 ? 1 : 0;
}

int lnroom() {
    return linemax - lnchars();
}

bool lnoverwide() {
    return lncol(st.length) > lastcol;
}

void lnsetcur(int index) {
    st.cursor = static_cast<std::int16_t>(chbegin(st.text, st.length, index));
}

void lnsetdirty(int flag) {
    st.changed = static_cast<std::int16_t>(flag);
}

void lnput(int at, int c) {
    unmapfrom(at);
    st.text[at] = static_cast<byte>(c);
}

void lnopen(int at, int count) {
    unmapfrom(at);
    std::memmove(st.text + at + count, st.text + at, static_cast<std::size_t>(st.length - at));
    st.length = static_cast<std::int16_t>(st.length + count);
}

void lncut(int at, int count) {
    unmapfrom(at);
    std::memmove(st.text + at, st.text + at + count,
                 static_cast<std::size_t>(st.length - at - count));
    st.length = static_cast<std::int16_t>(st.length - count);
}

void lnsetlen(int len) {
    unmapfrom(len < st.length ? len : st.length);
    st.length = static_cast<std::int16_t>(len);
}

void lnpad(int len) {
    unmapfrom(st.length);
    for (; st.length < len; ++st.length) st.text[st.length] = ' ';
}

void lnset(const byte* from, int len) {
    unmapfrom(0);
    std::memmove(st.text, from, static_cast<std::size_t>(len));
    st.length = static_cast<std::int16_t>(len);
}

void lnload() {
    st.cursor = 0;
    st.changed = 0;
    int whole = bufcopyline(st.text, lnmax);
    int len = whole < lnmax ? whole : lnmax;
    st.length = static_cast<std::int16_t>(len);
    st.columns[0] = 0;
    st.mapped = 0; // as far as the line is read: a Down in column 0 maps nothing
    // A line of no more than linemax bytes holds no more characters.
    if (whole > len || (len > linemax && chcount(st.text, len) > linemax)) {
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

namespace {

// The map of a code page 437 line: every byte a character.
int mapbytes(int from, int to) {
    const byte* text = st.text;
    int* cols = st.columns;
    int col = cols[from];
    for (int i = from; i < to; ++i) {
        byte b = text[i];
        col += b >= ' ' ? 1 : chwidth(b, col); // from a blank up one column
        cols[i + 1] = col;
    }
    return to > from ? to : from;
}

// Where a character's mapping ends: the index after it, and the column after it.
struct mapend {
    int next;
    int col;
};

// Maps the UTF-8 character at i that maputf8 does not take itself (a control byte or tab, a byte
// of no character, one of four bytes or of three whose lead limits its continuation), from
// column col.
[[gnu::noinline]] mapend mapother(int i, int col) {
    byte b = st.text[i];
    int* cols = st.columns;
    if (b < 0x80) {
        col += chwidth(b, col);
        cols[i + 1] = col;
        return mapend{i + 1, col};
    }
    char32_t u;
    int n = utf8next(st.text + i, st.length - i, &u);
    if (n < 2) { // a byte that is part of no character: its own glyph
        cols[i + 1] = ++col;
        return mapend{i + 1, col};
    }
    for (int k = 1; k < n; ++k) cols[i + k] = col;
    col += unicols(u);
    cols[i + n] = col;
    return mapend{i + n, col};
}

// The map of a UTF-8 line: each byte of a character has the character's column. The common
// characters, ASCII from a blank up and those of two and three bytes, are mapped in the loop
// itself. Returns the index after the last character mapped.
int maputf8(int from, int to) {
    const byte* text = st.text;
    int* cols = st.columns;
    int len = st.length;
    int i = chbegin(text, len, from);
    int col = cols[i];
    while (i < to) {
        byte b = text[i];
        if (b - 0x20u < 0x60u) {
            cols[++i] = ++col;
        } else if (b - 0xC2u <= 0xDFu - 0xC2u && i + 1 < len && (text[i + 1] & 0xC0) == 0x80) {
            cols[i + 1] = col; // two bytes: below pcfirstwide, so one column
            cols[i + 2] = ++col;
            i += 2;
        } else if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < len &&
                   (text[i + 1] & 0xC0) == 0x80 && (text[i + 2] & 0xC0) == 0x80) {
            // three bytes whose lead admits any continuation (no overlong, no surrogate)
            char32_t u = static_cast<char32_t>((b & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 |
                                               (text[i + 2] & 0x3F));
            cols[i + 1] = cols[i + 2] = col;
            col += unicols(u);
            cols[i + 3] = col;
            i += 3;
        } else {
            mapend m = mapother(i, col);
            i = m.next;
            col = m.col;
        }
    }
    return i;
}

// The columns known through byte index, at most the line's length.
void mapthrough(int index) {
    if (index > st.length) index = st.length;
    if (index > st.mapped) mapcols(st.mapped, index);
}

} // namespace

// The bytes from `to` on are mapped as the line is read, by mapthrough.
void mapcols(int from, int to) {
    st.columns[0] = 0;
    if (from > st.mapped) from = st.mapped;
    int end = utf8mode() ? maputf8(from, to) : mapbytes(from, to);
    st.mapped = static_cast<std::int16_t>(end > from ? end : from);
}

int lncol(int index) {
    mapthrough(index);
    return st.columns[index];
}

int lncolumn() {
    int col = lncol(st.cursor);
    return col < lastcol ? col : lastcol;
}

int lnseekcol(int col) {
    // The character that reaches column col starts at most 4 bytes a column in: every character
    // takes a column at least.
    mapthrough(col > 0 ? 4 * col : 0);
    const int* cols = st.columns;
    int i = 0;
    while (i < lnlen && cols[i] < col) ++i;
    if (i > 0 && cols[i] > col) {
        int before = chprev(st.text, st.length, i);
        if (st.text[before] != TAB && cols[before] < col) i = before; // a wide character
    }
    st.cursor = static_cast<std::int16_t>(i);
    return i;
}

int lnatcol(int col) {
    lnseekcol(col);
    return lncur < lnlen && st.columns[lncur] < col ? st.columns[lncur] : col;
}

void lndraw(int from, int to) {
    mapthrough(st.length);
    const int* lncols = st.columns;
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
