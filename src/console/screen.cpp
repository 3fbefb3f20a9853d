// The tracked cursor and the drawing operations on top of the video primitives.
#include "console/screen.h"

#include "console/video.h"

#include <cstdint>

namespace vela {

namespace {

std::int16_t trackcol; // where the editor believes the cursor stands
std::int16_t trackrow;

} // namespace

int scrcol() {
    return trackcol;
}
int scrrow() {
    return trackrow;
}

void scrgoto(int col, int row) {
    trackcol = static_cast<std::int16_t>(col);
    trackrow = static_cast<std::int16_t>(row);
    vidcursor(row, col);
}

int scrputc(int ch) {
    scrout(ch);
    ++trackcol;
    return ch & 0xff;
}

void scrputuni(char32_t u, int width) {
    vidputuni(u, width);
    trackcol = static_cast<std::int16_t>(trackcol + width);
}

int scrout(int ch) {
    return vidputc(ch & 0xff);
}

void scrclear() {
    vidcls();
}

void scrclrline() {
    scrgoto(0, trackrow);
    scrclreol();
}

void scrclreol() {
    videol();
}

void scrup() {
    scrgoto(0, lastrow);
    vidtextup();
}

void scrdn() {
    scrgoto(0, 0);
    vidtextdn();
}

void scrboot() {
    trackcol = trackrow = 0;
}

} // namespace vela
