// The text drawing rules, the line end and message writer, and their settings.
#include "console/text.h"

#include "common/charset.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/video.h"
#include "platform/printer.h"
#include "platform/unicode.h"

#include <cstdint>

namespace vela {

namespace {

constexpr int printcols = 80; // a printed line takes this many columns

struct state {
    std::int16_t tabsize = 8;          // distance between tab stops, at least 1
    std::int16_t tabsshown = 0;        // 1: the blanks of a tab in reverse on the screen
    std::int16_t printing = 0;         // 1: output goes to the printer
    std::int16_t lastcolumn = lastcol; // drawing fills columns below this one
};
state st;

constexpr char32_t dottedcircle = U'\u25CC'; // stands for a character that takes no column
constexpr char32_t firstprinted = 0xA0;      // below it: the C1 controls

bool isc1(char32_t u) {
    return u < firstprinted;
}

// The letter that shows the C1 control u: that of its 7-bit form, ESC and the letter.
int c1letter(char32_t u) {
    return static_cast<int>(u - 0x40);
}

// The Unicode character on the screen (width 1 or 2) or the printer.
void outuni(char32_t u, int width) {
    if (!st.printing) {
        scrputuni(u, width);
        return;
    }
    byte s[4];
    int n = utf8put(u, s);
    for (int i = 0; i < n; ++i) sysprtch(s[i]);
}

// The columns of Unicode character u (from 80h up) on the screen or the printer, by the
// rules above, and its drawing, from the columns the locale gives it (pw: pcwidth(u), not
// looked at for a C1 control).
int uniwidth(char32_t u, int pw) {
    if (isc1(u)) return st.printing ? 2 : 1;
    if (st.printing) return pw < 0 ? 1 : pw;
    return pw == 2 ? 2 : 1;
}

void drawuni(char32_t u, int pw) {
    if (isc1(u) && st.printing) {
        outch('^');
        outch(c1letter(u));
    } else if (isc1(u)) {
        vidattr(attrreverse);
        outch(c1letter(u));
        vidattr(attrnormal);
    } else if (st.printing) {
        outuni(u, 0);
    } else if (pw < 1) {
        vidattr(attrreverse);
        outuni(dottedcircle, 1);
        vidattr(attrnormal);
    } else {
        outuni(u, pw);
    }
}

int localewidth(char32_t u) {
    return isc1(u) ? 1 : pcwidth(u);
}

} // namespace

textch chat(const byte* p, int n, int i) {
    if (p[i] < 0x80 || !utf8mode()) return textch{p[i], 0, 1};
    char32_t u;
    int len = utf8next(p + i, n - i, &u);
    return len > 1 ? textch{p[i], u, len} : textch{p[i], 0, 1};
}

textch chkey(int code) {
    if (code < key::unichar) return textch{static_cast<byte>(code), 0, 1};
    char32_t u = static_cast<char32_t>(code - key::unichar);
    byte s[4];
    int len = utf8put(u, s);
    return textch{s[0], u, len};
}

int chcode(const textch& c) {
    return c.u == 0 ? c.b : key::unichar + static_cast<int>(c.u);
}

int chwidth(const textch& c, int col) {
    return c.u == 0 ? chwidth(c.b, col) : uniwidth(c.u, localewidth(c.u));
}

void drawch(const textch& c, int col) {
    if (c.u == 0)
        drawch(c.b, col);
    else
        drawuni(c.u, localewidth(c.u));
}

int chwidth(int ch, int col) {
    byte c = static_cast<byte>(ch);
    if (c == TAB) return st.tabsize - col % st.tabsize;
    if (c < 32) return st.printing ? 2 : 1;
    return 1;
}

void drawch(int ch, int col) {
    byte c = static_cast<byte>(ch);
    if (c == TAB) {
        bool reverse = !st.printing && st.tabsshown;
        if (reverse) vidattr(attrreverse);
        for (int w = chwidth(c, col); w > 0; --w) outch(' ');
        if (reverse) vidattr(attrnormal);
    } else if (c < 32 && st.printing) {
        outch('^');
        outch(c + 64);
    } else if (c < 32) {
        vidattr(attrreverse);
        outch(c + 64);
        vidattr(attrnormal);
    } else {
        outch(c);
    }
}

void outch(int ch) {
    if (st.printing)
        sysprtch(ch);
    else
        scrputc(ch);
}

int textwidth(const byte* p, int n) {
    int w = 0;
    for (int i = 0; i < n;) {
        textch c = chat(p, n, i);
        w += chwidth(c, w);
        i += c.len;
    }
    return w;
}

// The bytes from text on that are drawn as they are in a code page 437 text, one column each, up
// to the room left: those from 32 up; none when printing.
int plainrun(const byte* text, int room) {
    if (st.printing) return 0;
    int n = 0;
    while (n < room && text[n] >= ' ') ++n;
    return n;
}

int puttext(const byte* text, int startcol) {
    int p = 0;
    if (!utf8mode()) {
        for (; *text != NUL && *text != CR; ++text) {
            if (int n = plainrun(text, st.lastcolumn - startcol - p); n > 1) {
                scrputs(text, n);
                p += n;
                text += n - 1;
                continue;
            }
            int w = chwidth(*text, p);
            if (startcol + p + w > st.lastcolumn) break;
            drawch(*text, p);
            p += w;
        }
        return p;
    }
    // A character's bytes end where the text does: neither NUL nor CR continues a sequence. What
    // shows as it is goes to the screen in runs; the rest (a control character, a tab, a C1
    // control, a character of no width, a byte of no character, anything printed) one by one.
    for (int i = 0; text[i] != NUL && text[i] != CR;) {
        if (!st.printing) {
            int cols;
            if (int used = scrpututf8(text + i, st.lastcolumn - startcol - p, &cols); used > 0) {
                p += cols;
                i += used;
                continue;
            }
        }
        byte b = text[i];
        char32_t u = 0;
        int len = b < 0x80 ? 1 : utf8next(text + i, 4, &u);
        int pw = len > 1 ? localewidth(u) : 0;
        int w = len > 1 ? uniwidth(u, pw) : chwidth(b, p);
        if (startcol + p + w > st.lastcolumn) break;
        if (len > 1)
            drawuni(u, pw);
        else
            drawch(b, p);
        p += w;
        i += len > 1 ? len : 1;
    }
    return p;
}

int puttext(const char* text, int startcol) {
    return puttext(bytes(text), startcol);
}

void putnl() {
    if (st.printing) {
        sysprtch(CR);
        sysprtch(LF);
        return;
    }
    scrgoto(0, lastrow);
    scrout(CR);
    scrout(LF);
}

void setprint(int flag) {
    st.printing = flag == 1 ? 1 : 0;
    st.lastcolumn = static_cast<std::int16_t>(st.printing ? printcols : lastcol);
}

void settabs(int width) {
    st.tabsize = static_cast<std::int16_t>(width > 1 ? width : 1);
}

void tabshow() {
    st.tabsshown = 1;
}
void tabhide() {
    st.tabsshown = 0;
}
int tabwidth() {
    return st.tabsize;
}
int showtabs() {
    return st.tabsshown;
}
int printmode() {
    return st.printing;
}
void textboot() {
    st = state{};
}

int drawlimit() {
    return st.lastcolumn;
}

int sysprtch(int ch) {
    pcprint(static_cast<std::uint8_t>(ch));
    return ch & 0xff;
}

int sysprtdone() {
    return pcprintend();
}

} // namespace vela
