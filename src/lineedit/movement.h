// Line and page movement, and the drawing of buffer lines on the text rows. Every movement keeps
// the screen rule: text row r shows line curline + (r - scrrow), blank past the last line.
#pragma once

#include "buffer/linebuf.h"

namespace vela {

// Draws count lines from line first on the rows from row on; the buffer position is put back.
void drawlines(int first, int row, int count);
// Line 1 current, lines 1 to 23 on rows 2 to 24 (the next prompt moves them up a row); fewer
// when messages are to be said again below them. Line 1 is reached by its position when that is
// known (top: only lines after it changed since), else by the walk.
void drawfromtop(const bufpos* top = nullptr);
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
