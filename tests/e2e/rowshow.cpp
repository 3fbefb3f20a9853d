// rowshow: the real terminal view without the editor, showing grids given in a file one after the
// other, for the end-to-end tests of the renderer: rows that moved, the status line, the key
// checks of long work. The first frame shows at the start; each key shows the next; the key after
// the last one ends the program.
//
// A frame is a run of lines after a line "--":
//   R TEXT       grid row R (0 to 24) drawn whole: the text, then blanks; "R/AA TEXT" draws it
//                in attribute AA (hex) instead of 07
//   ^ N T B      the rows T to B scrolled up by N rows (down when N is negative), as the BIOS
//                scrolls them, before the rows of the frame are drawn
//   @ R C        the cursor at row R, column C
//   scan         once the frame is drawn, the key check of long work is asked until it sees a
//                key, which is then taken; row 24 says "scan stopped by X" for the key X
// Rows a frame does not name stay as they are.
//
// usage: rowshow FRAMES
#include "platform/pcgrid.h"
#include "platform/pckeys.h"
#include "platform/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace vela;

constexpr int framesmax = 64;
constexpr int linesmax = 64;

struct frame {
    char lines[linesmax][96];
    int count;
};
frame frames[framesmax];
int nframes;

void drawrow(int row, int attr, const char* text) {
    pcsetcursor(row, 0);
    pcwritechar(' ', static_cast<std::uint8_t>(attr), gridcols);
    for (int c = 0; c < gridcols && text[c] != '\0' && text[c] != '\n'; ++c) {
        pcsetcursor(row, c);
        pcwritechar(static_cast<std::uint8_t>(text[c]), static_cast<std::uint8_t>(attr), 1);
    }
}

// Draws frame f; true when it asks for a scan.
bool show(const frame& f, int* crow, int* ccol) {
    bool scan = false;
    for (int i = 0; i < f.count; ++i) {
        const char* l = f.lines[i];
        int n, t, b;
        if (std::sscanf(l, "^ %d %d %d", &n, &t, &b) == 3) {
            if (n > 0) pcscrollup(n, t, 0, b, gridcols - 1, 0x07);
            if (n < 0) pcscrolldn(-n, t, 0, b, gridcols - 1, 0x07);
        } else if (std::sscanf(l, "@ %d %d", crow, ccol) == 2) {
        } else if (std::strncmp(l, "scan", 4) == 0) {
            scan = true;
        } else {
            char* end = nullptr;
            long row = std::strtol(l, &end, 10);
            int attr = 0x07;
            if (*end == '/') attr = static_cast<int>(std::strtol(end + 1, &end, 16));
            if (*end == ' ') ++end;
            if (row >= 0 && row < gridrows) drawrow(static_cast<int>(row), attr, end);
        }
    }
    pcsetcursor(*crow, *ccol);
    return scan;
}

bool readframes(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[96];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "--", 2) == 0) {
            if (nframes == framesmax) break;
            frames[nframes++].count = 0;
        } else if (nframes > 0 && frames[nframes - 1].count < linesmax) {
            frame& fr = frames[nframes - 1];
            std::strcpy(fr.lines[fr.count++], line);
        }
    }
    std::fclose(f);
    return nframes > 0;
}

// Asks the key check until it sees a key, as a long scan does, and takes that key.
void scan() {
    while (pckeyready() == 0) {
    }
    keypair k = pckeywait();
    char said[40];
    std::snprintf(said, sizeof said, "scan stopped by %c", k.ch >= 32 && k.ch < 127 ? k.ch : '?');
    drawrow(gridrows - 1, 0x07, said);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !readframes(argv[1])) {
        std::fprintf(stderr, "usage: rowshow FRAMES\n");
        return 2;
    }
    if (pcopen() != 1) {
        std::fprintf(stderr, "rowshow: not a usable terminal\n");
        return 2;
    }
    pcsetmode(3);
    int crow = 0, ccol = 0;
    for (int i = 0; i < nframes; ++i) {
        if (show(frames[i], &crow, &ccol)) scan();
        pckeywait();
    }
    pcclose();
    return 0;
}
