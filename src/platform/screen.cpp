// The grid, cursor and mode of the PC screen and the BIOS video operations on them.
#include "platform/screen.h"

namespace vela {

namespace {

constexpr std::uint8_t plain = 0x07;

cell grid[gridrows][gridcols];
int currow;
int curcol;
int videomode = 3;

// Blanked cells count here as written ones do; cells moved by copyrow do not.
long rowwrites[gridrows]; // cells written per row since the last reset

gridscroll scrolls[gridscrollmax];
int nscrolls;   // scrolls recorded since the view last looked
bool overflown; // more scrolls than could be recorded

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

void blankrow(int row, int left, int right, std::uint8_t attr) {
    for (int c = left; c <= right; ++c) grid[row][c] = cell{' ', attr};
    rowwrites[row] += right - left + 1;
}

void copyrow(int to, int from, int left, int right) {
    for (int c = left; c <= right; ++c) grid[to][c] = grid[from][c];
}

// Positive lines is a move up, negative a move down. Once the list is full, later scrolls are
// dropped and only the flag tells of them.
void notescroll(int top, int bottom, int lines, int left, int right) {
    if (left != 0 || right != gridcols - 1) return; // a narrow window is found by comparing rows
    if (nscrolls == gridscrollmax) {
        overflown = true;
        return;
    }
    scrolls[nscrolls++] =
        gridscroll{static_cast<std::int8_t>(top), static_cast<std::int8_t>(bottom),
                   static_cast<std::int8_t>(lines)};
}

// All four edges are inclusive, so a window with top equal to bottom is one row high.
struct window {
    int top, left, bottom, right;
    bool empty() const { return top > bottom || left > right; }
};

window clip(int top, int left, int bottom, int right) {
    return window{clamp(top, 0, gridrows - 1), clamp(left, 0, gridcols - 1),
                  clamp(bottom, 0, gridrows - 1), clamp(right, 0, gridcols - 1)};
}

} // namespace

// Whatever the mode, the grid is blanked and the cursor sent home; only the low byte of the number
// is kept.
void pcsetmode(int mode) {
    videomode = mode & 0xff;
    for (int r = 0; r < gridrows; ++r) blankrow(r, 0, gridcols - 1, plain);
    currow = curcol = 0;
}

int pcgetmode(int* cols, int* page) {
    *cols = gridcols;
    *page = 0;
    return videomode;
}

// The position may lie off the grid (-1 becomes 255); pcwritechar then writes nothing.
void pcsetcursor(int row, int col) {
    currow = row & 0xff;
    curcol = col & 0xff;
}

void pcgetcursor(int* row, int* col) {
    *row = currow;
    *col = curcol;
}

void pcscrollup(int lines, int top, int left, int bottom, int right, std::uint8_t attr) {
    window w = clip(top, left, bottom, right);
    if (w.empty()) return;
    int height = w.bottom - w.top + 1;
    lines &= 0xff;
    // A count of 0 blanks the whole window, and so does 256, whose low byte is 0.
    if (lines == 0 || lines >= height) lines = height;
    // Top row first, so that each row is read before it is overwritten: with rows 2 to 10 and 3
    // lines, rows 2 to 7 take rows 5 to 10, then 8 to 10 are blanked.
    for (int r = w.top; r + lines <= w.bottom; ++r) copyrow(r, r + lines, w.left, w.right);
    for (int r = w.bottom - lines + 1; r <= w.bottom; ++r) blankrow(r, w.left, w.right, attr);
    // When the whole window was blanked no row moved, so there is no scroll to record.
    if (lines < height) notescroll(w.top, w.bottom, lines, w.left, w.right);
}

void pcscrolldn(int lines, int top, int left, int bottom, int right, std::uint8_t attr) {
    window w = clip(top, left, bottom, right);
    if (w.empty()) return;
    int height = w.bottom - w.top + 1;
    lines &= 0xff;
    if (lines == 0 || lines >= height) lines = height;
    // Bottom row first here, since the rows move down; from the top, a row would be overwritten
    // before it was copied.
    for (int r = w.bottom; r - lines >= w.top; --r) copyrow(r, r - lines, w.left, w.right);
    for (int r = w.top; r < w.top + lines; ++r) blankrow(r, w.left, w.right, attr);
    if (lines < height) notescroll(w.top, w.bottom, -lines, w.left, w.right);
}

// A run that passes the last column goes on in the next row and stops at the end of the grid. The
// cursor stays where it was.
void pcwritechar(std::uint8_t ch, std::uint8_t attr, int count) {
    if (currow >= gridrows || curcol >= gridcols) return;
    int at = currow * gridcols + curcol;
    for (; count > 0 && at < gridrows * gridcols; --count, ++at) {
        grid[at / gridcols][at % gridcols] = cell{ch, attr};
        ++rowwrites[at / gridcols];
    }
}

cell pccell(int row, int col) {
    return grid[row][col];
}

// Points into the live grid, so later writes and scrolls show through it.
const cell* pcrow(int row) {
    return grid[row];
}

// Gives the scrolls oldest first and empties the list. After an overflow it returns -1 and leaves
// out untouched; out needs room for gridscrollmax entries.
int pctakescrolls(gridscroll* out) {
    int n = overflown ? -1 : nscrolls;
    for (int i = 0; i < nscrolls && !overflown; ++i) out[i] = scrolls[i];
    nscrolls = 0;
    overflown = false;
    return n;
}

long pcrowwrites(int row) {
    return rowwrites[row];
}

void pcresetwrites() {
    for (long& n : rowwrites) n = 0;
}

// The counts are reset last because pcsetmode's blanking adds to them.
void pcscreenboot() {
    pcsetmode(3);
    nscrolls = 0;
    overflown = false;
    pcresetwrites();
}

} // namespace vela
