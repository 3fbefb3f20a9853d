// The terminal view: the grid copied to the curses screen, cell by cell where it changed since
// the last sync, with the grid's full-width scrolls passed on as scrolls of the same rows.
// Attribute bytes become curses attributes and colour pairs, bytes their code page 437 glyphs.
#include "platform/termview.h"

#include "platform/cp437.h"
#include "platform/screen.h"

#include <curses.h>

#include <cstring>

namespace vela {

namespace {

bool unicode; // glyphs in Unicode; else their ASCII stand-ins

// The part of the grid the terminal shows: rows by cols cells from (top, left).
int top, left, rows, cols;
bool placed; // false until the first sync after a start or a repaint

// What curses holds for each grid row shown; rows not known are drawn whole.
cell shadow[gridrows][gridcols];
bool known[gridrows];

int cursorrow = -1, cursorcol = -1; // where the terminal's cursor was last put
bool force;                         // refresh at the next sync even if nothing changed

// The curses look of each attribute byte, made when first used.
struct look {
    bool made;
    attr_t attrs;
    short pair;
};
look looks[256];

int colours;        // 1: colours started, 0: not yet (they cost output), -1: none to be had
short pairs[8][8];  // colour pair of each foreground and background, 0 until made
short nextpair = 1; // the next free pair number
// Curses colours in the PC's order: black, blue, green, cyan, red, magenta, brown, grey.
constexpr short pccolour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Colours start when the first cell needs a pair: the editor's own looks need none.
short pairfor(int fg, int bg) {
    if (colours == 0) {
        colours = has_colors() && start_color() == OK ? 1 : -1;
        if (colours > 0) use_default_colors();
    }
    if (colours < 0) return 0;
    short& p = pairs[fg][bg];
    if (p == 0 && nextpair < COLOR_PAIRS && init_pair(nextpair, pccolour[fg], pccolour[bg]) == OK)
        p = nextpair++;
    return p;
}

// Plain grey on black is the terminal's own colours and black on grey is reverse video, so
// that the editor looks right on light and dark terminals alike; other colours are literal.
const look& lookof(std::uint8_t a) {
    look& l = looks[a];
    if (l.made) return l;
    int fg = a & 0x07, bg = (a >> 4) & 0x07;
    l.attrs = (a & 0x08 ? A_BOLD : A_NORMAL) | (a & 0x80 ? A_BLINK : A_NORMAL);
    l.pair = 0;
    if (fg == 7 && bg == 0) {
    } else if (fg == 0 && bg == 7) {
        l.attrs |= A_REVERSE;
    } else if (short p = pairfor(fg, bg)) {
        l.pair = p;
    } else if (bg != 0) {
        l.attrs |= A_REVERSE; // without colours, a light background shows as reverse
    }
    l.made = true;
    return l;
}

void makecell(cchar_t* out, cell c) {
    const look& l = lookof(c.attr);
    wchar_t w[2] = {unicode ? static_cast<wchar_t>(cp437glyph(c.ch))
                            : static_cast<wchar_t>(cp437ascii(c.ch)),
                    L'\0'};
    setcchar(out, w, l.attrs, l.pair, nullptr);
}

void forget() {
    for (bool& k : known) k = false;
}

// Works out which part of the grid to show: all of it when the terminal is large enough, else
// the rows and columns nearest the top left that still hold the cursor's cell. Returns true
// when that part is not the one shown before.
bool place(int crow, int ccol) {
    int r = clamp(LINES, 1, gridrows), c = clamp(COLS, 1, gridcols);
    int t = crow < r ? 0 : crow - r + 1;
    int l = ccol < c ? 0 : ccol - c + 1;
    bool moved = !placed || t != top || l != left || r != rows || c != cols;
    top = t;
    left = l;
    rows = r;
    cols = c;
    placed = true;
    return moved;
}

// Passes a scroll of grid rows on to curses for the rows shown, and moves the shadow with them.
void passscroll(const gridscroll& s) {
    int a = s.top > top ? s.top : top;
    int b = s.bottom < top + rows - 1 ? s.bottom : top + rows - 1;
    if (a > b) return;
    int n = s.lines, m = n < 0 ? -n : n;
    if (m > b - a) {
        for (int r = a; r <= b; ++r) known[r] = false;
        return;
    }
    scrollok(stdscr, TRUE);
    wsetscrreg(stdscr, a - top, b - top);
    wscrl(stdscr, n);
    wsetscrreg(stdscr, 0, LINES - 1);
    scrollok(stdscr, FALSE);
    if (n > 0) {
        for (int r = a; r <= b - m; ++r) {
            std::memcpy(shadow[r], shadow[r + m], sizeof shadow[r]);
            known[r] = known[r + m];
        }
        for (int r = b - m + 1; r <= b; ++r) known[r] = false;
    } else {
        for (int r = b; r >= a + m; --r) {
            std::memcpy(shadow[r], shadow[r - m], sizeof shadow[r]);
            known[r] = known[r - m];
        }
        for (int r = a; r < a + m; ++r) known[r] = false;
    }
}

bool same(cell x, cell y) {
    return x.ch == y.ch && x.attr == y.attr;
}

// Gives curses the cells of grid row r that differ from the shadow. Returns true if any did.
bool syncrow(int r) {
    const cell* g = pcrow(r) + left;
    cell* s = shadow[r] + left;
    int first = 0, last = cols - 1;
    if (known[r]) {
        if (std::memcmp(g, s, cols * sizeof(cell)) == 0) return false;
        while (same(g[first], s[first])) ++first;
        while (same(g[last], s[last])) --last;
    }
    cchar_t run[gridcols];
    for (int i = first; i <= last; ++i) {
        makecell(&run[i - first], g[i]);
        s[i] = g[i];
    }
    mvwadd_wchnstr(stdscr, r - top, first, run, last - first + 1);
    known[r] = true;
    return true;
}

} // namespace

void tvstart(bool utf8) {
    unicode = utf8;
    colours = 0;
    for (look& l : looks) l.made = false;
    for (auto& row : pairs)
        for (short& p : row) p = 0;
    nextpair = 1;
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    placed = false;
    force = true;
    cursorrow = cursorcol = -1;
}

void tvsync() {
    int crow, ccol;
    pcgetcursor(&crow, &ccol);
    crow = clamp(crow, 0, gridrows - 1);
    ccol = clamp(ccol, 0, gridcols - 1);
    bool drawn = force;
    gridscroll scrolls[gridscrollmax];
    int n = pctakescrolls(scrolls);
    if (place(crow, ccol)) {
        forget();
    } else {
        for (int i = 0; i < n; ++i) passscroll(scrolls[i]);
        drawn = drawn || n > 0;
    }
    for (int r = top; r < top + rows; ++r) drawn = syncrow(r) || drawn;
    int y = crow - top, x = ccol - left;
    if (!drawn && y == cursorrow && x == cursorcol) return;
    wmove(stdscr, y, x);
    wrefresh(stdscr);
    cursorrow = y;
    cursorcol = x;
    force = false;
}

void tvrepaint() {
    placed = false;
    force = true;
    werase(stdscr);
    clearok(curscr, TRUE);
}

} // namespace vela
