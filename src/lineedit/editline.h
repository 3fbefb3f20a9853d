// The edit line: the current line held apart from the line buffer while the cursor stays on it,
// its column map and its drawing. The character, structure and dispatch operations of the line
// editor work on this state directly; everything else goes through the functions below.
#pragma once

#include "common/common.h"

#include <cstdint>

namespace vela {

inline constexpr int lnmax = linemax; // bytes in the edit line

extern byte lnbuf[lnmax];
extern std::int16_t lnlen;   // bytes in lnbuf, 0 to lnmax
extern std::int16_t lncur;   // cursor index, 0 to lnlen
extern std::int16_t lndirty; // 1 when lnbuf differs from the line buffer's line
// Column on which the character at each index starts; lncols[lnlen] is the line's width. Valid
// for indices 0 to lnlen.
extern int lncols[lnmax + 1];

// The current line of the line buffer becomes the edit line; nothing is drawn.
void lnload();
// Writes the edit line back when it changed. A failed store keeps the line marked changed, so a
// later store tries again.
int lnstore();
void mapcols(int from, int to);
// The cursor's column: lncols[lncur], at most 79.
int lncolumn();
// The first index whose column is at least col (lnlen when none); also sets lncur.
int lnseekcol(int col);
// Draws lnbuf[from] to lnbuf[to - 1] on the tracked row at their columns, blanking the rest.
void lndraw(int from, int to);
// Redraws from the character before the cursor and puts the cursor on lncur.
void lnredraw();
// Redraws from index `from`, the first one that changed, and puts the cursor on lncur: for a
// change that starts left of the character before the cursor.
void lnredrawfrom(int from);
// Empty edit line, as at start-up.
void lnboot();

} // namespace vela
