// The tracked cursor and the drawing operations on top of the video primitives.
#include "console/screen.h"

#include "console/video.h"

#include <cstdint>

namespace vela {

namespace {

struct state {
    std::int16_t trackcol; // where the editor believes the cursor stands
    std::int16_t trackrow;
};
state st;

} // namespace

int scrcol() {
    return st.trackcol;
}
int scrrow() {
    return st.trackrow;
}

// The order of the arguments turns round here: vidcursor takes the row first.
void scrgoto(int col, int row) {
    st.trackcol = static_cast<std::int16_t>(col);
    st.trackrow = static_cast<std::int16_t>(row);
    vidcursor(row, col);
}

int scrputc(int ch) {
    // scrout leaves the tracked column alone, so it is advanced here, with no wrap or limit at the
    // row's end.
    scrout(ch);
    ++st.trackcol;
    return ch & 0xff;
}

void scrputs(const std::uint8_t* run, int n) {
    vidputs(run, n);
    st.trackcol = static_cast<std::int16_t>(st.trackcol + n);
}

// cols must point to an int: the count written there moves the tracked column.
int scrpututf8(const std::uint8_t* text, int room, int* cols) {
    int used = vidpututf8(text, room, cols);
    st.trackcol = static_cast<std::int16_t>(st.trackcol + *cols);
    return used;
}

void scrputuni(char32_t u, int width) {
    vidputuni(u, width);
    st.trackcol = static_cast<std::int16_t>(st.trackcol + width);
}

int scrout(int ch) {
    return vidputc(ch & 0xff);
}

void scrclear() {
    vidcls();
}

void scrclrline() {
    // The cursor must go to column 0 first, because scrclreol blanks only from where it stands.
    scrgoto(0, st.trackrow);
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

// Resets the record alone; the hardware cursor is not moved until the next scrgoto or write.
void scrboot() {
    st = state{};
}

} // namespace vela
