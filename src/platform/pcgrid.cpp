// The grid, cursor and mode of the PC screen and the BIOS video operations on them.
#include "platform/pcgrid.h"

#include "platform/unicode.h"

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

// The valid UTF-8 sequence at p (shortest form, no surrogate, at most U+10FFFF): its length, with
// its character in *u; 0 when none starts at p. A byte after p is read only when those before it
// continue the sequence.
[[gnu::always_inline]] inline int utf8get(const std::uint8_t* p, char32_t* u) {
    std::uint8_t b = p[0];
    if (b < 0x80) {
        *u = b;
        return 1;
    }
    if (b < 0xC2 || b > 0xF4 || (p[1] & 0xC0) != 0x80) return 0;
    char32_t v = static_cast<char32_t>(p[1] & 0x3F);
    if (b < 0xE0) {
        *u = static_cast<char32_t>((b & 0x1F) << 6) | v;
        return 2;
    }
    if ((p[2] & 0xC0) != 0x80) return 0;
    v = v << 6 | static_cast<char32_t>(p[2] & 0x3F);
    if (b < 0xF0) {
        v |= static_cast<char32_t>(b & 0x0F) << 12;
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
        *u = v;
        return 3;
    }
    if ((p[3] & 0xC0) != 0x80) return 0;
    v = v << 6 | static_cast<char32_t>(p[3] & 0x3F) | static_cast<char32_t>(b & 0x07) << 18;
    if (v < 0x10000 || v > 0x10FFFF) return 0;
    *u = v;
    return 4;
}

// A cell's fields as one word, for the writers of runs: a compiler stores a cell built field by
// field in as many stores.
constexpr int chshift = cellword(cell{1, 0}) == 1 ? 0 : 56;
constexpr int unishift = cellword(cell{0, 0, 0, 1}) == std::uint64_t{1} << 32 ? 32 : 0;
static_assert(cellword(cell{1, 0}) == std::uint64_t{1} << chshift &&
              cellword(cell{0, 0, 0, 1}) == std::uint64_t{1} << unishift);

void putword(cell* at, std::uint64_t w) {
    std::memcpy(static_cast<void*>(at), &w, sizeof w);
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

int pcwriteutf8(const std::uint8_t* text, int room, int* cols, std::uint8_t attr) {
    *cols = 0;
    int row = st.currow, col = st.curcol;
    if (row >= gridrows || col >= gridcols || room <= 0) return 0;
    cell* const l = line(row) + col;
    bool splitleft = l[0].half == righthalf; // seen before the cell is written
    const std::uint64_t plainword = cellword(cell{0, attr});
    constexpr std::uint64_t uni = cellword(cell{'?', 0}), left = cellword(cell{0, 0, lefthalf}),
                            right = cellword(cell{0, 0, righthalf});
    const std::uint8_t* s = text;
    cell* d = l;
    cell* const end = l + (room < gridcols - col ? room : gridcols - col);
    while (d < end) {
        // ASCII from a blank up and the characters of two bytes known to be of one column (most of
        // any text) first.
        unsigned b = *s;
        if (b - 0x20u < 0x60u) {
            putword(d++, plainword | std::uint64_t{b} << chshift);
            ++s;
            continue;
        }
        if (b - 0xC2u <= 0xDFu - 0xC2u && (s[1] & 0xC0) == 0x80) {
            // 110xxxxx 10yyyyyy: the C1 controls among them are never known narrow
            char32_t u = (b << 6) + s[1] - 0x3080u;
            if (pcnarrowseen(u)) {
                putword(d++, plainword | uni | std::uint64_t{u} << unishift);
                s += 2;
                continue;
            }
        }
        if (b < 0x80) break;
        char32_t u;
        int len = utf8get(s, &u);
        if (len < 2) break;
        int w = pcwidth(u); // none for a C1 control
        if (w == 1) {
            putword(d++, plainword | uni | std::uint64_t{u} << unishift);
        } else if (w == 2 && end - d >= 2) {
            putword(d++, plainword | uni | left | std::uint64_t{u} << unishift);
            putword(d++, plainword | uni | right | std::uint64_t{u} << unishift);
        } else {
            break;
        }
        s += len;
    }
    int c = static_cast<int>(d - l);
    if (c == 0) return 0;
    // The halves of wide characters that the run cut from their others.
    if (splitleft && col > 0) l[-1] = cell{' ', l[-1].attr};
    if (col + c < gridcols && l[c].half == righthalf) l[c] = cell{' ', l[c].attr};
    *cols = c;
    st.rowwrites[row] += c;
    st.dirty |= 1u << row;
    return static_cast<int>(s - text);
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
