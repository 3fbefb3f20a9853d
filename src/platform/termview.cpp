// The renderer. Each sync compares the grid with the shadow of what the terminal shows. Runs of
// rows that the terminal shows some rows away are moved there first (a scroll of a region, or
// insert or delete line); then each changed run of cells is drawn with the fewest bytes it
// knows: the cheapest cursor move, attributes changed only where they differ, blanks skipped
// where the terminal already shows them and erased to the end of the row where the row ends
// blank, and the status line drawn last between a save and a restore of the cursor. Attribute
// 07h is the terminal's own colours, bright is bold, black on grey is reverse video, bit 7
// blinks; other colours come from the description. A cell of a Unicode character goes out as its
// UTF-8; a wide character is drawn whole, from its left half, and where the terminal showed one,
// a cell written over either half leaves the other half unknown, so that it is drawn again.
#include "platform/termview.h"

#include "platform/cp437.h"
#include "platform/pcgrid.h"
#include "platform/rowmoves.h"
#include "platform/unicode.h"

#include <curses.h>

#include <cerrno>
#include <cstdint>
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

// The capabilities that move rows: insert and delete line, and the cursor saved and restored.
struct rowcaps {
    const char *il1, *dl1, *il, *dl, *sc, *rc;
};
rowcaps rcap;
// sc and rc are DEC's own (ESC 7 and ESC 8), which keep the attribute with the cursor.
bool decsave;

// What the operations cost, in bytes, at typical rows: the estimates by which moves are chosen.
struct prices {
    int cup, csr;
    int ind, ri, indn, rin, il1, dl1, il, dl; // one line, or several at once (the count 2)
};
prices price;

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

// A capability with its parameters, as tiparm builds it. tiparm parses the capability anew on
// each call, and the renderer asks for the same few strings again and again (the cursor to the
// status line's fields, the column moves): the last ones built are kept. The string lasts until
// the next call.
struct built {
    const char* cap;
    int a, b;
    char s[24];
};
built memo[64];

const char* build(const char* c, int a, int b, bool two) {
    if (!c) return nullptr;
    auto h = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(c) >> 4) * 31u +
             static_cast<unsigned>(a) * 131u + static_cast<unsigned>(b) * 7u + (two ? 1u : 0u);
    built& m = memo[h % 64];
    if (m.cap == c && m.a == a && m.b == (two ? b : -1)) return m.s;
    const char* s = two ? tiparm(c, a, b) : tiparm(c, a);
    if (!s || std::strlen(s) >= sizeof m.s) return s;
    m.cap = c;
    m.a = a;
    m.b = two ? b : -1;
    return std::strcpy(m.s, s);
}

