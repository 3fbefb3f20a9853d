// Find, search and change: a search mask of plain characters in which "?" matches any one
// character and a leading "^" ties the match to the start of the line; a change mask in which
// each "?" stands for the character that the matching "?" of the search mask matched. The
// characters are the text's (common/charset): bytes, or in UTF-8 mode whole UTF-8 sequences,
// so that a match and a change never cut a character in two.
#pragma once

#include "common/common.h"
#include "common/mode.h"

namespace vela {

// Offset of the first match of mask in the NUL-ended line, or -1; with sliding 0 only at 0.
int patmatch(const byte* line, const byte* mask, int sliding);
// Builds the changed line (the first match replaced through the change mask) in newline from
// the len bytes of line; returns its length, or -1 after a message. newline holds a line of
// linemax characters and a NUL.
int chgline(const byte* line, int len, byte* newline, const byte* smask, const byte* cmask,
            int offset);
// Asks for a search mask and scans lines from..to: in find mode returns the offset of the first
// match (its line current) or -1; in list mode lists every matching line.
int scanmask(int from, int to, int findmode);
// The next match after the current line: its offset (its line current), or -1.
int cmdfind();
// The commands search and change over f..t of the command line, or the marked lines; each
// returns the next mode (stay).
mode cmdsearch(const byte* line);
mode cmdchange(const byte* line);

} // namespace vela
