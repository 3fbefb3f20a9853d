// How text is drawn or printed: character widths, tabs expanded from the start of the text,
// control characters in reverse on the screen and as caret and letter on the printer, texts cut
// at the last display column; the line end, the settings these rules depend on, and the printer
// output itself (the command row's messages are console/saying's).
//
// The characters of a text are its bytes, or in UTF-8 mode (common/charset) its UTF-8
// sequences, each byte that starts none being a character of its own shown by its code page 437
// glyph. A Unicode character takes the columns the terminal gives it, one or two; one that
// would take none (a combining mark, a zero-width character) or that the terminal does not
// print is shown in one column of its own as a dotted circle in reverse, and a C1 control
// (U+0080 to U+009F) in one column as the letter of its 7-bit form (ESC and a letter: U+009B as
// "["), in reverse like the control characters below 32. So every row takes exactly the
// columns the terminal gives it. The printer gets the text's bytes as they are, but for the
// control characters, which it gets as caret and letter.
#pragma once

#include "common/common.h"
#include "common/report.h"
#include "platform/unicode.h"

namespace vela {

// One character of a text: a byte, or in UTF-8 mode the Unicode character of a valid sequence
// from 80h up.
struct textch {
    byte b;     // the byte, when u is 0
    char32_t u; // the character of a sequence from 80h up, else 0
    int len;    // its bytes in the text
};
// The character that starts at index i of the n bytes at p (i < n).
textch chat(const byte* p, int n, int i);
// The character of a key code that is text (a byte, or key::unichar and the character), and
// the key code of a character.
textch chkey(int code);
int chcode(const textch& c);

// Width in columns of a character that starts at position col of its text.
int chwidth(int ch, int col);
int chwidth(const textch& c, int col);
// The columns on the screen of Unicode character u (from 80h up): two for a wide one, one for
// any other (one of no width and a C1 control are shown in a column of their own). The edit
// line's map of columns, which is never printed, takes these.
inline int unicols(char32_t u) {
    return pcwidth(u) == 2 ? 2 : 1;
}
// Draws one character that starts at position col of its text.
void drawch(int ch, int col);
void drawch(const textch& c, int col);
// To the printer in printer mode, else to the screen at the cursor.
void outch(int ch);
// The columns the n bytes at p take on the screen, drawn from position 0.
int textwidth(const byte* p, int n);
// Draws a text ended by NUL or CR at the cursor; startcol (where the caller put the cursor) only
// sets where it is cut. Returns the columns written.
int puttext(const byte* text, int startcol);
int puttext(const char* text, int startcol);
// New line: CR LF to the printer, or on the screen the bottom row scrolls the whole screen up.
void putnl();
void setprint(int flag);
void settabs(int width);
void tabshow();
void tabhide();
int tabwidth();
int showtabs();
int printmode();
// The column that drawing stops before: 79 on the screen, 80 on the printer.
int drawlimit();
// The screen, tabs of 8 not shown, as at start-up.
void textboot();

// One byte to the printer; returns it.
int sysprtch(int ch);
// Ends the print job; 1 when everything printed reached the destination, -1 when it failed.
int sysprtdone();

} // namespace vela