const char* param(const char* c, int a) {
    return build(c, a, 0, false);
}
const char* param2(const char* c, int a, int b) {
    return build(c, a, b, true);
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

// The cheapest way known to move the terminal's cursor to grid cell (r, c) of the part shown,
// from where it is: a capability string, perhaps copied into buf (32 bytes), or nullptr.
const char* bestmove(int r, int c, char* buf) {
    int tr = trow(r), tcl = c - left;
    const char* best = nullptr;
    int bestlen = caplen(nullptr);
    // A fixed string, or one that tiparm built in its static buffer (copied out of it).
    auto offer = [&](const char* s, bool built) {
        int n = caplen(s);
        if (!s || n >= bestlen || (built && n >= 32)) return;
        best = built ? std::strcpy(buf, s) : s;
        bestlen = n;
    };
    offer(param2(tc.cup, tr, tcl), true);
    if (r == atrow) {
        if (c == 0) offer("\r", false);
        if (c == atcol + 1) offer(tc.cuf1, false);
        if (c == atcol - 1) offer(tc.cub1, false);
        if (c > atcol && tc.cuf) offer(param(tc.cuf, c - atcol), true);
        if (tc.hpa) offer(param(tc.hpa, tcl), true);
    } else if (c == 0 && atrow >= 0 && tr == trow(atrow) + 1 && tr - 1 != regionbottom &&
               tr < termrows - 1) {
        offer("\r\n", false); // a line feed inside the region never scrolls it
    }
    return best;
}

// Moves the terminal's cursor to grid cell (r, c) of the part shown.
void moveto(int r, int c) {
    if (r == atrow && c == atcol) return;
    char buf[32];
    emitcap(bestmove(r, c, buf));
    atrow = r;
    atcol = c;
}

void setregion(int a, int b) {
    if (a == regiontop && b == regionbottom) return;
    emitcap(param2(tc.csr, a, b));
    regiontop = a;
    regionbottom = b;
    atrow = atcol = -1; // setting the region homes the cursor
}

// The bits of a cell that a blank on a black background has clear, whatever else it has: no
// Unicode character, a byte that is a space or NUL, no background colour.
constexpr std::uint64_t blankbits = cellword(cell{0xDF, 0x70, 0, 0xFFFFFFFF});
static_assert((cellword(cell{' ', 0x8F}) & blankbits) == 0 &&
              (cellword(cell{0, 0x07}) & blankbits) == 0);

// A blank glyph on a black background: what visual makes a plain blank of.
bool blank(cell c) {
    return (cellword(c) & blankbits) == 0;
}

// A cell as the eye sees it: a blank shows only its background, so its foreground, bright and
// blink bits do not count.
cell visual(cell c) {
    return blank(c) ? cell{' ', 0x07} : c;
}

bool same(cell a, cell b) {
    return cellword(a) == cellword(b);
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

// No row of the terminal is known any more: the next sync draws every row whole.
void unknowall() {
    for (bool& k : known) k = false;
}

// Scrolls terminal rows a..b by n (up when n > 0) and moves the shadow with them.
bool scrollregion(int a, int b, int n) {
    int m = n < 0 ? -n : n;
    if (!tc.csr || (n > 0 && !tc.ind && !tc.indn) || (n < 0 && !tc.ri && !tc.rin)) return false;
    setregion(a, b);
    if (!plainblankok()) setattr(0x07); // the new rows come blank in the plain colours
    moveto(gridrow(n > 0 ? b : a), left);
    const char* many = n > 0 ? tc.indn : tc.rin;
    const char* one = n > 0 ? tc.ind : tc.ri;
    if (m > 1 && many)
        emitcap(param(many, m));
    else
        for (int i = 0; i < m; ++i) emitcap(one);
    return true;
}

// The hash of what grid row r shows, or of what the terminal shows for it (whose cells are kept
// as the eye sees them), over the columns shown.
std::uint64_t cellshash(const cell* row, bool seen) {
    std::uint64_t h = 14695981039346656037ull;
    for (int c = left; c < left + cols; ++c) {
        h = (h ^ cellword(seen ? row[c] : visual(row[c]))) * 1099511628211ull;
    }
    return h;
}

// What drawing a row of these cells costs over a blank row: a cell for each that is not blank,
// and a cursor move for a row that is drawn at all.
int inkcost(const cell* row) {
    int n = 0;
    for (int c = left; c < left + cols; ++c) n += !blank(row[c]);
    return n > 0 ? n + 3 : 0;
}

// Of each shadow row, where hashed says they are up to date: its hash and its inkcost.
std::uint64_t shadowhash[gridrows];
int shadowink[gridrows];
bool hashed[gridrows];

void hashshadow(int r) {
    if (hashed[r]) return;
    shadowhash[r] = cellshash(shadow[r], true);
    shadowink[r] = inkcost(shadow[r]);
    hashed[r] = true;
}

std::uint64_t shownhash(int r) {
    hashshadow(r);
    return shadowhash[r];
}

int shownink(int r) {
    hashshadow(r);
    return shadowink[r];
}

// Where the terminal's rows came from. At the start of a sync, origin[r] is r for each grid row
// that the terminal showed exactly at the end of the last one (exact), else -1; it moves with
// the shadow's rows. The grid's scrolls since tell for each grid row the row its contents came
// from (traced), so that a row that only moved, and that a move of the terminal's rows has put
// where its contents came from, needs no compare (as the grid's dirty bits promise).
int origin[gridrows];
std::uint32_t exact;

// Moving rows. A run of rows that the terminal shows k rows from where the grid has them moves
// there with a scroll of a region (ind, ri and their counted forms) or with insert or delete line
// (il, dl) inside the region the terminal has, whichever costs less; the rows that then still
// differ are drawn as always.
enum class moveway { none, inregion, insdel, textrows, exact };

constexpr int nocost = 1 << 20;

// m lines by the capability for one, m times, or by the counted one, whichever is shorter.
int linesprice(int one, int many, int m) {
    int each = one < nocost ? m * one : nocost;
    return many < each ? many : each;
}

// The cursor to terminal row t: nothing when it is on that row (to column 0 for insert and
// delete line, so that the column is known after them), else a line feed or cup.
int goprice(int t, bool col0) {
    int at = atrow >= 0 && atcol >= 0 ? trow(atrow) : -1;
    if (at == t) return col0 && atcol != left ? 1 : 0;
    if (at >= 0 && t == at + 1 && at != regionbottom && t < termrows - 1) return 2;
    return price.cup;
}

// The cheapest way to move terminal rows ta..tb by k (down when k > 0), and its price. The
// region of the text rows (terminal row 1 to the last row of the body) is set when the move
// reaches the last row, as every later scroll of the text rows can use it; else the region of
// the move itself.
int moveprice(int ta, int tb, int k, moveway* way) {
    bool up = k < 0;
    int m = up ? -k : k;
    int scroll = linesprice(up ? price.ind : price.ri, up ? price.indn : price.rin, m);
    int insdel = linesprice(up ? price.dl1 : price.il1, up ? price.dl : price.il, m);
    int below = up ? price.cup : 0; // after delete line, the cursor is above the new rows
    int best = nocost;
    *way = moveway::none;
    auto offer = [&](moveway w, int cost) {
        if (cost < best) best = cost, *way = w;
    };
    if (regiontop == ta && regionbottom == tb)
        offer(moveway::inregion, goprice(up ? tb : ta, false) + scroll);
    if (regiontop >= 0 && regiontop <= ta && regionbottom == tb)
        offer(moveway::insdel, goprice(ta, true) + insdel + below);
    if (price.csr < nocost) {
        if (ta >= 1 && tb == bodylast())
            offer(moveway::textrows, price.csr + price.cup + (ta == 1 ? scroll : insdel + below));
        offer(moveway::exact, price.csr + price.cup + scroll);
    }
    return best;
}

int pricemove(int a, int b, int k, const void*) {
    moveway way;
    return moveprice(bodyfirst() + a, bodyfirst() + b, k, &way);
}

void emitlines(const char* one, const char* many, int m) {
    const char* counted = many ? param(many, m) : nullptr;
    if (counted && (!one || caplen(counted) < m * caplen(one)))
        emitcap(counted);
    else
        for (int i = 0; i < m; ++i) emitcap(one);
}

// Sends the move of terminal rows ta..tb by k the cheapest way; false when there is none.
bool sendmove(int ta, int tb, int k) {
    moveway way;
    if (moveprice(ta, tb, k, &way) >= nocost) return false;
    bool up = k < 0;
    int m = up ? -k : k;
    if (!plainblankok()) setattr(0x07); // the new rows come blank in the plain colours
    if (way == moveway::textrows) setregion(1, bodylast());
    if (way == moveway::exact) setregion(ta, tb);
    if (way != moveway::insdel && regiontop == ta && regionbottom == tb) {
        int t = up ? tb : ta;
        if (atrow < 0 || atcol < 0 || trow(atrow) != t) moveto(gridrow(t), left);
        emitlines(up ? tc.ind : tc.ri, up ? tc.indn : tc.rin, m);
    } else {
        moveto(gridrow(ta), left);
        emitlines(up ? rcap.dl1 : rcap.il1, up ? rcap.dl : rcap.il, m);
    }
    return true;
}

// The shadow of grid rows ga..gb moved as sendmove moved the terminal's rows.
void shiftshadow(int ga, int gb, int k) {
    int m = k < 0 ? -k : k;
    if (k > 0) {
        for (int r = gb; r >= ga + m; --r) {
            std::memcpy(shadow[r], shadow[r - m], sizeof shadow[r]);
            known[r] = known[r - m];
            shadowhash[r] = shadowhash[r - m];
            shadowink[r] = shadowink[r - m];
            hashed[r] = hashed[r - m];
            origin[r] = origin[r - m];
        }
    } else {
        for (int r = ga; r <= gb - m; ++r) {
            std::memcpy(shadow[r], shadow[r + m], sizeof shadow[r]);
            known[r] = known[r + m];
            shadowhash[r] = shadowhash[r + m];
            shadowink[r] = shadowink[r + m];
            hashed[r] = hashed[r + m];
            origin[r] = origin[r + m];
        }
    }
    int first = k > 0 ? ga : gb - m + 1;
    for (int r = first; r < first + m; ++r) {
        for (cell& c : shadow[r]) c = cell{' ', 0x07};
        known[r] = true;
        hashed[r] = false;
        origin[r] = -1;
        scrolledin |= 1u << r; // blank on the terminal, but the grid's row may not be
    }
}

int redrawcost(int r) {
    const cell* g = pcrow(r);
    int n = 0;
    for (int c = left; c < left + cols; ++c) n += !same(visual(g[c]), shadow[r][c]);
    return n > 0 ? n + 3 : 0;
}

// The grid's rows as the grid's scrolls since the last sync left them: for each, the row its
// contents came from (itself for a row that did not move, -1 for a row that came in blank, and
// for all when scrolls were lost), and for a row that only moved (not written since, from a row
// that the terminal showed exactly) the hash and inkcost of those contents.
struct traced {
    std::uint32_t dirty;
    int from[gridrows];
    bool only[gridrows];
    std::uint64_t hash[gridrows];
    int ink[gridrows];
};

void trace(const gridscroll* scrolls, int n, traced& t) {
    for (int r = 0; r < gridrows; ++r) t.from[r] = n < 0 ? -1 : r;
    for (int i = 0; i < n; ++i) {
        const gridscroll& s = scrolls[i];
        int m = s.lines > 0 ? s.lines : -s.lines;
        if (s.lines > 0) {
            for (int r = s.top; r <= s.bottom; ++r)
                t.from[r] = r + m <= s.bottom ? t.from[r + m] : -1;
        } else {
            for (int r = s.bottom; r >= s.top; --r) t.from[r] = r - m >= s.top ? t.from[r - m] : -1;
        }
    }
    for (int r = 0; r < gridrows; ++r) {
        int f = t.from[r];
        t.only[r] = !(t.dirty >> r & 1u) && f >= 0 && origin[f] == f;
        t.hash[r] = t.only[r] ? shownhash(f) : 0;
        t.ink[r] = t.only[r] ? shownink(f) : 0;
    }
}

// Whether the terminal's row r surely shows grid row r: the row only moved in the grid, and the
// terminal's row holds the contents it came from.
bool sure(int r, const traced& t) {
    return t.only[r] && known[r] && origin[r] == t.from[r];
}

// The grid's scrolls passed on to the terminal for the rows shown, each where the rows it puts
// in place were not written since, so that it saves drawing them. A grid scroll is always full
// width, so it is a scroll of whole terminal rows whatever part of the grid's width the terminal
// shows (the columns past the grid stay blank). A scroll up of a window from the top row, whose
// top row the grid has written again since (the status line drawn after a new line of the
// command row), goes out without that row: the rows below move the same.
void passscrolls(const gridscroll* scrolls, int n, const traced& t, std::uint32_t* changed) {
    for (int i = 0; i < n; ++i) {
        const gridscroll& s = scrolls[i];
        int a = s.top > top ? s.top : top;
        int b = s.bottom < top + rows - 1 ? s.bottom : top + rows - 1;
        if (pinned && s.top == 0) *changed |= 1u; // the pinned status line is apart from the body
        if (a == 0 && s.lines > 0 && (t.dirty & 1u)) a = 1;
        int k = -s.lines, m = k < 0 ? -k : k;
        if (a > b || m > b - a) continue;
        int saved = 0;
        for (int r = k < 0 ? a : a + m; r <= (k < 0 ? b - m : b); ++r)
            if (!(t.dirty >> r & 1u) && known[r + (k < 0 ? m : -m)]) saved += shownink(r - k);
        moveway way;
        if (saved <= moveprice(trow(a), trow(b), k, &way)) continue;
        if (sendmove(trow(a), trow(b), k)) shiftshadow(a, b, k);
    }
    for (int r = top; r < top + rows; ++r)
        if (sure(r, t)) *changed &= ~(1u << r);
}

// The rows of the body as findmove sees them. A row that only moved since the last sync is
// known by the row it came from, without reading the grid. False when no row that should change
// and is not to be blank shows elsewhere on the terminal: then nothing can have moved.
bool viewrows(rowsview& v, std::uint32_t changed, const traced& t, std::uint64_t blankhash) {
    v.n = rows;
    for (int i = 0; i < rows; ++i) {
        int r = top + i;
        v.known[i] = known[r];
        v.shown[i] = known[r] ? shownhash(r) : 0;
        if (known[r] && !(changed >> r & 1u)) {
            v.want[i] = v.shown[i];
            v.fresh[i] = shownink(r);
        } else if (t.only[r]) {
            v.want[i] = t.hash[r];
            v.fresh[i] = t.ink[r];
        } else {
            v.want[i] = cellshash(pcrow(r), false);
            v.fresh[i] = -1; // read below, when needed
        }
    }
    bool evidence = false;
    for (int i = 0; i < rows && !evidence; ++i) {
        if ((v.known[i] && v.want[i] == v.shown[i]) || v.want[i] == blankhash) continue;
        for (int j = 0; j < rows && !evidence; ++j)
            evidence = j != i && v.known[j] && v.shown[j] == v.want[i];
    }
    if (!evidence) return false;
    for (int i = 0; i < rows; ++i) {
        int r = top + i;
        if (v.fresh[i] < 0) v.fresh[i] = inkcost(pcrow(r));
        bool right = v.known[i] && v.want[i] == v.shown[i];
        // A row that only moved is drawn whole where it stands now, as far as the estimate goes.
        int over = !v.known[i] ? v.fresh[i] + 3
                   : t.only[r] ? (v.fresh[i] > shownink(r) ? v.fresh[i] : shownink(r)) + 3
                               : redrawcost(r);
        v.redraw[i] = right ? 0 : over;
    }
    return true;
}

// Before the rows are drawn: the runs of rows that the terminal shows elsewhere are moved
// there, a few moves at most, each while it saves bytes. Each row of a region is then compared
// (changed) unless it surely shows its grid row: the hashes only choose the moves.
void moverows(std::uint32_t* changed, const traced& t) {
    if (rows < 2 || (!tc.csr && !rcap.il1 && !rcap.il)) return;
    cell blankrow[gridcols];
    for (cell& c : blankrow) c = cell{' ', 0x07};
    std::uint64_t blankhash = cellshash(blankrow, true);
    rowsview v;
    if (!viewrows(v, *changed, t, blankhash)) return;
    for (int n = 0; n < 4; ++n) {
        rowmove m = findmove(v, pricemove, nullptr);
        if (m.gain <= 0 || !sendmove(bodyfirst() + m.a, bodyfirst() + m.b, m.k)) break;
        shiftshadow(top + m.a, top + m.b, m.k);
        applymove(v, m, blankhash);
        for (int r = top + m.a; r <= top + m.b; ++r)
            *changed = sure(r, t) ? *changed & ~(1u << r) : *changed | 1u << r;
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

// Whether the terminal shows grid row r otherwise than the grid has it.
bool rowdiffers(int r) {
    const cell* g = pcrow(r);
    bool differs = !known[r];
    for (int c = left; c < left + cols && !differs; ++c)
        differs = !same(visual(g[c]), shadow[r][c]);
    return differs;
}

// Draws the cells of grid row r that differ from the shadow.
void syncrow(int r) {
    if (!rowdiffers(r)) return;
    const cell* g = pcrow(r);
    cell* s = shadow[r];
    int end = left + cols; // one past the last column shown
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
    hashed[r] = false;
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
        unknowall();
        return;
    }
    for (int k = 0; k < m; ++k) known[d > 0 ? top + k : top + rows - 1 - k] = false;
    top += d;
    for (int k = 0; k < m; ++k) {
        int r = d > 0 ? top + rows - 1 - k : top + k;
        for (cell& c : shadow[r]) c = cell{' ', 0x07};
        known[r] = true;
        hashed[r] = false;
        origin[r] = -1;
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
        hashed[r] = false;
        origin[r] = -1;
    }
    if (tc.clear) {
        atrow = gridrow(0);
        atcol = left;
    } else {
        unknowall();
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

// The length of a capability with a count of 2, or nocost.
int pricecounted(const char* c) {
    return c ? caplen(param(c, 2)) : nocost;
}

int priceof(const char* c) {
    return c ? caplen(c) : nocost;
}

// The prices at rows and columns of two digits, as most are.
void readprices() {
    price.cup = tc.cup ? caplen(param2(tc.cup, 10, 10)) : nocost;
    price.csr = tc.csr ? caplen(param2(tc.csr, 10, 20)) : nocost;
    price.ind = priceof(tc.ind);
    price.ri = priceof(tc.ri);
    price.indn = pricecounted(tc.indn);
    price.rin = pricecounted(tc.rin);
    price.il1 = priceof(rcap.il1);
    price.dl1 = priceof(rcap.dl1);
    price.il = pricecounted(rcap.il);
    price.dl = pricecounted(rcap.dl);
    if (!tc.csr) price.ind = price.ri = price.indn = price.rin = nocost;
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
    rcap = rowcaps{cap("il1"), cap("dl1"), cap("il"), cap("dl"), cap("sc"), cap("rc")};
    decsave = rcap.sc && rcap.rc && std::strcmp(rcap.sc, "\0337") == 0 &&
              std::strcmp(rcap.rc, "\0338") == 0;
    readprices();
}

} // namespace

void tvstart(bool utf8, bool linuxconsole) {
    unicode = utf8;
    linuxcon = linuxconsole;
    for (built& m : memo) m.cap = nullptr; // the description may be another one now
    readcaps();
    outlen = 0;
    attr = -1;
    regiontop = regionbottom = -1;
    emitcap(tc.smcup);
    emitcap(tc.smkx);
    if (linuxcon) emit("\033=", 2);
    emitcap(tc.pasteon);
    placed = false;
    exact = 0;
    unknowall();
    flush();
}

namespace {

// The escapes that give the screen back into dest. complete: all of them, whatever the view
// knows of the terminal (the fatal signal handler's, made ahead of time); else only those that
// undo what the view did: the modes it set, a scroll region not the whole screen, an attribute
// not the plain one, and the cursor placed where the shell goes on when there is no alternate
// screen to leave (leaving it puts the cursor back). home: the cursor at the top left, where
// the blank screen the editor leaves with has it; else on a blank bottom row.
int restoreinto(char* dest, int size, bool complete, bool home) {
    flush();
    emitcap(tc.pasteoff);
    if (complete || regiontop != 0 || regionbottom != termrows - 1)
        emitcap(param2(tc.csr, 0, termrows - 1));
    if (complete)
        emitcap(tc.sgr0);
    else if (attr != 0x07)
        emitcap(attr < 0 ? tc.sgr0 : plainsgr);
    if (complete) emitcap(tc.cnorm); // the view never hides the cursor
    emitcap(tc.rmkx);
    if (linuxcon) emit("\033>", 2);
    if (complete || !tc.rmcup) {
        if (complete || !home || atrow < 0 || trow(atrow) != 0 || atcol != left)
            emitcap(param2(tc.cup, home ? 0 : termrows - 1, 0));
        if (!home) emitcap(tc.el);
    }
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
    int n = restoreinto(buf, sizeof buf, false, home);
    emit(buf, n);
    flush();
}

int tvrestore(char* dest, int size) {
    return restoreinto(dest, size, true, false);
}

namespace {

// The status line drawn aside: when row 0 must be drawn and the cursor stands on another row,
// row 0 is drawn last, between a save and a restore of the cursor. DEC's save and restore
// (ESC 7, ESC 8) bring the attribute back too, so the cursor needs no move back and the
// attribute no change back: most of what a typed key costs the column field. Not when the row's
// change reaches the terminal's last column, where a written cell leaves the cursor waiting to
// wrap.
// True when every row shown is blank in the grid and more than a few of them are not on the
// terminal: one clear of the screen then costs less than erasing them row by row (the blank
// screen the editor leaves with, clear).
bool clearcheaper() {
    if (!tc.clear) return false;
    int first = pinned ? 0 : top, differ = 0;
    for (int r = first; r < top + rows; r = r == 0 && pinned ? top : r + 1) {
        const cell* g = pcrow(r);
        for (int c = left; c < left + cols; ++c)
            if (!blank(g[c])) return false;
        differ += rowdiffers(r);
    }
    return differ >= 3;
}

bool statusdetour(int crow, std::uint32_t changed) {
    if (!decsave || crow == 0 || !known[0] || !(pinned || top == 0)) return false;
    if (!(changed & 1u) || !rowdiffers(0)) return false;
    int last = left + termcols - 1; // the grid column in the terminal's last column
    return last >= left + cols || same(visual(pccell(0, last)), shadow[0][last]);
}

void drawstatusaside() {
    int r = atrow, c = atcol, a = attr;
    emitcap(rcap.sc);
    syncrow(0);
    emitcap(rcap.rc);
    atrow = r;
    atcol = c;
    attr = a;
}

} // namespace

void tvsync() {
    int crow, ccol;
    pcgetcursor(&crow, &ccol);
    crow = clamp(crow, 0, gridrows - 1);
    ccol = clamp(ccol, 0, gridcols - 1);
    // The grid's scrolls go out where the rows they move were not written since; every other
    // row they moved is compared like a row written, and moved by what it shows (rows drawn
    // again one row lower are moved there). A row that surely shows its grid row again is not
    // compared. When scrolls were lost, every row is dirty.
    gridscroll scrolls[gridscrollmax];
    int n = pctakescrolls(scrolls);
    traced t;
    t.dirty = pctakedirty();
    for (int r = 0; r < gridrows; ++r) origin[r] = (exact >> r & 1u) && known[r] ? r : -1;
    trace(scrolls, n, t);
    std::uint32_t changed = t.dirty;
    for (int r = 0; r < gridrows; ++r)
        if (t.from[r] != r) changed |= 1u << r;
    scrolledin = 0;
    layout w = wanted(crow, ccol);
    if (shiftable(w)) {
        // The grid's scrolls go out in the part shown so far; then the body moves.
        passscrolls(scrolls, n, t, &changed);
        if (w.top != top) shiftbody(w.top - top);
    } else {
        apply(w);
        clearall();
        changed = ~0u;
    }
    changed |= scrolledin;
    if (clearcheaper()) {
        clearall();
        changed = 0;
    }
    moverows(&changed, t);
    changed |= scrolledin;
    bool detour = statusdetour(crow, changed);
    if (pinned && !detour && (!known[0] || (changed & 1u))) syncrow(0);
    for (int r = top; r < top + rows; ++r)
        if ((r != 0 || !detour) && (!known[r] || (changed >> r & 1u))) syncrow(r);
    moveto(crow, ccol);
    if (detour) drawstatusaside();
    flush();
    // Every row shown is now as the grid has it.
    exact = 0;
    for (int r = top; r < top + rows; ++r) exact |= 1u << r;
    if (pinned) exact |= 1u;
}

void tvrepaint(int nrows, int ncols) {
    exact = 0;
    termrows = nrows > 0 ? nrows : gridrows;
    termcols = ncols > 0 ? ncols : gridcols;
    placed = false;
    atrow = atcol = -1;
    regiontop = regionbottom = -1;
}

} // namespace vela
