// The one-row line input of the command prompt, the search and change masks and the Goto key: a
// blinking ">" at column col of the cursor's row, the typed text after it, ended by Enter (the
// text and a NUL in the buffer) or by code 5 or 14 (that code alone in the first byte). Pasted
// text is typed up to its first line break and never ends the input.
#pragma once

#include "common/common.h"

namespace vela {

// The buffer must hold 79 - col bytes; at most 78 - col characters are taken.
void promptline(byte* buffer, int col);

} // namespace vela
