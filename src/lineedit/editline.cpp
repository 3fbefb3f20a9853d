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

byte text[lnmax];
std::int16_t length;
std::int16_t cursor;
std::int16_t changed;
int columns[lnmax + 1];

} // namespace

const byte* const lnbuf = text;
const std::int16_t& lnlen = length;
const std::int16_t& lncur = cursor;
const std::int16_t& lndirty = changed;
const int* const lncols = columns;

int lnchars() {
    return chcount(text, length);
}

// A line of fewer than linemax bytes has fewer characters: only a longer one is counted.
int lnfull() {
    return length >= linemax && lnroom() <= 0 ? 1 : 0;
}

int lnroom() {
    return linemax - lnchars();
}

bool lnoverwide() {
    return columns[length] > lastcol;
}

void lnsetcur(int index) {
    cursor = static_cast<std::int16_t>(chbegin(text, length, index));
}

void lnsetdirty(int flag) {
    changed = static_cast<std::int16_t>(flag);
}

void lnput(int at, int c) {
    text[at] = static_cast<byte>(c);
}

void lnopen(int at, int count) {
    std::memmove(text + at + count, text + at, static_cast<std::size_t>(length - at));
    length = static_cast<std::int16_t>(length + count);
}

void lncut(int at, int count) {
    std::memmove(text + at, text + at + count, static_cast<std::size_t>(length - at - count));
    length = static_cast<std::int16_t>(length - count);
}

void lnsetlen(int len) {
    length = static_cast<std::int16_t>(len);
}

void lnpad(int len) {
    for (; length < len; ++length) text[length] = ' ';
}

void lnset(const byte* from, int len) {
    std::memmove(text, from, static_cast<std::size_t>(len));
    length = static_cast<std::int16_t>(len);
}

void lnload() {
    cursor = 0;
    changed = 0;
    int len = bufcopyline(text, lnmax);
    int kept = len <= linemax ? len : chindex(text, len < lnmax ? len : lnmax, linemax);
    if (kept < len) {
        usererr("line truncated");
        len = kept;
    }
    length = static_cast<std::int16_t>(len);
    mapcols(0, length);
}

int lnstore() {
    if (changed == 0) return 1;
    lnstepend();
    int r = lnwrite();
    lnstepend();
    return r;
}

int lnwrite() {
    if (changed == 0) return 1;
    changed = 0;
    int r = bufbeyond() ? bufinsert(text, length) : bufreplace(text, length);
    if (r != 1) changed = 1;
    return r;
}

int lnfits() {
    if (bufbeyond()) return bufhasroom(length + 1, 1);
    return lnstorable(length, buflinelength() + 1) ? 1 : 0;
}

bool lnstorable(int len, int stored) {
    int grows = len + 1 - stored;
    return grows <= 0 || bufhasroom(grows) == 1;
}

void mapcols(int from, int to) {
    columns[0] = 0;
    if (!utf8mode()) {
        for (int i = from; i < to; ++i) columns[i + 1] = columns[i] + chwidth(text[i], columns[i]);
        return;
    }
    for (int i = chbegin(text, length, from); i < to;) {
        int col = columns[i];
        if (text[i] < 0x80) { // a character of a byte, as in a code page 437 text
            columns[i + 1] = col + chwidth(text[i], col);
            ++i;
            continue;
        }
        char32_t u;
        int len = utf8next(text + i, length - i, &u);
        if (len < 2) { // a byte that is part of no character: its own glyph
            columns[i + 1] = col + 1;
            ++i;
            continue;
        }
        for (int k = 1; k < len; ++k) columns[i + k] = col;
        i += len;
        columns[i] = col + chwidth(textch{text[i - len], u, len}, col);
    }
}

int lncolumn() {
    return lncols[lncur] < lastcol ? lncols[lncur] : lastcol;
}

int lnseekcol(int col) {
    int i = 0;
    while (i < lnlen && lncols[i] < col) ++i;
    if (i > 0 && lncols[i] > col) {
        int before = chprev(text, length, i);
        if (text[before] != TAB && lncols[before] < col) i = before; // a wide character
    }
    cursor = static_cast<std::int16_t>(i);
    return i;
}

int lnatcol(int col) {
    lnseekcol(col);
    return lncur < lnlen && lncols[lncur] < col ? lncols[lncur] : col;
}

void lndraw(int from, int to) {
    from = chbegin(text, length, from);
    if (lncols[from] >= drawlimit()) return;
    scrgoto(lncols[from], scrrow());
    int i = from;
    if (!utf8mode()) {
        for (; i < to && lncols[i + 1] <= drawlimit(); ++i) drawch(text[i], lncols[i]);
    } else {
        while (i < to) {
            char32_t u = 0;
            int len = text[i] < 0x80 ? 1 : utf8next(text + i, length - i, &u);
            if (len < 1) len = 1; // a byte that is part of no character
            if (lncols[i + len] > drawlimit()) break;
            if (len > 1)
                drawch(textch{text[i], u, len}, lncols[i]);
            else
                drawch(text[i], lncols[i]);
            i += len;
        }
    }
    if (lncols[i] < lastcol) scrclreol();
}

void lnredraw() {
    lnredrawfrom(chprev(text, length, lncur));
}

void lnredrawfrom(int from) {
    mapcols(0, lnlen);
    lndraw(from, lnlen);
    scrgoto(lncolumn(), scrrow());
}

void lnboot() {
    length = cursor = changed = 0;
    columns[0] = 0;
}

} // namespace vela
