// The video primitives over the platform's BIOS video operations.
#include "console/video.h"

#include "platform/pcgrid.h"

namespace vela {

namespace {

std::int16_t columns = screencols; // screen columns as last read from the mode
std::uint8_t attribute = 0x07;

bool graphicsmode(int mode) {
    return mode >= 4 && mode != 7;
}

} // namespace

int vidgetmode() {
    int cols = 0, page = 0; // the page is always 0: nothing keeps it
    int mode = pcgetmode(&cols, &page);
    columns = static_cast<std::int16_t>(cols);
    attribute = graphicsmode(mode) ? 0x00 : 0x07;
    return mode;
}

int vidsetmode(int mode) {
    pcsetmode(mode & 0xff);
    return vidgetmode();
}

void vidcursor(int row, int col) {
    pcsetcursor(row & 0xff, col & 0xff);
}

void vidcls() {
    pcscrollup(0, 0, 0, lastrow, columns - 1, attribute);
}

void videol() {
    int row, col;
    pcgetcursor(&row, &col);
    if (col < columns) pcwritechar(' ', attribute, columns - col);
}

void vidwinup(int lines, int top, int left, int bottom, int right) {
    pcscrollup(lines & 0xff, top, left, bottom, right, attribute);
}

void vidwindn(int lines, int top, int left, int bottom, int right) {
    pcscrolldn(lines & 0xff, top, left, bottom, right, attribute);
}

void vidtextup() {
    vidwinup(1, 1, 0, lastrow, columns - 1);
}

void vidtextdn() {
    vidwindn(1, 1, 0, lastrow, columns - 1);
}

// As the teletype writer puts them one by one, each byte moves the cursor right until the last
// column, where the later ones overwrite each other (the last of them stays); from past the last
// column the first is off the grid.
void vidputs(const std::uint8_t* run, int n) {
    if (n <= 0) return;
    int row, col;
    pcgetcursor(&row, &col);
    if (col > lastcol) {
        pcsetcursor(row, lastcol);
        if (n > 1) pcwritechar(run[n - 1], attribute, 1);
        return;
    }
    int ahead = lastcol - col < n ? lastcol - col : n;
    pcwritestring(run, ahead, attribute);
    col += ahead;
    if (ahead < n) {
        pcsetcursor(row, col);
        pcwritechar(run[n - 1], attribute, 1);
    }
    pcsetcursor(row, col);
}

int vidputc(int ch) {
    std::uint8_t c = static_cast<std::uint8_t>(ch);
    int row, col;
    pcgetcursor(&row, &col);
    if (col > lastcol) col = lastcol;
    switch (c) {
    case 7: return c;
    case 8:
        if (col > 0) --col;
        break;
    case 13: col = 0; break;
    case 10:
        if (row >= lastrow) {
            pcscrollup(1, 0, 0, lastrow, lastcol, attribute);
            return c;
        }
        ++row;
        break;
    default:
        pcwritechar(c, attribute, 1);
        if (col < lastcol) ++col;
        break;
    }
    pcsetcursor(row, col);
    return c;
}

int vidpututf8(const std::uint8_t* text, int room, int* cols) {
    *cols = 0;
    int row, col;
    pcgetcursor(&row, &col);
    if (col >= lastcol) return 0;
    int used = pcwriteutf8(text, room < lastcol - col ? room : lastcol - col, cols, attribute);
    if (*cols > 0) pcsetcursor(row, col + *cols);
    return used;
}

void vidputuni(char32_t u, int width) {
    int row, col;
    pcgetcursor(&row, &col);
    if (col > lastcol) col = lastcol;
    pcwriteuni(u, width, attribute);
    col += width;
    pcsetcursor(row, col < lastcol ? col : lastcol);
}

void vidattr(int change) {
    switch (change) {
    case attrnormal: attribute = (attribute & 0x88) | 0x07; break;
    case attrreverse: attribute = (attribute & 0x88) | 0x70; break;
    case attrbold: attribute = attribute | 0x08; break;
    case attrunbold: attribute = attribute & 0xF7; break;
    case attrblink: attribute = (attribute & 0x08) | 0x87; break;
    case attrunblink: attribute = (attribute & 0x08) | 0x07; break;
    default: break;
    }
}

std::uint8_t curattr() {
    return attribute;
}
std::int16_t vidcols() {
    return columns;
}

void vidboot() {
    columns = screencols;
    attribute = 0x07;
}

} // namespace vela
