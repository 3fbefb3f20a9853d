// The PC screen in memory: one 25 by 80 grid of cells (character byte and attribute byte), the
// hardware cursor, the video mode and the active page, with the operations of the BIOS video
// service on them. The grid is the truth: the terminal view only mirrors it, and tests read it.
// Beside the PC's bytes a cell can hold a Unicode character, and a character two columns wide
// takes two cells, its left and its right half, which are always written and blanked together:
// a write over either half blanks the other.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vela {

// Eight bytes and no padding, so that a cell is written, compared and hashed as one word.
struct cell {
    std::uint8_t ch; // the byte, shown by its code page 437 glyph; '?' in a cell of a character
    std::uint8_t attr;
    std::uint16_t half = 0; // 0: a cell of its own; lefthalf, righthalf: of a wide character
    char32_t uni = 0;       // the Unicode character shown in place of ch's glyph, 0 for none
};
static_assert(sizeof(cell) == 8 && std::has_unique_object_representations_v<cell>);
inline constexpr std::uint8_t lefthalf = 1;
inline constexpr std::uint8_t righthalf = 2;

constexpr std::uint64_t cellword(cell c) {
    if (std::is_constant_evaluated()) return std::bit_cast<std::uint64_t>(c);
    std::uint64_t w; // one load, where the compiler builds a bit_cast field by field
    std::memcpy(&w, &c, sizeof w);
    return w;
}

inline constexpr int gridrows = 25;
inline constexpr int gridcols = 80;

// BIOS 00h: sets the mode (3 is 80 by 25 colour text), blanks the grid in 07h, selects page 0
// and puts the cursor at the top left.
void pcsetmode(int mode);
// BIOS 0Fh: the mode, with the column count and the active page through the pointers.
int pcgetmode(int* cols, int* page);
// BIOS 02h and 03h. The position is kept as given (a column past 79 is off the grid).
void pcsetcursor(int row, int col);
void pcgetcursor(int* row, int* col);
// BIOS 06h and 07h: scroll the window up or down by lines, filling with blanks in attr; a line
// count of 0 (or more than the window holds) blanks the window.
void pcscrollup(int lines, int top, int left, int bottom, int right, std::uint8_t attr);
void pcscrolldn(int lines, int top, int left, int bottom, int right, std::uint8_t attr);
// BIOS 09h: writes ch with attr count times from the cursor on, without moving the cursor.
void pcwritechar(std::uint8_t ch, std::uint8_t attr, int count);
// BIOS 13h (write string, attribute given, cursor not moved): the n bytes of run in cells from
// the cursor on along its row, those past the last column left out.
void pcwritestring(const std::uint8_t* run, int n, std::uint8_t attr);
// The same for a UTF-8 text, up to room cells of the row: the characters a terminal prints as
// they are, each in one cell or, when pcwidth gives it two columns, in its two halves. These are
// the ASCII bytes from a blank up and the valid sequences (shortest form, no surrogate, at most
// U+10FFFF) from U+00A0 up of one column or two. It stops before any other byte (a control byte, a
// C1 control, a character of no width or not printed, a byte of no valid sequence), before a wide
// character that would pass room and at room. The text must end in a byte below 20h (which no
// sequence continues over): nothing past it is read. Returns the bytes written, with the cells
// they took in *cols.
int pcwriteutf8(const std::uint8_t* text, int room, int* cols, std::uint8_t attr);
// The same for a Unicode character u that takes width columns (1 or 2) in the terminal: once,
// at the cursor, and for a width of 2 its right half in the next cell. A wide character that
// would pass the last column is not written half: the cell gets a blank. A character below 80h
// is written as its byte.
void pcwriteuni(char32_t u, int width, std::uint8_t attr);

// Reading the grid (the terminal view and the tests).
cell pccell(int row, int col);
const cell* pcrow(int row);

// Scrolls of whole-width windows since the view last looked, so that the view can pass them on
// to the terminal as scrolls. lines > 0 is up, < 0 down.
struct gridscroll {
    std::int8_t top;
    std::int8_t bottom;
    std::int8_t lines;
};
inline constexpr int gridscrollmax = 16;
// Copies the scrolls recorded since the last call and forgets them. Returns their number, or -1
// when more happened than could be recorded (the view then compares every row).
int pctakescrolls(gridscroll* out);

// The rows that may have changed since the last call, one bit a row (bit r for row r), counted
// after the scrolls that pctakescrolls gives: a row that only moved with a scroll is not among
// them. Take both at the same moment.
std::uint32_t pctakedirty();

// Cells written to each row (by writes and blanking fills, not by scrolls) since the last
// reset, so that tests and benchmarks can see how much was drawn.
long pcrowwrites(int row);
void pcresetwrites();

// The state of a machine just switched on: blank grid, mode 3, cursor at the top left.
void pcscreenboot();

} // namespace vela
