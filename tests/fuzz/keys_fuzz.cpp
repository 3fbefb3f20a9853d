// Fuzzes the whole editor with keystrokes. Each run starts the editor afresh on the headless
// platform with a small fixture file and feeds it the input as a stream of keystrokes: typed
// text, the editing and command keys, and command words with their arguments typed at the
// prompt. When the input runs out, a drain sequence leaves the editor from whatever state it is
// in; an editor that does not leave after many drain keys is reported as hung.
//
// At every wait for a key the line buffer's invariants are checked; while edit or insert mode
// waits for its next key the edit line and the screen rule are checked too: text row r shows
// line curline + (r - scrrow), the cursor's row the edit line, rows past the last line blank,
// each cell in its attribute (control characters in reverse, the blanks of tabs too while tabs
// are shown).
//
// Keys are handed over lazily: at each wait the queue is topped up to the key taken now and one
// key ahead, typed ahead so that a poll sees it after a few polls. That key ends a replay, a
// continuous scroll or a long command, so a replay with a huge count stays short.
//
// The input, byte by byte (at most 4096 bytes and 2000 keys are used):
//   00-1f  an editing key: Esc, Enter, Esc, Enter, the arrows, Home, End, PgUp, PgDn, Ins,
//          Del, Ctrl-Left, Ctrl-Right, F1 to F10, Alt-1 to Alt-4, Backspace, Tab
//   20-7e  that character; 7f Enter
//   80-9f  a command word and a blank, or Esc F2, Esc F4, Enter Esc, "y"
//   a0-af  an argument (a file name, numbers) and Enter; b0-bf an argument alone
//   c0-c7  how many polls the next key stays unseen by (0 to 3000; 40 when not given)
//   c8-cf  Alt-minus, Alt-equals, Ctrl-PgUp, Ctrl-PgDn, grey minus, grey plus, an unknown
//          extended key, Ctrl-Enter
//   d0-df  the last token again, 1 to 200 times
//   e0-ef  the next byte as a character code (in a UTF-8 run, a next byte from 80h up types the
//          character of that place in the table of characters below, as the terminal hands it
//          over), except e3, e4, e5 (Alt-U, Alt-R, Alt-Backspace) and e9, ea (the words undo and
//          redo and a blank), which take no next byte
//   f0-ff  the next byte as an extended scan code, except f0 (the pair of pasted text): then a
//          paste of the next byte's number of bytes, taken from the input (LF as a line break,
//          other control characters but tab as '.'; in a UTF-8 run each byte from 80h up as a
//          character of the table, in UTF-8)
// A first byte of ff, fe, fd, fc or fb is not a key but chooses the run: ff the fixture with a
// NUL (see below), fe tabs shown (the run starts by typing showtab at the first prompt), fd
// both; fc a UTF-8 text in a UTF-8 locale on a fixture in UTF-8, fb that with tabs shown. In a
// UTF-8 run the screen rule is that of a UTF-8 text, and the text must stay valid UTF-8: its
// fixture is, and nothing typed, pasted or changed may cut a character or add a byte that is
// part of no character.
#include "fuzzcheck.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text.h"
#include "files/filestate.h"
#include "lineedit/editline.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/pcgrid.h"
#include "platform/printer.h"
#include "platform/scancodes.h"
#include "platform/termkeys.h"
#include "platform/unicode.h"
#include "shell/boot.h"
#include "shell/modes.h"
#include "shell/shell.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <utility>
#include <vector>

using namespace vela;
using namespace vela::fuzz;

