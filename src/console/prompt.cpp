// The prompt line editor, and the command lines kept for the command prompt.
#include "console/prompt.h"

#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/video.h"

#include <cstring>

namespace vela {

namespace {

// One input in progress.
struct input {
    byte* text;        // the caller's buffer
    int col;           // the column of the ">" mark
    int row;           // the cursor's row
    int limit;         // characters the buffer takes
    bool command;      // the command prompt: longer than the row, with the kept lines
    int count = 0;     // characters typed so far
    bool full = false; // a character was dropped: the line had no room for it
    int recalled = 0;  // 0: the line being typed is shown; n: the nth newest kept line
};

// The kept command lines: a ring of histmax lines, each up to cmdlinesize - 1 characters.
byte histtext[histmax][cmdlinesize];
int histlen[histmax];
int histcount; // lines kept
int histlast;  // the slot of the newest
// The line being typed, while a kept one is shown in its place.
byte draft[cmdlinesize];
int draftlen;
bool draftfull;

// Cells for text after the mark: the row ends at column 78.
int room(const input& in) {
    return lastcol - 1 - in.col;
}

// The shown part of the line, drawn from the cell after the mark: the whole line when it fits
// on the row, else the "<" marker and then as much of the line's end as fills the row.
void showpart(const input& in) {
    scrgoto(in.col + 1, in.row);
    scrclreol();
    int from = 0;
    if (in.count > room(in)) {
        vidattr(attrreverse);
        scrputc('<');
        vidattr(attrnormal);
        from = in.count - (room(in) - 1);
    }
    for (int i = from; i < in.count; ++i) scrputc(in.text[i]);
}

// Stores the character at the line's end, unless the line is full.
bool store(input& in, int c) {
    if (in.count == in.limit) {
        in.full = true;
        return false;
    }
    in.text[in.count++] = static_cast<byte>(c);
    return true;
}

// A typed character: written at the cursor while the line fits on the row, else the shown part
// moves on.
void take(input& in, int c) {
    if (!store(in, c)) return;
    if (in.count <= room(in))
        scrputc(c);
    else
        showpart(in);
}

// Pasted text: up to its first line break it is typed as the text (tabs and bytes from 20h
// up), as far as the line has room; the rest is dropped. The row is drawn once, at the end.
void typepaste(input& in) {
    byte piece[256];
    bool ended = false;
    int before = in.count;
    for (int n; (n = kbdpaste(piece, sizeof piece)) > 0;) {
        for (int i = 0; i < n && !ended; ++i) {
            if (piece[i] == CR)
                ended = true;
            else if (piece[i] >= 32 || piece[i] == TAB)
                store(in, piece[i]);
        }
    }
    if (in.count != before) showpart(in);
}

bool blank(const byte* text, int len) {
    for (int i = 0; i < len; ++i)
        if (text[i] != ' ') return false;
    return true;
}

// The slot of the nth newest kept line (n from 1).
int slot(int n) {
    return (histlast - (n - 1) + histmax) % histmax;
}

void keep(const byte* text, int len) {
    if (blank(text, len)) return;
    if (histcount > 0 && histlen[histlast] == len &&
        std::memcmp(histtext[histlast], text, static_cast<std::size_t>(len)) == 0)
        return;
    histlast = (histlast + 1) % histmax;
    std::memcpy(histtext[histlast], text, static_cast<std::size_t>(len));
    histlen[histlast] = len;
    if (histcount < histmax) ++histcount;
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
    if (to < 0 || to > histcount) return;
    if (in.recalled == 0) {
        std::memcpy(draft, in.text, static_cast<std::size_t>(in.count));
        draftlen = in.count;
        draftfull = in.full;
    }
    in.recalled = to;
    if (to == 0)
        settext(in, draft, draftlen, draftfull);
    else
        settext(in, histtext[slot(to)], histlen[slot(to)], false);
    showpart(in);
}

void erase(input& in, int c) {
    if (c == key::undo) {
        in.count = 0;
        in.full = false;
    } else if (in.count > 0) {
        --in.count;
    } else {
        return;
    }
    showpart(in);
}

// Acts on one key; true when it ends the input.
bool onkey(input& in, int c) {
    if (c == key::paste) {
        typepaste(in);
    } else if (c == key::enter) {
        in.text[in.count] = NUL;
        vidattr(attrunbold);
        scrgoto(in.col, in.row);
        scrout(' ');
        return true;
    } else if (c == key::edit || c == key::insert) {
        in.text[0] = static_cast<byte>(c);
        vidattr(attrunbold);
        return true;
    } else if (c == key::bksp || c == key::left || c == key::undo) {
        erase(in, c);
    } else if (in.command && (c == key::up || c == key::down)) {
        recall(in, c == key::up ? 1 : -1);
    } else if ((c >= 32 && c != key::delback && c <= 255) || c == key::tab) {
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
    input in{buffer, col, scrrow(), lastcol - 1 - col, false};
    run(in, nullptr);
}

int promptcommand(byte* line, int size, void (*idle)()) {
    int limit = (size < cmdlinesize ? size : cmdlinesize) - 1;
    input in{line, 0, scrrow(), limit, true};
    run(in, idle);
    if (line[0] == key::edit || line[0] == key::insert) return 1;
    if (in.full) return -1;
    keep(line, in.count);
    return 1;
}

void promptboot() {
    histcount = 0;
    histlast = 0;
    draftlen = 0;
}

} // namespace vela
