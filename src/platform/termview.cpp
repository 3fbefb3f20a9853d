// The renderer. Each sync compares the grid with the shadow of what the terminal shows, passes
// the grid's full-width scrolls on as scrolls of a scroll region, then draws each changed run of
// cells with the fewest bytes it knows: the cheapest cursor move, attributes changed only where
// they differ, blanks skipped where the terminal already shows them and erased to the end of
// the row where the row ends blank. Attribute 07h is the terminal's own colours, bright is bold,
// black on grey is reverse video, bit 7 blinks; other colours come from the description. A cell
// of a Unicode character goes out as its UTF-8; a wide character is drawn whole, from its left
// half, and where the terminal showed one, a cell written over either half leaves the other
// half unknown, so that it is drawn again.
#include "platform/termview.h"

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/unicode.h"

#include <curses.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vela {

namespace {

// The capabilities the renderer uses, read once; nullptr where the terminal lacks one.
struct caps {
    const char *cup, *hpa, *vpa, *cuf, *cuf1, *cub1, *el, *clear, *csr, *ind, *ri, *indn, *rin;
    const char *sgr0, *bold, *rev, *blink, *setaf, *setab;
    const char *smcup, *rmcup, *smkx, *rmkx, *cnorm;
    int colours;
    const char *pasteon, *pasteoff; // bracketed paste, where the terminal has it
};
caps tc;

bool unicode;
bool linuxcon;
const char* plainsgr; // sgr0 without a leading charset reset, which we never leave

// The part of the grid the terminal shows: the body, rows by cols cells from (top, left), and
// on a terminal of 2 to 24 rows row 0 (the status line) pinned above it on the top row.
int termrows = gridrows, termcols = gridcols;
int top, left, rows, cols;
bool pinned;
bool placed;

// The terminal row of grid row r, which is shown.
int trow(int r) {
    return pinned ? (r == 0 ? 0 : r - top + 1) : r - top;
}
// The grid row that terminal row t shows.
int gridrow(int t) {
    return pinned ? (t == 0 ? 0 : t - 1 + top) : t + top;
}
// The first and last terminal row of the body.
int bodyfirst() {
    return pinned ? 1 : 0;
}
int bodylast() {
    return bodyfirst() + rows - 1;
}

// What the terminal shows for each grid cell of the part shown; rows not known are drawn whole.
cell shadow[gridrows][gridcols];
bool known[gridrows];

std::uint32_t scrolledin;              // rows a scroll left blank on the terminal during this sync
int atrow = -1, atcol = -1;            // the terminal's cursor in grid coordinates, -1: unknown
int attr = -1;                         // the attribute the terminal draws with, -1: unknown
int regiontop = -1, regionbottom = -1; // the terminal's scroll region, in terminal rows

char out[1 << 16];
int outlen;

const char* cap(const char* name) {
    const char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == 0 ? nullptr : s;
}

void flush() {
    for (int done = 0; done < outlen;) {
        ssize_t n = write(STDOUT_FILENO, out + done, static_cast<std::size_t>(outlen - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the terminal is gone; the input side notices
        done += static_cast<int>(n);
    }
    outlen = 0;
}

void emit(const char* s, int n) {
    if (outlen + n > static_cast<int>(sizeof out)) flush();
    std::memcpy(out + outlen, s, static_cast<std::size_t>(n));
    outlen += n;
}

// A capability string, its padding delays left out (a terminal emulator needs none).
void emitcap(const char* s) {
    if (!s) return;
    while (*s) {
        if (s[0] == '$' && s[1] == '<') {
            const char* end = std::strchr(s, '>');
            if (end) {
                s = end + 1;
                continue;
            }
        }
        const char* next = std::strstr(s, "$<");
        int n = next ? static_cast<int>(next - s) : static_cast<int>(std::strlen(s));
        emit(s, n);
        s += n;
    }
}

int caplen(const char* s) {
    return s ? static_cast<int>(std::strlen(s)) : 1 << 20;
}

const char* param(const char* c, int a) {
    return c ? tiparm(c, a) : nullptr;
}
const char* param2(const char* c, int a, int b) {
    return c ? tiparm(c, a, b) : nullptr;
}

void emitglyph(std::uint8_t b) {
    if (!unicode) {
        char c = cp437ascii(b);
        emit(&c, 1);
        return;
    }
    char s[4];
    emit(s, pcutf8put(cp437glyph(b), s));
}

// What a cell shows: its Unicode character (a "?" for each column on a terminal without UTF-8),
// or its byte's glyph.
void emitcell(const cell& v) {
    if (v.uni == 0) {
        emitglyph(v.ch);
    } else if (!unicode) {
        emit("??", v.half == lefthalf ? 2 : 1);
    } else {
        char s[4];
        emit(s, pcutf8put(v.uni, s));
    }
}

// The look of an attribute byte on the terminal.
struct look {
    bool bold, blink, reverse;
    int fg, bg; // curses colour numbers, -1 for the terminal's own
};

constexpr int pccolour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

look lookof(int a) {
    int fg = a & 0x07, bg = (a >> 4) & 0x07;
    look l{(a & 0x08) != 0, (a & 0x80) != 0, false, -1, -1};
    if (fg == 7 && bg == 0) return l;
    if (fg == 0 && bg == 7) {
        l.reverse = true;
        return l;
    }
    if (tc.colours >= 8 && tc.setaf && tc.setab) {
        l.fg = pccolour[fg];
        l.bg = pccolour[bg];
    } else if (bg != 0) {
        l.reverse = true; // without colours, a light background shows as reverse
    }
    return l;
}

void setattr(int a) {
    if (a == attr) return;
    look want = lookof(a);
    look have = attr < 0 ? look{true, true, true, 0, 0} : lookof(attr);
    bool lose = (have.bold && !want.bold) || (have.blink && !want.blink) ||
                (have.reverse && !want.reverse) || have.fg != want.fg || have.bg != want.bg;
    if (lose) {
        emitcap(attr < 0 ? tc.sgr0 : plainsgr);
        have = look{false, false, false, -1, -1};
    }
    if (want.bold && !have.bold) emitcap(tc.bold);
    if (want.blink && !have.blink) emitcap(tc.blink);
    if (want.reverse && !have.reverse) emitcap(tc.rev);
    if (want.fg != have.fg && want.fg >= 0) emitcap(param(tc.setaf, want.fg));
    if (want.bg != have.bg && want.bg >= 0) emitcap(param(tc.setab, want.bg));
    attr = a;
}

// Moves the terminal's cursor to grid cell (r, c) of the part shown, the cheapest way known.
void moveto(int r, int c) {
    if (r == atrow && c == atcol) return;
    int tr = trow(r), tcl = c - left;
    // tiparm builds every string in one static buffer: each candidate is copied out of it.
    char cupbuf[32], buf[32];
    const char* best = nullptr;
    if (const char* s = param2(tc.cup, tr, tcl); s && std::strlen(s) < sizeof cupbuf)
        best = std::strcpy(cupbuf, s);
    int bestlen = caplen(best);
    if (r == atrow) {
        if (c == 0 && caplen("\r") < bestlen) best = "\r", bestlen = 1;
        if (c == atcol + 1 && tc.cuf1 && caplen(tc.cuf1) < bestlen)
            best = tc.cuf1, bestlen = caplen(tc.cuf1);
        if (c == atcol - 1 && tc.cub1 && caplen(tc.cub1) < bestlen)
            best = tc.cub1, bestlen = caplen(tc.cub1);
        if (c > atcol && tc.cuf) {
            const char* s = param(tc.cuf, c - atcol);
            if (caplen(s) < bestlen && caplen(s) < static_cast<int>(sizeof buf)) {
                std::strcpy(buf, s);
                best = buf, bestlen = caplen(buf);
            }
        }
        if (tc.hpa) {
            const char* s = param(tc.hpa, tcl);
            if (caplen(s) < bestlen && caplen(s) < static_cast<int>(sizeof buf)) {
                std::strcpy(buf, s);
                best = buf, bestlen = caplen(buf);
            }
        }
    } else if (c == 0 && atrow >= 0 && tr == trow(atrow) + 1 && tr - 1 != regionbottom &&
               tr < termrows - 1 && bestlen > 2) {
        best = "\r\n"; // a line feed inside the region never scrolls it
    }
    emitcap(best);
    atrow = r;
    atcol = c;
}

void setregion(int a, int b) {
    if (a == regiontop && b == regionbottom) return;
    setattr(0x07);
    emitcap(param2(tc.csr, a, b));
    regiontop = a;
    regionbottom = b;
    atrow = atcol = -1; // setting the region homes the cursor
}

bool blankglyph(std::uint8_t ch) {
    return ch == ' ' || ch == 0;
}

// A cell as the eye sees it: a blank shows only its background, so its foreground, bright and
// blink bits do not count.
cell visual(cell c) {
    if (c.uni == 0 && blankglyph(c.ch) && (c.attr & 0x70) == 0) return cell{' ', 0x07};
    return c;
}

bool blank(cell c) {
    cell v = visual(c);
    return v.uni == 0 && v.ch == ' ' && v.attr == 0x07;
}

bool same(cell a, cell b) {
    return a.ch == b.ch && a.attr == b.attr && a.uni == b.uni && a.half == b.half;
}

// What the terminal shows once cells left..right of row r are written: a wide character it
// showed with one half among them and the other outside loses the other half, which is no
// longer known.
void unpairshadow(int r, int left, int right) {
    cell* s = shadow[r];
    if (s[left].half == righthalf && left > 0) s[left - 1] = cell{0, 0};
    if (s[right].half == lefthalf && right < gridcols - 1) s[right + 1] = cell{0, 0};
}

// The terminal draws a plain blank with the attribute it has unless that shows a background.
bool plainblankok() {
    if (attr < 0) return false;
    look l = lookof(attr);
    return !l.reverse && l.bg < 0;
}

void forget() {
    for (bool& k : known) k = false;
}

// Scrolls terminal rows a..b by n (up when n > 0) and moves the shadow with them.
bool scrollregion(int a, int b, int n) {
    int m = n < 0 ? -n : n;
    if (!tc.csr || (n > 0 && !tc.ind && !tc.indn) || (n < 0 && !tc.ri && !tc.rin)) return false;
    setregion(a, b);
    setattr(0x07); // the new rows come blank in the plain colours
    moveto(gridrow(n > 0 ? b : a), left);
    const char* many = n > 0 ? tc.indn : tc.rin;
    const char* one = n > 0 ? tc.ind : tc.ri;
    if (m > 1 && many)
        emitcap(param(many, m));
    else
        for (int i = 0; i < m; ++i) emitcap(one);
    return true;
}

// Passes a scroll of grid rows on to the terminal for the rows shown, and the shadow with it. A
// grid scroll is always full width, so it is a scroll of whole terminal rows whatever part of the
// grid's width the terminal shows (the columns past the grid stay blank).
void passscroll(const gridscroll& s) {
    int a = s.top > top ? s.top : top;
    int b = s.bottom < top + rows - 1 ? s.bottom : top + rows - 1;
    if (pinned && s.top == 0) known[0] = false; // the pinned status line is apart from the body
    if (a > b) return;
    int n = s.lines, m = n < 0 ? -n : n;
    if (m > b - a || !scrollregion(trow(a), trow(b), n)) {
        for (int r = a; r <= b; ++r) known[r] = false;
        return;
    }
    if (n > 0) {
        for (int r = a; r <= b - m; ++r) {
            std::memcpy(shadow[r], shadow[r + m], sizeof shadow[r]);
            known[r] = known[r + m];
        }
    } else {
        for (int r = b; r >= a + m; --r) {
            std::memcpy(shadow[r], shadow[r - m], sizeof shadow[r]);
            known[r] = known[r - m];
        }
    }
    int first = n > 0 ? b - m + 1 : a, last = n > 0 ? b : a + m - 1;
    for (int r = first; r <= last; ++r) {
        for (cell& c : shadow[r]) c = cell{' ', 0x07};
        known[r] = true;
        scrolledin |= 1u << r; // blank on the terminal, but the grid's row may not be
    }
}

// Writes the glyph of grid cell (r, c), the cursor being there, and notes it in the shadow.
void drawcell(int r, int c, cell g) {
    cell v = visual(g);
    // Half a wide character cannot be drawn: one cut by the edge of the part shown is a blank.
    bool wide = v.half == lefthalf && c + 1 < left + cols;
    if (v.half != 0 && !wide) v = cell{' ', v.attr};
    int last = wide ? c + 1 : c;
    unpairshadow(r, c, last);
    if (!(blank(v) && plainblankok())) setattr(v.attr);
    emitcell(v);
    shadow[r][c] = v;
    if (wide) shadow[r][c + 1] = cell{v.ch, v.attr, righthalf, v.uni};
    atcol = last + 1 - left < termcols ? last + 1 : -1; // in the last column the cursor stays
    if (atcol < 0) atrow = -1;
}

// True when the cells from the cursor up to column c can simply be written again, which costs
// less than moving over them: a few plain ASCII cells in the attribute the terminal has.
bool rewritecheaper(int r, int c) {
    if (atrow != r || atcol < 0 || c <= atcol || c - atcol > 4) return false;
    for (int k = atcol; k < c; ++k) {
        cell v = shadow[r][k];
        if (v.uni != 0 || v.ch >= 0x80 || v.ch < 0x20 ||
            (v.attr != attr && !(blank(v) && plainblankok())))
            return false;
    }
    return true;
}

// Draws the cells of grid row r that differ from the shadow.
void syncrow(int r) {
    const cell* g = pcrow(r);
    cell* s = shadow[r];
    int end = left + cols; // one past the last column shown
    bool differs = !known[r];
    for (int c = left; c < end && !differs; ++c) differs = !same(visual(g[c]), s[c]);
    if (!differs) return;
    if (!known[r])
        for (int c = left; c < end; ++c) s[c] = cell{0, 0}; // unknown: nothing matches
    // Past the last cell that is not a blank, the row can be erased instead of drawn.
    int lastinked = end - 1;
    while (lastinked >= left && blank(g[lastinked])) --lastinked;
    for (int c = left; c < end; ++c) {
        if (same(visual(g[c]), s[c])) continue;
        if (tc.el && c > lastinked) {
            moveto(r, c);
            setattr(0x07);
            emitcap(tc.el);
            for (int k = c; k < end; ++k) s[k] = cell{' ', 0x07};
            break;
        }
        // A wide character is drawn from its left half.
        if (g[c].half == righthalf && c > left) --c;
        if (rewritecheaper(r, c))
            for (int k = atcol; k < c; ++k) drawcell(r, k, s[k]);
        moveto(r, c);
        drawcell(r, c, g[c]);
        if (g[c].half == lefthalf) ++c;
    }
    known[r] = true;
}

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The body moves by d rows (down the grid when d > 0) as one scroll of its terminal rows: the
// rows that stay keep what they show, the rows that come in are blank on the terminal.
void shiftbody(int d) {
    int m = d < 0 ? -d : d;
    if (!scrollregion(bodyfirst(), bodylast(), d)) {
        top += d;
        forget();
        return;
    }
    for (int k = 0; k < m; ++k) known[d > 0 ? top + k : top + rows - 1 - k] = false;
    top += d;
    for (int k = 0; k < m; ++k) {
        int r = d > 0 ? top + rows - 1 - k : top + k;
        for (cell& c : shadow[r]) c = cell{' ', 0x07};
        known[r] = true;
        scrolledin |= 1u << r;
    }
    atrow = atcol = -1; // the cursor's row now shows another grid row
}

// A part of the grid to show.
struct layout {
    bool pinned;
    int top, rows, left, cols;
};

// Works out which part of the grid to show. A terminal large enough shows all of it. One of 2
// to 24 rows keeps the status line on its top row and shows below it the text rows nearest the
// top that hold the cursor's row (while the cursor is on the status line, the same rows as
// before); one of a single row shows the cursor's row. Columns: those nearest the left that
// hold the cursor's column.
layout wanted(int crow, int ccol) {
    int r = clamp(termrows, 1, gridrows), c = clamp(termcols, 1, gridcols);
    layout w{r > 1 && r < gridrows, 0, r, ccol < c ? 0 : ccol - c + 1, c};
    if (r == 1) {
        w.top = crow;
    } else if (w.pinned) {
        w.rows = r - 1;
        if (crow >= 1)
            w.top = crow - w.rows + 1 > 1 ? crow - w.rows + 1 : 1;
        else
            w.top = placed && pinned && rows == w.rows ? top : 1;
    }
    return w;
}

// Whether the part shown can become w by scrolling the body (or staying as it is).
bool shiftable(const layout& w) {
    if (!placed || w.pinned != pinned || w.rows != rows || w.left != left || w.cols != cols)
        return false;
    int d = w.top - top;
    return d == 0 || (pinned && (d < 0 ? -d : d) < rows);
}

void apply(const layout& w) {
    pinned = w.pinned;
    top = w.top;
    rows = w.rows;
    left = w.left;
    cols = w.cols;
    placed = true;
}

void clearall() {
    setregion(0, termrows - 1);
    setattr(0x07);
    emitcap(tc.clear);
    atrow = atcol = -1;
    for (int r = 0; r < gridrows; ++r) {
        for (cell& c : shadow[r]) c = cell{' ', 0x07};
        known[r] = true;
    }
    if (tc.clear) {
        atrow = gridrow(0);
        atcol = left;
    } else {
        forget();
    }
}

// Bracketed paste: as the description gives it (BE and BD), else xterm's sequences for the
// terminals that share xterm's alternate screen (screen, rxvt and their kin). Terminals without
// an alternate screen (vt100, vt220, the Linux console) are not told.
void readpastecaps() {
    tc.pasteon = cap("BE");
    tc.pasteoff = cap("BD");
    if (tc.pasteon && tc.pasteoff) return;
    bool xtermlike = tc.smcup && std::strstr(tc.smcup, "\033[?1049h");
    tc.pasteon = xtermlike ? "\033[?2004h" : nullptr;
    tc.pasteoff = xtermlike ? "\033[?2004l" : nullptr;
}

void readcaps() {
    tc = caps{cap("cup"),   cap("hpa"),   cap("vpa"),   cap("cuf"),   cap("cuf1"),
              cap("cub1"),  cap("el"),    cap("clear"), cap("csr"),   cap("ind"),
              cap("ri"),    cap("indn"),  cap("rin"),   cap("sgr0"),  cap("bold"),
              cap("rev"),   cap("blink"), cap("setaf"), cap("setab"), cap("smcup"),
              cap("rmcup"), cap("smkx"),  cap("rmkx"),  cap("cnorm"), tigetnum("colors"),
              nullptr,      nullptr};
    readpastecaps();
    plainsgr = tc.sgr0;
    if (plainsgr && std::strncmp(plainsgr, "\033(B", 3) == 0 && plainsgr[3] != 0) plainsgr += 3;
}

} // namespace

void tvstart(bool utf8, bool linuxconsole) {
    unicode = utf8;
    linuxcon = linuxconsole;
    readcaps();
    outlen = 0;
    attr = -1;
    regiontop = regionbottom = -1;
    emitcap(tc.smcup);
    emitcap(tc.smkx);
    if (linuxcon) emit("\033=", 2);
    emitcap(tc.pasteon);
    placed = false;
    forget();
    flush();
}

namespace {

// The escapes that give the screen back into dest. home: the cursor stays at the top left.
int restoreinto(char* dest, int size, bool home) {
    flush();
    emitcap(tc.pasteoff);
    emitcap(param2(tc.csr, 0, termrows - 1));
    emitcap(tc.sgr0);
    emitcap(tc.cnorm);
    emitcap(tc.rmkx);
    if (linuxcon) emit("\033>", 2);
    // Unless told otherwise, the cursor to a blank bottom row, where the shell goes on when there
    // is no alternate screen to leave.
    emitcap(param2(tc.cup, home ? 0 : termrows - 1, 0));
    if (!home) emitcap(tc.el);
    emitcap(tc.rmcup);
    int n = outlen < size ? outlen : size;
    std::memcpy(dest, out, static_cast<std::size_t>(n));
    outlen = 0;
    return n;
}

// The grid as the editor leaves it: all blank, with the cursor at the top left.
bool gridcleared() {
    int crow, ccol;
    pcgetcursor(&crow, &ccol);
    if (crow != 0 || ccol != 0) return false;
    for (int r = 0; r < gridrows; ++r)
        for (int c = 0; c < gridcols; ++c)
            if (!blank(pccell(r, c))) return false;
    return true;
}

} // namespace

void tvstop() {
    // Without an alternate screen the terminal keeps what it shows: the grid's last state, so
    // that the blank screen the editor leaves with reaches it, the cursor top left.
    bool home = false;
    if (!tc.rmcup) {
        tvsync();
        home = gridcleared();
    }
    char buf[256];
    int n = restoreinto(buf, sizeof buf, home);
    emit(buf, n);
    flush();
}

int tvrestore(char* dest, int size) {
    return restoreinto(dest, size, false);
}

void tvsync() {
    int crow, ccol;
    pcgetcursor(&crow, &ccol);
    crow = clamp(crow, 0, gridrows - 1);
    ccol = clamp(ccol, 0, gridcols - 1);
    gridscroll scrolls[gridscrollmax];
    int n = pctakescrolls(scrolls);
    std::uint32_t changed = pctakedirty();
    scrolledin = 0;
    layout w = wanted(crow, ccol);
    if (shiftable(w)) {
        // The grid's scrolls go out in the part shown so far; then the body moves.
        for (int i = 0; i < n; ++i) passscroll(scrolls[i]);
        if (w.top != top) shiftbody(w.top - top);
    } else {
        apply(w);
        clearall();
        changed = ~0u;
    }
    // Scrolls that could not all be recorded were never sent: the shadow still holds, and
    // every row counts as changed.
    changed |= scrolledin;
    if (pinned && (!known[0] || (changed & 1u))) syncrow(0);
    for (int r = top; r < top + rows; ++r)
        if (!known[r] || (changed >> r & 1u)) syncrow(r);
    moveto(crow, ccol);
    flush();
}

void tvrepaint(int nrows, int ncols) {
    termrows = nrows > 0 ? nrows : gridrows;
    termcols = ncols > 0 ? ncols : gridcols;
    placed = false;
    atrow = atcol = -1;
    regiontop = regionbottom = -1;
}

} // namespace vela
