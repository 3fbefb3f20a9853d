// The video primitives: mode, hardware cursor, blanking, window scrolls, the teletype writer
// and the current display attribute. Written on the BIOS video operations of the platform and
// nothing else.
#pragma once

#include <cstdint>

namespace vela {

// Reads mode, columns and page; the attribute becomes 07h (00h in a graphics mode).
int vidgetmode();
// Sets the mode (the screen is blanked), then reads it back with vidgetmode.
int vidsetmode(int mode);
void vidcursor(int row, int col);
// Blanks the whole screen in the current attribute; the cursor does not move.
void vidcls();
// Blanks from the hardware cursor to the end of its row; the cursor does not move.
void videol();
void vidwinup(int lines, int top, int left, int bottom, int right);
void vidwindn(int lines, int top, int left, int bottom, int right);
// Rows 1 to 24 up (or down) one row; row 0 is untouched.
void vidtextup();
void vidtextdn();
// Teletype writer: backspace, CR, LF (scrolling the whole screen on row 24) and bell act; every
// other byte is written at the cursor, which then moves right but never past column 79.
int vidputc(int ch);
// Changes the attribute by mode: 0 normal, 1 reverse, 2 bold on, 3 bold off, 4 blink on,
// 5 blink off; other modes change nothing.
void vidattr(int mode);

std::uint8_t curattr();
std::int16_t vidcols();
std::uint8_t vidpage();
// Load values: 80 columns, page 0, attribute 07h.
void vidboot();

} // namespace vela
