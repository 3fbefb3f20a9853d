// The prompt line editor, and the command lines kept for the command prompt. The text is the
// text's characters (common/charset): in UTF-8 mode what is typed is kept as its UTF-8, shown as
// the characters it makes, and Backspace takes off the last whole character.
#include "console/prompt.h"

#include "common/charset.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"

#include <cstring>

namespace vela {

namespace {

// One input in progress.
struct input {
    byte* text;        // the caller's buffer
    int col;           // the column of the ">" mark
    int row;           // the cursor's row
    int limit;         // characters the line takes (in UTF-8 mode: the row's columns)
    int size;          // and bytes, the NUL not counted
    bool command;      // the command prompt: longer than the row, with the kept lines
    int count = 0;     // bytes typed so far
    bool full = false; // a character was dropped: the line had no room for it
    int recalled = 0;  // 0: the line being typed is shown; n: the nth newest kept line
};

struct state {
    // The kept command lines: a ring of histmax lines, each up to cmdlinesize - 1 characters.
    byte histtext[histmax][cmdlinesize];
    int histlen[histmax];
    int histcount = 0; // lines kept
    int histlast = 0;  // the slot of the newest
    // The line being typed, while a kept one is shown in its place.
    byte draft[cmdlinesize];
    int draftlen = 0;
    bool draftfull = false;
};
state st;

// Cells for text after the mark: the row ends at column 78.
int room(const input& in) {
    return lastcol - 1 - in.col;
}

// The character at index i of the text typed, as the prompt shows it: a byte by its own glyph
// (a tab is not expanded), a Unicode character by the drawing rules. Its columns, and its drawing.
textch charat(const input& in, int i) {
    return chat(in.text, in.count, i);
}
int width(const textch& c) {
    return c.u == 0 ? 1 : chwidth(c, 0);
}
void draw(const textch& c) {
    if (c.u == 0)
        scrputc(c.b);
    else
        drawch(c, 0);
}

// The columns the text from index i on takes.
int columns(const input& in, int i) {
    if (!utf8mode()) return in.count - i;
    int w = 0;
    for (; i < in.count; i += charat(in, i).len) w += width(charat(in, i));
    return w;
}

// The shown part of the line, drawn from the cell after the mark: the whole line when it fits
// on the row, else the "<" marker and then as much of the line's end as fills the row.
void showpart(const input& in) {
    scrgoto(in.col + 1, in.row);
    scrclreol();
    int from = 0;
    if (columns(in, 0) > room(in)) {
        vidattr(attrreverse);
        scrputc('<');
        vidattr(attrnormal);
        from = in.count;
        for (int w = 0; from > 0;) {
            int before = chprev(in.text, in.count, from);
            w += width(charat(in, before));
            if (w > room(in) - 1) break;
            from = before;
        }
    }
    for (int i = from; i < in.count; i += charat(in, i).len) draw(charat(in, i));
}

// Stores the character's bytes at the line's end, unless the line is full: its bytes, and but
// for the command prompt's line the row's columns, in UTF-8 mode wide characters among them.
bool store(input& in, const byte* bytes, int len) {
    bool bycols = !in.command && utf8mode();
    int width = bycols ? textwidth(bytes, len) : 0;
    if (in.count + len > in.size || (bycols && columns(in, 0) + width > in.limit)) {
        in.full = true;
        return false;
    }
    for (int i = 0; i < len; ++i) in.text[in.count++] = bytes[i];
    return true;
}

// A typed character: written at the cursor while the line fits on the row, else the shown part
// moves on.
void take(input& in, int code) {
    textch c = chkey(code);
    byte bytes[4] = {c.b};
    if (c.u != 0) utf8put(c.u, bytes);
    if (!store(in, bytes, c.len)) return;
    if (columns(in, 0) <= room(in))
        draw(c);
    else
        showpart(in);
}

// Pasted text: up to its first line break it is typed as the text (tabs and characters from 20h
// up), as far as the line has room; the rest is dropped. The row is drawn once, at the end.
void typepaste(input& in) {
    byte piece[256];
    bool ended = false;
    int before = in.count;
    for (int n; (n = kbdpaste(piece, sizeof piece)) > 0;) {
        for (int i = 0; i < n && !ended;) {
            textch c = chat(piece, n, i);
            if (piece[i] == CR)
                ended = true;
            else if (piece[i] >= 32 || piece[i] == TAB)
                store(in, piece + i, c.len);
            i += c.len;
        }
    }
    if (in.count != before) showpart(in);
}

// The codes typed as text: tab, the printable ASCII characters, and the characters of the
// text's set, the bytes from 128 up in a code page 437 text (so also the command codes
// there) and in UTF-8 mode the typed characters from U+0080 up, the command codes from 128 up
// not: their bytes would be no character of the text.
bool istext(int c) {
    if (c == key::tab || (c >= ' ' && c <= '~')) return true;
    if (c >= key::unichar) return utf8mode();
    return c >= 128 && c <= 255 && !utf8mode();
}

bool blank(const byte* text, int len) {
    for (int i = 0; i < len; ++i)
        if (text[i] != ' ') return false;
    return true;
}

// The slot of the nth newest kept line (n from 1).
int slot(int n) {
    return (st.histlast - (n - 1) + histmax) % histmax;
}

void keep(const byte* text, int len) {
    if (blank(text, len)) return;
    if (st.histcount > 0 && st.histlen[st.histlast] == len &&
        std::memcmp(st.histtext[st.histlast], text, static_cast<std::size_t>(len)) == 0)
        return;
    st.histlast = (st.histlast + 1) % histmax;
    std::memcpy(st.histtext[st.histlast], text, static_cast<std::size_t>(len));
    st.histlen[st.histlast] = len;
    if (st.histcount < histmax) ++st.histcount;
}

void settext(input& in, const byte* text, int len, bool full) {
    in.count = len < in.limit ? len : in.limit;
    std::memcpy(in.text, text, static_cast<std::size_t>(in.count));
    in.full = full || in.count < len;
}

// Up (step 1) or Down (step -1): the kept line before or after the one shown, or the line being
// typed again after the newest. Nothing happens past either end.
void recall(input& in, int step) {
    int to = in.recalled + step;
    if (to < 0 || to > st.histcount) return;
    if (in.recalled == 0) {
        std::memcpy(st.draft, in.text, static_cast<std::size_t>(in.count));
        st.draftlen = in.count;
        st.draftfull = in.full;
    }
    in.recalled = to;
    if (to == 0)
        settext(in, st.draft, st.draftlen, st.draftfull);
    else
        settext(in, st.histtext[slot(to)], st.histlen[slot(to)], false);
    showpart(in);
}

void erase(input& in, int c) {
    if (c == key::undoline) {
        in.count = 0;
        in.full = false;
    } else if (in.count > 0) {
        in.count = chprev(in.text, in.count, in.count);
    } else {
        return;
    }
    showpart(in);
}

// Acts on one key; true when it ends the input.
bool onkey(input& in, int c) {
    if (c == key::paste) {
        typepaste(in);
    } else if (c == key::newline) {
        in.text[in.count] = NUL;
        vidattr(attrunbold);
        scrgoto(in.col, in.row);
        scrout(' ');
        return true;
    } else if (c == key::toedit || c == key::toinsert) {
        in.text[0] = static_cast<byte>(c);
        vidattr(attrunbold);
        return true;
    } else if (c == key::delunder || c == key::charleft || c == key::undoline) {
        erase(in, c);
    } else if (in.command && (c == key::lineup || c == key::linedown)) {
        recall(in, c == key::lineup ? 1 : -1);
    } else if (istext(c)) {
        take(in, c);
    }
    return false;
}

// Draws the mark, runs idle once the prompt is drawn, then takes keys until the input ends.
void run(input& in, void (*idle)()) {
    scrgoto(in.col, in.row);
    scrclreol();
    vidattr(attrbold);
    vidattr(attrblink);
    scrputc('>'); // the tracked column stays on the hardware cursor while the text is typed
    vidattr(attrunblink);
    if (idle) {
        idle();
        vidattr(attrbold); // whatever idle drew on the status line, the text is typed bright
    }
    while (!onkey(in, getinput())) {
    }
}

} // namespace

void promptline(byte* buffer, int col) {
    int limit = lastcol - 1 - col;
    input in{buffer, col, scrrow(), limit, utf8mode() ? promptbytes(col) - 1 : limit, false};
    run(in, nullptr);
}

int promptcommand(byte* line, int size, void (*idle)()) {
    int limit = (size < cmdlinesize ? size : cmdlinesize) - 1;
    input in{line, 0, scrrow(), limit, limit, true};
    run(in, idle);
    if (line[0] == key::toedit || line[0] == key::toinsert) return 1;
    if (in.full) return -1;
    keep(line, in.count);
    return 1;
}

void promptboot() {
    renew(st);
}

} // namespace vela
