// keyshow: the real terminal view and keyboard without the editor, for the end-to-end tests.
// Row 1 shows the last key's code and how many keys came; rows 3 to 14 hold sample cells (the
// looks of the attribute bytes and every byte's glyph); rows 16 to 24 scroll a log of the keys.
// Down (code 4) puts the cursor on row 24 and Up (code 21) back on row 1, so that a small
// terminal's view can be seen following it. Enter (code 13) scrolls the whole screen up a row,
// as the console's line feed does, then draws rows 0 to 15 again as they were and scrolls the
// log back down: the screen must end up as if nothing had moved. Ctrl-C three times in a row
// ends the program.
//
// usage: keyshow [--hangup FILE]   (FILE: where "hangup N" is written when signal N ends it)
#include "console/keyboard.h"
#include "console/video.h"
#include "platform/pcgrid.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using vela::pcsetcursor;
using vela::pcwritechar;

const char* hangupfile;
int cursorrow = 1;

// Writes text from (row, col) in attr, without moving the cursor anywhere it matters.
int put(int row, int col, const char* text, std::uint8_t attr = 0x07) {
    for (; *text; ++text, ++col) {
        pcsetcursor(row, col);
        pcwritechar(static_cast<std::uint8_t>(*text), attr, 1);
    }
    return col;
}

void putbytes(int row, int col, const std::uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i) {
        pcsetcursor(row, col + i);
        pcwritechar(bytes[i], 0x07, 1);
    }
}

// Rows 0 to 15: the title and the sample cells, each row drawn whole.
void fixedrows() {
    for (int r = 0; r < 16; ++r) {
        pcsetcursor(r, 0);
        pcwritechar(' ', 0x07, 80);
    }
    char title[80];
    std::snprintf(title, sizeof title, "keyshow pid %ld: Ctrl-C three times ends",
                  static_cast<long>(getpid()));
    put(0, 0, title);

    struct {
        const char* word;
        std::uint8_t attr;
    } looks[] = {{"plain", 0x07}, {"bold", 0x0F},      {"reverse", 0x70}, {"revbold", 0x78},
                 {"blink", 0x87}, {"blinkbold", 0x8F}, {"colour", 0x1E},  {"revblink", 0xF0}};
    int col = put(3, 0, "attr:");
    for (const auto& l : looks) col = put(3, col + 1, l.word, l.attr);

    put(4, 0, "glyphs:");
    const std::uint8_t glyphs[] = {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC5, 0x01, 0x03, 0x7F};
    putbytes(4, 8, glyphs, sizeof glyphs);

    put(5, 0, "high:");
    std::uint8_t high[32];
    for (int i = 0; i < 32; ++i) high[i] = static_cast<std::uint8_t>(0x80 + i);
    putbytes(5, 8, high, 32);

    for (int r = 0; r < 8; ++r) {
        char label[8];
        std::snprintf(label, sizeof label, "%02X:", r * 32);
        put(7 + r, 0, label);
        std::uint8_t bytes[32];
        for (int i = 0; i < 32; ++i) bytes[i] = static_cast<std::uint8_t>(r * 32 + i);
        putbytes(7 + r, 8, bytes, 32);
    }
    put(15, 0, "log:");
}

void linefeed() {
    vela::vidcursor(24, 0);
    vela::vidputc('\n');
    fixedrows();
    vela::vidwindn(1, 16, 0, 24, 79);
}

// Shows the key on row 1 and as a new line of the log, then parks the cursor.
void show(long n, int code) {
    char line[80];
    std::snprintf(line, sizeof line, "key %ld: code %d", n, code);
    pcsetcursor(1, 0);
    pcwritechar(' ', 0x07, 80);
    int end1 = put(1, 0, line);

    vela::vidwinup(1, 16, 0, 24, 79);
    std::snprintf(line, sizeof line, "%ld: %d", n, code);
    int end24 = put(24, 0, line);

    if (code == 4) cursorrow = 24;
    if (code == 21) cursorrow = 1;
    vela::vidcursor(cursorrow, cursorrow == 1 ? end1 : end24);
}

void onhangup(int signo) {
    vela::pcclose();
    if (FILE* f = std::fopen(hangupfile, "a")) {
        std::fprintf(f, "hangup %d\n", signo);
        std::fclose(f);
    }
    _exit(3);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hangup") == 0 && i + 1 < argc) {
            hangupfile = argv[++i];
        } else {
            std::fprintf(stderr, "usage: keyshow [--hangup FILE]\n");
            return 2;
        }
    }
    if (vela::pcopen() != 1) {
        std::fprintf(stderr, "keyshow: not a usable terminal\n");
        return 2;
    }
    if (hangupfile) vela::pconhangup(onhangup);
    vela::vidsetmode(3);
    fixedrows();
    put(1, 0, "key 0: ready");
    vela::vidcursor(1, 12);

    int ctrlc = 0;
    for (long n = 1;; ++n) {
        int code = vela::kbdread();
        ctrlc = code == 3 ? ctrlc + 1 : 0;
        if (ctrlc == 3) break;
        if (code == 13) linefeed();
        show(n, code);
    }
    vela::pcclose();
    return 0;
}
