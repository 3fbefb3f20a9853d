// Line and page movement, and the drawing of buffer lines on the text rows. Every movement keeps
// the screen rule: text row r shows line curline + (r - scrrow), blank past the last line.
#pragma once

namespace vela {

// Draws count lines from line first on the rows from row on; the buffer position is put back.
void drawlines(int first, int row, int count);
// Draws one line on the cursor's row from column 0.
void drawline(int n);
// The text moves up (down) one row and the new bottom (top) row is drawn; k is the line that
// row 1 shows afterwards.
void rollup(int k);
void rolldn(int k);
int atbottom();
int attop();
int lndown();
int lnup();
int lnflip();
// Makes line n current, shown on row 1, with the cursor on index (at most lnlen).
int gotoline(int n, int index);
void scrolldown();
void scrollup();
void leapdn();
void leapup();

} // namespace vela
