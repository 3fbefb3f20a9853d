// The video primitives: mode, hardware cursor, blanking, window scrolls, the teletype writer
// and the current display attribute. Written on the BIOS video operations of the platform and
// nothing else.
#pragma once

#include <cstdint>

namespace vela {

// The screen of text mode 3 as the editor draws it: row 0 the status line, rows 1 to lastrow the
// text (the last one also the command row), columns 0 to lastcol.
inline constexpr int lastrow = 24;
inline constexpr int lastcol = 79;
inline constexpr int screencols = 80;

// Reads mode and columns; the attribute becomes 07h (00h in a graphics mode).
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
// The teletype writer for n bytes that are none of its control bytes, as n calls of vidputc.
void vidputs(const std::uint8_t* run, int n);
// The writer for the characters of a UTF-8 text that a terminal prints as they are (pcwriteutf8),
// from the cursor on, short of column 79 and within room columns, as calls of vidputc and
// vidputuni would write them. Returns the bytes written, with their columns in *cols; the
// cursor ends after them. From past column 79 nothing is written.
int vidpututf8(const std::uint8_t* text, int room, int* cols);
// The writer for a Unicode character u that takes width columns (1 or 2): written at the cursor
// (a wide one in two cells, never half), which then moves right by the width but never past
// column 79.
void vidputuni(char32_t u, int width);
// The changes of the display attribute that vidattr makes.
inline constexpr int attrnormal = 0;  // light grey on black
inline constexpr int attrreverse = 1; // black on light grey
inline constexpr int attrbold = 2;    // bright on
inline constexpr int attrunbold = 3;  // bright off
inline constexpr int attrblink = 4;   // blink on
inline constexpr int attrunblink = 5; // blink off
// Changes the attribute by one of the changes above; other values change nothing.
void vidattr(int change);

std::uint8_t curattr();
std::int16_t vidcols();
// Load values: 80 columns, attribute 07h.
void vidboot();

} // namespace vela
