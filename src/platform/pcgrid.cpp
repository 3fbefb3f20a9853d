// The grid, cursor and mode of the PC screen and the BIOS video operations on them.
#include "platform/pcgrid.h"

#include <cstring>

namespace vela {

namespace {

constexpr std::uint8_t plain = 0x07;

constexpr std::uint32_t alldirty = (1u << gridrows) - 1;

struct state {
    // The rows of the grid, each kept where order says: a scroll of whole rows moves the entries
    // of order, not the cells.
    cell cells[gridrows][gridcols];
    int order[gridrows] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                           13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    int currow = 0;
    int curcol = 0;
    int videomode = 3;
    long rowwrites[gridrows]; // cells written per row since the last reset
    gridscroll scrolls[gridscrollmax];
    int nscrolls = 0;       // scrolls recorded since the view last looked
    bool overflown = false; // more scrolls than could be recorded
    // Rows that may differ from what the view last took, one bit a row, moved along with the
    // rows by the scrolls the view is told of.
    std::uint32_t dirty = alldirty;
};
state st;

cell* line(int row) {
    return st.cells[st.order[row]];
}

std::uint32_t rowbits(int top, int bottom) {
    return ((1u << (bottom + 1)) - 1) & ~((1u << top) - 1);
}

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Before cells left..right of the row are written: a wide character with one half among them and
// the other outside loses the other half too.
void unpair(int row, int left, int right) {
    cell* g = line(row);
    if (g[left].half == righthalf && left > 0) g[left - 1] = cell{' ', g[left - 1].attr};
    if (g[right].half == lefthalf && right < gridcols - 1)
        g[right + 1] = cell{' ', g[right + 1].attr};
}

// After cells from left on (at least) were moved in from another row: a half on either side of
// the edge between columns c - 1 and c whose other half is not the one beside it is blanked.
void mendedge(int row, int c) {
    if (c <= 0 || c >= gridcols) return;
    cell* g = line(row);
    bool paired = g[c - 1].half == lefthalf && g[c].half == righthalf && g[c - 1].uni == g[c].uni;
    if (paired) return;
    if (g[c - 1].half == lefthalf) g[c - 1] = cell{' ', g[c - 1].attr};
    if (g[c].half == righthalf) g[c] = cell{' ', g[c].attr};
}

// The cell of a character of one column: one below 80h is its byte.
cell unicell(char32_t u, std::uint8_t attr) {
    return u < 0x80 ? cell{static_cast<std::uint8_t>(u), attr} : cell{'?', attr, 0, u};
}

void blankrow(int row, int left, int right, std::uint8_t attr) {
    unpair(row, left, right);
    cell* l = line(row);
    for (int c = left; c <= right; ++c) l[c] = cell{' ', attr};
    st.rowwrites[row] += right - left + 1;
    st.dirty |= 1u << row;
}

// Moves rows from..from+count-1 of the window's columns to start at row to.
void moverows(int to, int from, int count, int left, int right) {
    if (count <= 0) return;
    if (left == 0 && right == gridcols - 1) {
        // The rows that leave the window take the places of those that come in (to be blanked).
        int first = to < from ? to : from, last = (to < from ? from : to) + count - 1;
        int shift = to < from ? from - to : count; // rotate order[first..last] left by this
        int moved[gridrows];
        int n = last - first + 1;
        std::size_t head = sizeof(int) * static_cast<std::size_t>(n - shift);
        std::memcpy(moved, st.order + first + shift, head);
        std::memcpy(reinterpret_cast<char*>(moved) + head, st.order + first,
                    sizeof(int) * static_cast<std::size_t>(shift));
        std::memcpy(st.order + first, moved, sizeof(int) * static_cast<std::size_t>(n));
        return;
    }
    std::size_t width = sizeof(cell) * static_cast<std::size_t>(right - left + 1);
    if (to < from)
        for (int i = 0; i < count; ++i)
            std::memmove(line(to + i) + left, line(from + i) + left, width);
    else
        for (int i = count - 1; i >= 0; --i)
            std::memmove(line(to + i) + left, line(from + i) + left, width);
    // A wide character cut by the window's edges is blanked on both sides of the cut.
    for (int i = 0; i < count; ++i) {
        mendedge(to + i, left);
        mendedge(to + i, right + 1);
    }
}

// A scroll of the window by lines (up when positive): the view is told of a full-width one, and
// the rows' dirty bits move with them; any other leaves every row of the window dirty.
void notescroll(int top, int bottom, int lines, int left, int right) {
    std::uint32_t window = rowbits(top, bottom);
    if (left != 0 || right != gridcols - 1 || st.nscrolls == gridscrollmax) {
        if (left == 0 && right == gridcols - 1) st.overflown = true;
        st.dirty |= st.overflown ? alldirty : window;
        return;
    }
    st.scrolls[st.nscrolls++] =
        gridscroll{static_cast<std::int8_t>(top), static_cast<std::int8_t>(bottom),
                   static_cast<std::int8_t>(lines)};
    std::uint32_t moved = lines > 0 ? (st.dirty & window) >> lines : (st.dirty & window) << -lines;
    st.dirty = (st.dirty & ~window) | (moved & window);
    // The rows that came in blank.
    int m = lines > 0 ? lines : -lines;
    st.dirty |= lines > 0 ? rowbits(bottom - m + 1, bottom) : rowbits(top, top + m - 1);
}

struct window {
    int top, left, bottom, right;
    bool empty() const { return top > bottom || left > right; }
};

window clip(int top, int left, int bottom, int right) {
    return window{clamp(top, 0, gridrows - 1), clamp(left, 0, gridcols - 1),
                  clamp(bottom, 0, gridrows - 1), clamp(right, 0, gridcols - 1)};
}

} // namespace

void pcsetmode(int mode) {
    st.videomode = mode & 0xff;
    for (int r = 0; r < gridrows; ++r) blankrow(r, 0, gridcols - 1, plain);
    st.currow = st.curcol = 0;
}

int pcgetmode(int* cols, int* page) {
    *cols = gridcols;
    *page = 0;
    return st.videomode;
}

void pcsetcursor(int row, int col) {
    st.currow = row & 0xff;
    st.curcol = col & 0xff;
}

void pcgetcursor(int* row, int* col) {
    *row = st.currow;
    *col = st.curcol;
}

void pcscrollup(int lines, int top, int left, int bottom, int right, std::uint8_t attr) {
    window w = clip(top, left, bottom, right);
    if (w.empty()) return;
    int height = w.bottom - w.top + 1;
    lines &= 0xff;
    if (lines == 0 || lines >= height) lines = height;
    moverows(w.top, w.top + lines, height - lines, w.left, w.right);
    // The bits move with the rows first, so that the rows blanked below are the only new ones.
    if (lines < height) notescroll(w.top, w.bottom, lines, w.left, w.right);
    for (int r = w.bottom - lines + 1; r <= w.bottom; ++r) blankrow(r, w.left, w.right, attr);
}

void pcscrolldn(int lines, int top, int left, int bottom, int right, std::uint8_t attr) {
    window w = clip(top, left, bottom, right);
    if (w.empty()) return;
    int height = w.bottom - w.top + 1;
    lines &= 0xff;
    if (lines == 0 || lines >= height) lines = height;
    moverows(w.top + lines, w.top, height - lines, w.left, w.right);
    if (lines < height) notescroll(w.top, w.bottom, -lines, w.left, w.right);
    for (int r = w.top; r < w.top + lines; ++r) blankrow(r, w.left, w.right, attr);
}

void pcwritechar(std::uint8_t ch, std::uint8_t attr, int count) {
    if (st.currow >= gridrows || st.curcol >= gridcols) return;
    if (count == 1) { // a character of a text, the common case, apart from the loop's setup
        cell& x = line(st.currow)[st.curcol];
        if (x.half != 0) unpair(st.currow, st.curcol, st.curcol);
        x = cell{ch, attr};
        ++st.rowwrites[st.currow];
        st.dirty |= 1u << st.currow;
        return;
    }
    int row = st.currow, col = st.curcol;
    for (; count > 0 && row < gridrows; ++row, col = 0) {
        int n = count < gridcols - col ? count : gridcols - col;
        unpair(row, col, col + n - 1);
        cell* l = line(row);
        for (int c = col; c < col + n; ++c) l[c] = cell{ch, attr};
        st.rowwrites[row] += n;
        st.dirty |= 1u << row;
        count -= n;
    }
}

void pcwritestring(const std::uint8_t* run, int n, std::uint8_t attr) {
    int row = st.currow, col = st.curcol;
    if (row >= gridrows || col >= gridcols || n <= 0) return;
    if (n > gridcols - col) n = gridcols - col;
    unpair(row, col, col + n - 1);
    cell* l = line(row) + col;
    for (int i = 0; i < n; ++i) l[i] = cell{run[i], attr};
    st.rowwrites[row] += n;
    st.dirty |= 1u << row;
}

void pcwriteunis(const char32_t* run, int n, int cols, std::uint8_t attr) {
    int row = st.currow, col = st.curcol;
    if (row >= gridrows || col >= gridcols) return;
    int k = n, end = col + cols; // the characters that fit, and the column after them
    if (end > gridcols)
        for (k = 0, end = col; k < n; ++k) {
            int w = run[k] & pcwide ? 2 : 1;
            if (end + w > gridcols) break;
            end += w;
        }
    if (k == 0) return;
    unpair(row, col, end - 1);
    cell* l = line(row) + col;
    for (int i = 0; i < k; ++i) {
        char32_t u = run[i];
        if (u & pcwide) {
            u &= ~pcwide;
            *l++ = cell{'?', attr, lefthalf, u};
            *l++ = cell{'?', attr, righthalf, u};
        } else {
            *l++ = unicell(u, attr);
        }
    }
    st.rowwrites[row] += end - col;
    st.dirty |= 1u << row;
}

void pcwriteuni(char32_t u, int width, std::uint8_t attr) {
    if (st.currow >= gridrows || st.curcol >= gridcols) return;
    int row = st.currow, col = st.curcol;
    if (width == 2 && col == gridcols - 1) {
        pcwritechar(' ', attr, 1);
        return;
    }
    int last = width == 2 ? col + 1 : col;
    unpair(row, col, last);
    if (width == 2) {
        line(row)[col] = cell{'?', attr, lefthalf, u};
        line(row)[col + 1] = cell{'?', attr, righthalf, u};
    } else {
        line(row)[col] = unicell(u, attr);
    }
    st.rowwrites[row] += last - col + 1;
    st.dirty |= 1u << row;
}

cell pccell(int row, int col) {
    return line(row)[col];
}

const cell* pcrow(int row) {
    return line(row);
}

int pctakescrolls(gridscroll* out) {
    int n = st.overflown ? -1 : st.nscrolls;
    for (int i = 0; i < st.nscrolls && !st.overflown; ++i) out[i] = st.scrolls[i];
    st.nscrolls = 0;
    st.overflown = false;
    return n;
}

std::uint32_t pctakedirty() {
    std::uint32_t d = st.dirty;
    st.dirty = 0;
    return d;
}

long pcrowwrites(int row) {
    return st.rowwrites[row];
}

void pcresetwrites() {
    for (long& n : st.rowwrites) n = 0;
}

void pcscreenboot() {
    st = state{};
    pcsetmode(3);
}

} // namespace vela
