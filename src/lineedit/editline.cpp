// The edit line, its column map and its drawing.
#include "lineedit/editline.h"

#include "buffer/linebuf.h"
#include "console/screen.h"
#include "console/text.h"
#include "status/status.h"

namespace vela {

byte lnbuf[lnmax];
std::int16_t lnlen;
std::int16_t lncur;
std::int16_t lndirty;
int lncols[lnmax + 1];

void lnload() {
    lncur = 0;
    lndirty = 0;
    int len = bufcopyline(lnbuf, lnmax);
    if (len > lnmax) {
        usererr("line truncated");
        len = lnmax;
    }
    lnlen = static_cast<std::int16_t>(len);
    mapcols(0, lnlen);
}

int lnstore() {
    if (lndirty == 0) return 1;
    lndirty = 0;
    int r = bufbeyond() ? bufinsert(lnbuf, lnlen) : bufreplace(lnbuf, lnlen);
    if (r != 1) lndirty = 1;
    return r;
}

void mapcols(int from, int to) {
    lncols[0] = 0;
    for (int i = from; i < to; ++i) lncols[i + 1] = lncols[i] + chwidth(lnbuf[i], lncols[i]);
}

int lncolumn() {
    return lncols[lncur] < lastcol ? lncols[lncur] : lastcol;
}

int lnseekcol(int col) {
    int i = 0;
    while (i < lnlen && lncols[i] < col) ++i;
    lncur = static_cast<std::int16_t>(i);
    return i;
}

void lndraw(int from, int to) {
    if (lncols[from] >= drawlimit()) return;
    scrgoto(lncols[from], scrrow());
    int i = from;
    for (; i < to && lncols[i + 1] <= drawlimit(); ++i) drawch(lnbuf[i], lncols[i]);
    if (lncols[i] < lastcol) scrclreol();
}

void lnredraw() {
    lnredrawfrom(lncur - 1 > 0 ? lncur - 1 : 0);
}

void lnredrawfrom(int from) {
    mapcols(0, lnlen);
    lndraw(from, lnlen);
    scrgoto(lncolumn(), scrrow());
}

void lnboot() {
    lnlen = lncur = lndirty = 0;
    lncols[0] = 0;
}

} // namespace vela
