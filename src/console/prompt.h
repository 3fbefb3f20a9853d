// The one-row line input of the command prompt, the search and change masks and the Goto key: a
// blinking ">" at column col of the cursor's row, the typed text after it, ended by Enter (the
// text and a NUL in the buffer) or by code 5 or 14 (that code alone in the first byte). Pasted
// text is typed up to its first line break and never ends the input. The command prompt's line
// may be longer than the row, and Up and Down bring back the lines entered there before.
#pragma once

#include "common/common.h"
#include "console/video.h"

#include <climits>

namespace vela {

// The bytes a buffer for promptline at column col holds: 78 - col characters, each of up to 4
// bytes in UTF-8 mode, and the NUL.
constexpr int promptbytes(int col) {
    return 4 * (lastcol - 1 - col) + 1;
}
// The buffer must hold promptbytes(col) bytes; at most 78 - col characters are taken.
void promptline(byte* buffer, int col);

// The command prompt's line holds a path of PATH_MAX bytes after a command word of up to
// cmdwordmax letters and a blank: 4,107 characters and the NUL.
inline constexpr int cmdwordmax = 10;
inline constexpr int cmdlinesize = PATH_MAX + cmdwordmax + 2;
// The command lines the prompt keeps for Up and Down, newest first.
inline constexpr int histmax = 50;

// The command prompt at column 0 of the cursor's row: the line takes up to size - 1 characters
// (at most cmdlinesize - 1). A line longer than the row scrolls sideways: a "<" in reverse at
// column 1 marks that its start is out of view, and the end of the line stays on the row, with
// the cursor after it. Up brings back the line entered before the one shown, Down the one after
// it, and Down past the newest the line that was being typed; a line entered with Enter is kept
// unless it is empty or blank, or equal to the newest kept. idle, when not null, runs once, at
// the first wait for a key, when the prompt is drawn. Returns 1, or -1 when characters were
// dropped because the line was full (the buffer then holds what fitted, and the line is not kept).
int promptcommand(byte* line, int size, void (*idle)());

// No command lines kept.
void promptboot();

} // namespace vela
