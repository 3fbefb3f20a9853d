// The terminal view: the grid mirrored on the curses screen. A shadow of what curses was last
// given keeps each sync down to the cells that changed, and the grid's scrolls are passed on as
// terminal scrolls. A terminal smaller than the grid shows the part around the cursor.
#pragma once

namespace vela {

// Starts the view on a freshly started curses screen; utf8: glyphs in Unicode, else ASCII.
void tvstart(bool utf8);
// Brings the curses screen and the terminal up to date with the grid and its cursor.
void tvsync();
// The terminal changed size or its contents are unknown: the next sync draws everything.
void tvrepaint();

} // namespace vela
