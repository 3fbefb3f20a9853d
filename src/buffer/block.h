// Runs of whole lines of the line buffer, handled as bytes in the buffer's own format: measure a
// run, copy it elsewhere in the buffer, copy it out to an area, insert a block from an area. Also
// the pick buffer, where picked or deleted lines wait to be put elsewhere.
#pragma once

#include "common/common.h"

#include <cstdint>

namespace vela {

inline constexpr int picksizemax = 2000;

// The picked lines as a block of lines (each ended by CR); picklines is the number of CRs in
// the first picksize bytes (picked, in buffer/marks.h, tells whether it was ever filled).
extern byte pickbuf[picksizemax];
extern std::uint16_t picksize;
extern std::uint16_t picklines;

// Bytes, CRs included, of the n lines from line k on; the line after the run is current.
int bufspan(int k, int n);
// Copies the n lines from line a to just before line b; line 1 is current afterwards. The lines
// really copied (fewer when the run reaches the end of the text) go to *copied.
int bufcopylines(int a, int b, int n, int* copied = nullptr);
// Copies the n lines from line a into dest, which the caller has made large enough.
int bufpick(byte* dest, int a, int n);
// Inserts a block of bytes holding lines CRs before the current line; line 1 is current after.
int bufput(const byte* src, int bytes, int lines);
// Empty pick buffer, as at start-up.
void pickboot();

} // namespace vela