namespace {

constexpr std::size_t maxinput = 4096; // bytes of input looked at
constexpr int maxkeys = 2000;          // keys handed over from the input
constexpr long maxlooks = 400000;      // waits and polls before the drain begins regardless
constexpr int defaultdelay = 40;       // polls that do not yet see a key typed ahead
constexpr int drainrounds = 40;

// The fixture: tabs, control characters, bytes of 127 and above, a line over 80 bytes, an
// empty line, pattern characters, more lines than the screen holds, and a last line without a
// line end. An input that begins with 0xff runs on the fixture with a NUL in line 8 instead.
const char fixturehead[] = "vela fuzz fixture\r\n"
                           "\tone tab at the start\r\n"
                           "two\ttabs\there\r\n"
                           "a control \x01 character and an escape \x1b in it\r\n"
                           "a line over 80 bytes: 0123456789012345678901234567890123"
                           "4567890123456789012345678901234567890123456789012345678901234\r\n"
                           "\r\n"
                           "pattern x?y and ^caret and ??? and xay\r\n";
const char fixtureplain[] = "bytes \x7f and \xe9 in it\r\n";
const char fixturenul[] = "a NUL \0 in it\r\n";
const char fixturetail[] = "a tab at the end\t\r\n"
                           "         blanks first\r\n"
                           "line 11\r\nline 12\r\nline 13\r\nline 14\r\nline 15\r\n"
                           "line 16\r\nline 17\r\nline 18\r\nline 19\r\nline 20\r\n"
                           "line 21\r\nline 22\r\nline 23\r\nline 24\r\nline 25\r\n"
                           "line 26\r\nline 27 \t\t\t\t\t\t\t\t\t\t wide\r\n"
                           "line 28\r\nline 29\r\n"
                           "the last line has no line end";

// The fixture of a UTF-8 run: valid UTF-8 only, in many scripts, with characters of two
// columns and of none, a C1 control, tabs and control characters, and lines of more than 80
// bytes (made so that a cut after 80 bytes falls between two characters).
const char fixtureutf8[] = "vela fuzz fixture in UTF-8\r\n"
                           "\tcafé naïve €5 ☃ ½\r\n"
                           "Ελληνικά\tжираф\tΩμέγα\r\n"
                           "日本語のテキスト 😀 👍 한국어\r\n"
                           "combining e\xcc\x81 and zero\xe2\x80\x8bwidth and \xef\xbb\xbf\r\n"
                           "a C1 \xc2\x85 and a control \x01 and an escape \x1b\r\n"
                           "box ─┼─│╬█ and fullwidth ＡＢＣ\r\n"
                           "éééééééééééééééééééééééééééééééééééééééééééééééééé\r\n"
                           "ab日日日日日日日日日日日日日日日日日日日日日日日日日日日日日日\r\n"
                           "\r\n"
                           "pattern x?y and ^caret and é?日 and xay\r\n";

// The characters a UTF-8 run types and pastes: accents, symbols, other scripts, two columns,
// no column, C1 controls, and the odd ones (a no-break space, a soft hyphen, U+FFFD, a private
// use character, an unassigned one, a variation selector).
const char32_t unicodes[64] = {
    U'é',   U'ü',   U'ç',   U'ñ',   U'ß',   U'Ä',   U'€',   U'£',   U'☃',   U'♥',   U'─',
    U'│',   U'┼',   U'╬',   U'█',   U'α',   U'β',   U'Ω',   U'ж',   U'я',   U'Ё',   U'日',
    U'本',  U'語',  U'の',  U'テ',  U'한',  U'😀',   U'🎉',   U'👍',   U'Ａ',  U'Ｚ',  0x0301,
    0x0308, 0x200B, 0x200D, 0xFEFF, 0x0085, 0x009B, 0x0080, 0x00A0, 0x00AD, 0xFFFD, 0xE000,
    0x0378, 0xFE0F, U'½',   U'·',   U'“',   U'”',   U'…',   U'→',   U'✓',   U'∞',   U'≠',
    U'√',   U'π',   U'φ',   U'ψ',   U'ı',   U'ł',   U'ő',   U'ř',   U'ș',
};

// Where a line holds a NUL, the screen rule can only be checked loosely: a buffer line's drawing
// stops at its first NUL while the edit line shows a NUL as "@" and draws on, so after the NUL
// is overtyped or deleted the row may keep blanks where the rest of the line was never drawn,
// and keeps them when the cursor moves away. With the NUL fixture a blank is accepted in place
// of any character (a plain blank, as the blanking of a row leaves it).
bool nulfixture;
bool tabsshown;                          // the run starts with showtab
bool utf8run;                            // a UTF-8 text in a UTF-8 locale
constexpr std::uint8_t boldblank = 0x0f; // the attribute of a command-mode message

void writefixture() {
    if (utf8run) {
        std::string text = std::string(fixtureutf8) + fixturetail;
        writefile("fx", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return;
    }
    std::string text = fixturehead;
    text += nulfixture ? std::string(fixturenul, sizeof fixturenul - 1) : fixtureplain;
    text += fixturetail;
    writefile("fx", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct stroke {
    keypair k;
    int delay;
    std::string paste; // the text, when k is the pair of a paste
};

// The input and where decoding stands.
const std::uint8_t* input;
std::size_t inputsize;
std::size_t inputpos;

std::deque<stroke> upcoming;   // decoded, not yet handed to the keyboard
std::vector<stroke> lasttoken; // the strokes of the last token, for the repeat tokens
int nextdelay = -1;            // the delay of the next stroke, -1: the default
int handed;                    // keys handed over from the input
bool draining;
long waits;
keypair recent[32]; // the last keys handed over, for the report
int recentcount;

long totalruns, totalwaits, totalkeys, totalscreens;

// With VELA_FUZZ_TRACE set, every wait and every key handed over is printed, so that a finding
// can be followed key by key. VELA_FUZZ_SCREEN=0 leaves out the checks of the edit line and the
// screen (the line buffer and the sanitizers still watch), to see what a known fault leads to.
bool tracing;
bool screenchecks = true;

keypair ext(int code) {
    for (const keyentry* e = keytab; e->scan != 0; ++e)
        if (e->code == code) return {e->scan, 0};
    return {scan::shiftf1, 0};
}

keypair charkey(std::uint8_t c) {
    if (c == '\n' || c == CR) return {scan::enter, 13};
    if (c == TAB) return {scan::tab, 9};
    if (c == 27) return {scan::esc, 27};
    if (c == 8) return {scan::backspace, 8};
    // Names typed at the prompt never hold a "/": every file a run makes stays in its
    // directory.
    if (c == '/') c = '\\';
    return {scan::space, c};
}

const keypair enterkey{scan::enter, 13};
const keypair esckey{scan::esc, 27};

// Bytes 0x00 to 0x1f: the editing keys, Esc and Enter twice as often.
keypair specialkey(int i) {
    static const int codes[32] = {
        -1,
        -2,
        -1,
        -2,
        key::lineup,
        key::linedown,
        key::charleft,
        key::charright,
        key::screenedge,
        key::delbefore,
        key::scrollup,
        key::scrolldown,
        key::openline,
        key::delline,
        key::linestart,
        key::lineend,
        -3,
        key::toedit,
        key::gotoline,
        key::toinsert,
        key::deltoend,
        key::undoline,
        key::marktop,
        key::markend,
        key::pick,
        key::put,
        key::split,
        key::join,
        key::kill,
        key::search,
        key::delunder,
        key::tab,
    };
    int c = codes[i];
    if (c == -1) return esckey;
    if (c == -2) return enterkey;
    if (c == -3) return {scan::f1, 0}; // F1
    if (c == key::delunder) return {scan::backspace, 8};
    if (c == key::tab) return {scan::tab, 9};
    return ext(c);
}

// Bytes 0xc8 to 0xcf: the keys left over.
keypair otherkey(int i) {
    switch (i) {
    case 0: return ext(key::colleft);
    case 1: return ext(key::colright);
    case 2: return ext(key::leapup);
    case 3: return ext(key::leapdn);
    case 4: return {scan::greyminus, '-'}; // grey minus: record
    case 5: return {scan::greyplus, '+'};  // grey plus: replay
    case 6: return {scan::shiftf1, 0};     // an extended key that keytab does not list
    default: return {scan::enter, 10};     // Ctrl-Enter
    }
}

// Bytes 0x80 to 0x9f: a command word and a blank, or a short sequence.
const char* const words[32] = {
    "append ",     "change ",  "clear ",   "count ",     "delete ", "dos ",     "find ",
    "list ",       "open ",    "load ",    "name ",      "write ",  "rename ",  "delname ",
    "closewrite ", "showtab ", "hidetab ", "closeread ", "help ",   "save ",    "read ",
    "move ",       "copy ",    "search ",  "tabs ",      "rest ",   "extract ", "g ",
    "\x1b\x05",    "\x1b\x0e", "\n\x1b",   "y",
};

// Bytes 0xa0 to 0xbf: arguments, the first sixteen followed by Enter.
const char* const args[32] = {
    "fx",    "o1",    "o2",      "pr",   "1",     "3",     "5 9",   "1 3 7", "2 4 1", "20", "0",
    "32000", "65535", "1 32000", "12 1", "x",     "fx",    "o1",    "1",     "2",     "3",  "5",
    "10",    "30",    "100",     "0",    "32767", "32768", "65536", "?",     "^",     " ",
};

const int delays[8] = {0, 1, 3, 10, 30, 100, 300, 3000};
const int repeats[16] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 80, 100, 150, 200};

void add(keypair k, std::string paste = {}) {
    stroke s{k, nextdelay >= 0 ? nextdelay : defaultdelay, std::move(paste)};
    nextdelay = -1;
    upcoming.push_back(s);
    lasttoken.push_back(s);
}

void addtext(const char* s) {
    for (; *s; ++s) {
        std::uint8_t c = static_cast<std::uint8_t>(*s);
        if (c == 5)
            add({scan::f2, 0}); // F2
        else if (c == 14)
            add({scan::f4, 0}); // F4
        else
            add(charkey(c));
    }
}

std::uint8_t nextbyte() {
    return inputpos < inputsize ? input[inputpos++] : 0;
}

std::string utf8of(char32_t u) {
    char s[4];
    return std::string(s, static_cast<std::size_t>(pcutf8put(u, s)));
}

// The pair of a character from U+0080 up, as the terminal backend hands it over.
keypair unikey(char32_t u) {
    int b = cp437byte(u);
    return b < 0 ? keypair{unknownscan, 0, u} : keypair{0, static_cast<std::uint8_t>(b), u};
}

// Pasted text of n bytes from the input, as the terminal backend gives it: a line break as CR,
// no control characters but tab; in a UTF-8 run a byte from 80h up as a character of the table
// in UTF-8 (a C1 control, which the terminal backend leaves out, as U+FFFD).
std::string pastetext(int n) {
    std::string text;
    for (int i = 0; i < n && inputpos < inputsize; ++i) {
        std::uint8_t c = nextbyte();
        if (c == '\n' || c == CR)
            c = CR;
        else if ((c < 0x20 && c != TAB) || c == 0x7f)
            c = '.';
        if (utf8run && c >= 0x80) {
            char32_t u = unicodes[c % 64];
            text += utf8of(u < 0xA0 ? 0xFFFD : u);
            continue;
        }
        text += static_cast<char>(c);
    }
    return text;
}

// Decodes one token of the input into strokes.
void decode() {
    std::uint8_t b = nextbyte();
    if (b >= 0xc0 && b < 0xc8) { // the delay of the next key
        nextdelay = delays[b - 0xc0];
        return;
    }
    if (b >= 0xd0 && b < 0xe0) { // the last token again, a number of times
        std::vector<stroke> again = lasttoken;
        for (int n = 0; n < repeats[b - 0xd0] && upcoming.size() < 4000; ++n)
            for (const stroke& s : again) upcoming.push_back(s);
        return;
    }
    lasttoken.clear();
    if (b < 0x20)
        add(specialkey(b));
    else if (b < 0x7f)
        add(charkey(b));
    else if (b == 0x7f)
        add(enterkey);
    else if (b < 0xa0)
        addtext(words[b - 0x80]);
    else if (b < 0xb0)
        addtext(args[b - 0xa0]), add(enterkey);
    else if (b < 0xc0)
        addtext(args[b - 0xa0]);
    else if (b < 0xd0)
        add(otherkey(b - 0xc8));
    else if (b == 0xe3 || b == 0xe5)
        add(b == 0xe3 ? ext(key::undostep) : keypair{scan::backspace, 0}); // Alt-U, Alt-Backspace
    else if (b == 0xe4)
        add(ext(key::redostep)); // Alt-R
    else if (b == 0xe9 || b == 0xea)
        addtext(b == 0xe9 ? "undo " : "redo ");
    else if (std::uint8_t c = b < 0xf0 ? nextbyte() : 0; b < 0xf0 && utf8run && c >= 0x80)
        add(unikey(unicodes[c % 64])); // a typed character of the table
    else if (b < 0xf0)
        add(charkey(c)); // any character code
    else if (std::uint8_t scan = nextbyte(); scan != pastescan)
        add({scan, 0}); // any extended key
    else
        add({pastescan, 0}, pastetext(nextbyte()));
}

// Leaves from any state: Enter ends a prompt, answers a question or a report; F6 empties a
// prompt or gives up a line that cannot be stored (twice, as a failing store's report takes a
// key); Esc reaches command mode; dos and y leave (a second y for the question about a read file
// not read to its end). Typed ahead at once, so a poll sees them and
// a replay or a long command stops.
void startdrain() {
    draining = true;
    const keypair round[] = {enterkey,     ext(key::undoline), ext(key::undoline), esckey,
                             charkey('d'), charkey('o'),       charkey('s'),       enterkey,
                             charkey('y'), charkey('y')};
    for (int i = 0; i < drainrounds; ++i)
        for (keypair k : round) headlesspush(k, 0);
}

void handover(const stroke& s) {
    if (tracing) std::fprintf(stderr, "  key %02x:%02x (delay %d)\n", s.k.scan, s.k.ch, s.delay);
    if (s.k.scan == pastescan)
        headlesspaste(s.paste.data(), static_cast<int>(s.paste.size()), 0, s.delay);
    else
        headlesspush(s.k, s.delay);
    recent[recentcount++ % 32] = s.k;
    ++handed;
}

void feed() {
    if (draining) return;
    while (headlesspending() < 2) {
        while (upcoming.empty() && inputpos < inputsize) decode();
        if (upcoming.empty() || handed >= maxkeys || headlessidles() > maxlooks) {
            startdrain();
            return;
        }
        handover(upcoming.front());
        upcoming.pop_front();
    }
}

void report() {
    std::fprintf(stderr, "after %ld waits, %d keys from the input (input byte %zu of %zu)%s\n",
                 waits, handed, inputpos, inputsize, draining ? ", draining" : "");
    std::fprintf(stderr, "mode at key %d, curline %d, lastline %d, scrrow %d, scrcol %d\n",
                 static_cast<int>(modeatkey()), curline, lastline, scrrow(), scrcol());
    if (tabsshown) std::fputs("the run started with showtab\n", stderr);
    std::fputs("last keys handed over (scan:char):", stderr);
    int n = recentcount < 32 ? recentcount : 32;
    for (int i = recentcount - n; i < recentcount; ++i)
        std::fprintf(stderr, " %02x:%02x", recent[i % 32].scan, recent[i % 32].ch);
    std::fputs("\n", stderr);
}

// The columns a character of a UTF-8 text takes at col, and its bytes (n bytes there).
int utf8width(const std::uint8_t* p, int n, int col, int tw, int* len) {
    char32_t u = 0;
    int k = utf8at(p, n, &u);
    *len = k > 0 ? k : 1;
    if (p[0] == TAB) return tw - col % tw;
    if (k < 2 || u < 0xA0) return 1;
    return wcwidth(static_cast<wchar_t>(u)) == 2 ? 2 : 1;
}

// The column map: each character's entries at its column (in a UTF-8 run the later bytes of a
// character too); the cursor where a character starts.
void checkcolumns() {
    int tw = tabwidth();
    int col = 0;
    bool cursorok = lncur == lnlen;
    for (int i = 0; i < lnlen;) {
        int len = 1;
        int w = utf8run ? utf8width(lnbuf + i, lnlen - i, col, tw, &len)
                        : (lnbuf[i] == TAB ? tw - col % tw : 1);
        for (int k = 0; k < len; ++k)
            if (lncol(i + k) != col)
                fail("edit line: lncol(%d) is %d, the line puts it at %d", i + k, lncol(i + k),
                     col);
        cursorok = cursorok || lncur == i;
        col += w;
        i += len;
    }
    if (lncol(lnlen) != col)
        fail("edit line: lncol(%d) is %d, the line puts it at %d", lnlen, lncol(lnlen), col);
    if (!cursorok) fail("edit line: lncur %d is inside a character", lncur);
    if (int at = utf8run ? notutf8(lnbuf, lnlen) : -1; at >= 0)
        fail("edit line: the byte %02x at %d is part of no UTF-8 sequence", lnbuf[at], at);
}

// The bytes of the first 80 characters of the len at p, as the edit line takes a line.
int linekept(const std::uint8_t* p, int len) {
    if (!utf8run) return len < 80 ? len : 80;
    int i = 0;
    for (int chars = 0; i < len && chars < 80; ++chars) {
        char32_t u;
        int k = utf8at(p + i, len - i, &u);
        i += k > 0 ? k : 1;
    }
    return i;
}

// The edit line: its length and cursor in range, its column map right, the same bytes as the
// current line when it is not marked changed, the cursor on its index, past the end of the
// line, or inside the blank span of the tab before it.
void checkeditline() {
    if (lnlen < 0 || lnlen > lnmax || lncur < 0 || lncur > lnlen)
        fail("edit line: lnlen %d, lncur %d out of range", lnlen, lncur);
    checkcolumns();
    if (lndirty == 0) {
        bufview v = bufstate();
        int len = 0;
        if (curline <= lastline)
            while (v.area[v.bufp + len] != CR) ++len;
        len = linekept(v.area + v.bufp, len);
        if (len != lnlen || std::memcmp(lnbuf, v.area + v.bufp, static_cast<std::size_t>(len)))
            fail("edit line: not marked changed, but it differs from line %d", curline);
    }
    int sc = scrcol();
    int on = lncol(lncur) < 79 ? lncol(lncur) : 79;
    bool pastend = lncur == lnlen && sc > on;
    bool intab = lncur > 0 && lnbuf[lncur - 1] == TAB && lncol(lncur - 1) < sc && sc < lncol(lncur);
    if (sc != on && !pastend && !intab)
        fail("edit line: the cursor in column %d but lncur %d is at column %d", sc, lncur, on);
}

// Where each of count lines from line first starts in the text area (-1 for a line that does
// not exist), found by walking back from bufp.
void linestarts(int first, int count, int* starts) {
    bufview v = bufstate();
    int top = first > 1 ? first : 1;
    int p = v.bufp;
    for (int line = curline; line > top; --line) {
        --p; // onto the CR that ends the line above
        while (p > v.bufbase && v.area[p - 1] != CR) --p;
    }
    for (int i = 0; i < count; ++i) {
        int line = first + i;
        starts[i] = -1;
        if (line < top || line > lastline) continue;
        starts[i] = p;
        while (v.area[p] != CR) ++p;
        ++p;
    }
}

// The cursor on a text row, and the hardware cursor where the editor believes it is.
void checkcursor() {
    int row = scrrow(), col = scrcol();
    if (row < 1 || row > 24 || col < 0 || col > 79)
        fail("screen: the cursor at column %d, row %d, off the text rows", col, row);
    int hrow, hcol;
    pcgetcursor(&hrow, &hcol);
    if (hrow != row || hcol != col)
        fail("screen: the hardware cursor at column %d, row %d, the tracked one at %d, %d", hcol,
             hrow, col, row);
}

void checkscreen() {
    int row = scrrow();
    int first = curline - row + 1;
    int starts[24];
    linestarts(first, 24, starts);
    bufview v = bufstate();
    int tw = tabwidth();
    bool shown = showtabs() == 1;
    for (int r = 1; r <= 24; ++r) {
        int line = first + r - 1;
        rowimage (*draw)(const std::uint8_t*, int, int, bool) = utf8run ? drawrowutf8 : drawrow;
        rowimage img = draw(nullptr, 0, tw, shown);
        if (r == row) {
            img = draw(lnbuf, lnlen, tw, shown);
        } else if (starts[r - 1] >= 0) {
            const byte* text = v.area + starts[r - 1];
            int len = 0;
            while (text[len] != CR) ++len;
            img = draw(text, len, tw, shown);
        }
        for (int c = 0; c < 80; ++c) {
            cell x = pccell(r, c);
            if (x.ch == static_cast<std::uint8_t>(img.ch[c]) && x.attr == img.attr[c] &&
                x.uni == img.uni[c] && x.half == img.half[c])
                continue;
            if (nulfixture && x.ch == ' ' && x.attr == plainattr) continue;
            // No text is drawn in column 79: a row of a line 79 columns wide or more keeps the
            // blank it had there, which is bold when the row was last blanked by the scroll of
            // a command-mode message. A bold blank looks like a plain one.
            if (c == 79 && x.ch == ' ' && (x.attr == plainattr || x.attr == boldblank)) continue;
            fail("screen rule: row %d (%s %d) differs at column %d: %02x in %02x, should be %02x "
                 "in %02x\n  shows  %s\n  should %s\n  looks  %s\n  should %s",
                 r, r == row ? "the edit line, line" : "line", line, c, x.ch, x.attr,
                 static_cast<std::uint8_t>(img.ch[c]), img.attr[c], gridrow(r).c_str(),
                 imagetext(img).c_str(), gridlooks(r).c_str(), imagelooks(img).c_str());
        }
    }
}

// The report of a recording that overflows waits for its key inside the mode's own wait for
// the next key, so modeatkey() still gives the mode there; the screen is not at rest.
bool overflowreport() {
    const char* text = "error: record overflow";
    for (int c = 0; text[c] != 0; ++c)
        if (pccell(0, 23 + c).ch != static_cast<std::uint8_t>(text[c])) return false;
    return true;
}

void trace() {
    std::fprintf(stderr, "wait %ld: mode %d line %d/%d row %d col %d lncur %d lnlen %d", waits,
                 static_cast<int>(modeatkey()), curline, lastline, scrrow(), scrcol(), lncur,
                 lnlen);
    if (headlesspending() > 0) std::fprintf(stderr, " (a key is queued)");
    std::fputs("\n", stderr);
}

void onwait() {
    ++waits;
    if (tracing) trace();
    // The whole text is walked at every wait while it is short, at every eighth when it is long.
    checkbuffer(bufstate().buffree < 8192 || waits % 8 == 0, utf8run);
    if (screenchecks && modeatkey() != mode::stay && !overflowreport()) {
        ++totalscreens;
        checkcursor();
        checkeditline();
        checkscreen();
    }
    feed();
}

void onempty() {
    fail("hang: the editor still waits for keys after %d drain keys", drainrounds * 10);
}

// After the editor has left: a blank screen in the plain attribute, the cursor at the top left,
// no write file open.
void checkend() {
    for (int r = 0; r < gridrows; ++r)
        for (int c = 0; c < gridcols; ++c) {
            cell x = pccell(r, c);
            if (x.ch != ' ' || x.attr != 0x07)
                fail("after leaving: row %d column %d holds %02x in %02x", r, c, x.ch, x.attr);
        }
    int hrow, hcol;
    pcgetcursor(&hrow, &hcol);
    if (hrow != 0 || hcol != 0) fail("after leaving: the cursor at row %d column %d", hrow, hcol);
    if (wrthandle != -1) fail("after leaving: the write file is still open");
}

void printtotals() {
    std::fprintf(stderr,
                 "keys fuzz: %ld runs, %ld waits for a key (%ld with the screen checked), %ld "
                 "keys from the inputs\n",
                 totalruns, totalwaits, totalscreens, totalkeys);
    addstats("keys %ld %ld %ld %ld", totalruns, totalwaits, totalscreens, totalkeys);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (totalruns == 0) {
        std::atexit(printtotals);
        setcontext(report);
        tracing = std::getenv("VELA_FUZZ_TRACE") != nullptr;
        const char* screen = std::getenv("VELA_FUZZ_SCREEN");
        screenchecks = !screen || std::strcmp(screen, "0") != 0;
    }
    freshdir();
    input = data;
    inputsize = size < maxinput ? size : maxinput;
    inputpos = 0;
    std::uint8_t first = inputsize > 0 ? data[0] : 0;
    nulfixture = first == 0xff || first == 0xfd;
    tabsshown = first == 0xfe || first == 0xfd || first == 0xfb;
    utf8run = first == 0xfc || first == 0xfb;
    if (first >= 0xfb) ++inputpos;
    writefixture();
    upcoming.clear();
    lasttoken.clear();
    nextdelay = -1;
    if (tabsshown) {
        addtext("showtab");
        add(enterkey);
        lasttoken.clear();
    }
    handed = 0;
    draining = false;
    waits = 0;
    recentcount = 0;

    bootall();
    // A UTF-8 run: the locale's widths and set, and the text's set as a read of the fixture in
    // a UTF-8 locale decides it.
    std::setlocale(LC_CTYPE, utf8run ? "C.UTF-8" : "C");
    pcnewlocale();
    setlocaleutf8(utf8run);
    settextcharset(utf8run ? charset::utf8 : charset::cp437);
    pcprintdest((dirpath() + "/pr").c_str());
    headlessclear();
    headlessonwait(onwait);
    headlessonempty(onempty);
    const char* const argv[] = {"", "fx"};
    edmain(2, argv);
    checkend();
    headlessonwait(nullptr);
    headlessonempty(nullptr);

    ++totalruns;
    totalwaits += waits;
    totalkeys += handed;
    return 0;
}
