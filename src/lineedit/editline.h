// The edit line: the current line held apart from the line buffer while the cursor stays on it,
// its column map and its drawing. Everyone reads its state; only the operations below change
// it.
#pragma once

#include "common/charset.h"
#include "common/common.h"

#include <cstdint>

namespace vela {

// Bytes in the edit line: a line of linemax characters, each up to 4 bytes in a UTF-8 text.
// A code page 437 text keeps its lines to linemax bytes.
inline constexpr int lnmax = linebytes;

extern const byte* const lnbuf;
extern const std::int16_t& lnlen;   // bytes in lnbuf, 0 to lnmax
extern const std::int16_t& lncur;   // cursor index, 0 to lnlen, always where a character starts
extern const std::int16_t& lndirty; // 1 when lnbuf differs from the line buffer's line
// Column on which the character at index (0 to lnlen) starts; lncol(lnlen) is the line's width.
// The later bytes of a character of several bytes have the column of its first byte. A line just
// loaded is mapped only as far as it is read.
int lncol(int index);

// The rules of a line, here and nowhere else: at most linemax characters, reaching at most
// column lastcol.
//
// Characters in the edit line (in a code page 437 text its bytes).
int lnchars();
// 1 when it holds linemax characters, the most a line holds.
int lnfull();
// The characters it can still take.
int lnroom();
// Whether it passes column lastcol, as mapped.
bool lnoverwide();

// The changes of the edit line. None draws or maps the columns again (mapcols does that).
// The cursor goes to the start of the character that holds byte index.
void lnsetcur(int index);
void lnsetdirty(int flag);
// The byte at index at, below lnlen.
void lnput(int at, int c);
// count bytes more at index at, the bytes from at on moved up (the new ones are set with lnput).
void lnopen(int at, int count);
// count bytes fewer at index at, the bytes after them moved down.
void lncut(int at, int count);
// The length, 0 to lnmax; bytes past the old length keep whatever they held.
void lnsetlen(int len);
// Blanks added at the end up to the length len.
void lnpad(int len);
// The whole line (at most lnmax bytes); the cursor and the changed mark stay.
void lnset(const byte* text, int len);

// The current line of the line buffer becomes the edit line; nothing is drawn.
void lnload();
// Writes the edit line back when it changed, as a step of the history of its own. A failed
// store keeps the line marked changed, so a later store tries again.
int lnstore();
// As lnstore, but the store is part of the step that is open.
int lnwrite();
// 1 when the edit line can be stored without a refusal for room.
int lnfits();
// Whether the line buffer can take len bytes of the edit line in the place of the current line,
// which it holds in `stored` bytes, its CR included (0 at the end position): a line that does not
// grow always can. lnfits with the length known, for a caller that keeps it.
bool lnstorable(int len, int stored);
// Maps the columns of the characters from the one that holds byte `from` (or from the first
// byte not yet mapped, when that is before it) to byte `to`, the line's length.
void mapcols(int from, int to);
// The cursor's column: lncol(lncur), at most 79.
int lncolumn();
// The first index whose column is at least col (lnlen when none), or the character two columns
// wide that covers col: the cursor never stands inside a character. Also sets lncur.
int lnseekcol(int col);
// lnseekcol, then the column on which the cursor stands for col: col itself (on the index, past
// the end, inside a tab), or the first column of the wide character that covers it.
int lnatcol(int col);
// Draws the characters of lnbuf[from] to lnbuf[to - 1] on the tracked row at their columns,
// blanking the rest.
void lndraw(int from, int to);
// Redraws from the character before the cursor and puts the cursor on lncur.
void lnredraw();
// Redraws from index `from`, the first one that changed, and puts the cursor on lncur: for a
// change that starts left of the character before the cursor.
void lnredrawfrom(int from);
// Empty edit line, as at start-up.
void lnboot();

} // namespace vela
