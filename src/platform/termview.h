// The terminal view: the grid drawn on the terminal by our own renderer on the terminal's
// description (terminfo). A shadow of what the terminal shows keeps each sync down to the cells
// that changed, rows that moved are moved on the terminal too (a scroll of a region, or insert
// or delete line), and the whole of a sync leaves in one write. A terminal smaller than the grid
// shows the part around the cursor.
#pragma once

namespace vela {

// Reads the description of the terminal on standard output (TERM): 1, or 0 when there is none,
// -1 when it cannot move the cursor to a row and column (TERM=dumb), which the view needs; the
// description is kept only on 1.
int tvdescribe();
// Frees it.
void tvforget();
// Takes the screen: alternate screen, keypad mode, blank. utf8: glyphs in Unicode, else ASCII.
// linuxconsole: the Linux console, told to use application keypad mode.
void tvstart(bool utf8, bool linuxconsole);
// Gives the screen back as it was found, sending only what undoes what the view did.
void tvstop();
// Brings the terminal up to date with the grid and its cursor.
void tvsync();
// The terminal is rows by cols now, or its contents are unknown: the next sync draws everything.
void tvrepaint(int rows, int cols);
// The escapes that give the screen back whatever the view knows of the terminal, for a signal
// handler that cannot build them (at most size bytes).
int tvrestore(char* out, int size);

} // namespace vela
