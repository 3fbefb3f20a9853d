// The screen output layer: the editor's own record of the cursor (the tracked column and row)
// and the drawing operations in the editor's coordinates, column first. Only scrgoto and the
// writers (scrputc, scrputs, scrputuni and its runs) change the tracked position.
#pragma once

#include "console/video.h" // the screen's rows and columns

namespace vela {

int scrcol();
int scrrow();
// Sets the tracked position and moves the hardware cursor there.
void scrgoto(int col, int row);
// Writes the character and advances the tracked column by one.
int scrputc(int ch);
// Writes n characters that are no control bytes and advances the tracked column by n.
void scrputs(const std::uint8_t* run, int n);
// Writes the characters of a UTF-8 text that show as they are, within room columns (as
// vidpututf8), and advances the tracked column by the *cols they take. Returns their bytes.
int scrpututf8(const std::uint8_t* text, int room, int* cols);
// Writes a Unicode character that takes width columns (1 or 2) and advances the tracked column
// by the width.
void scrputuni(char32_t u, int width);
// Writes the character; the tracked position does not change.
int scrout(int ch);
void scrclear();
// Column 0 of the tracked row, then blank the row.
void scrclrline();
// Blanks from the hardware cursor to the end of its row.
void scrclreol();
// Rows 1 to 24 up one row (row 24 blank), the cursor left at column 0 of row 24.
void scrup();
// Rows 1 to 24 down one row (row 1 blank), the cursor left at column 0 of row 0.
void scrdn();
// Tracked position 0, 0.
void scrboot();

} // namespace vela
