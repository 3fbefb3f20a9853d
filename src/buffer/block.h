// Runs of whole lines of the line buffer, handled as bytes in the buffer's own format: measure a
// run, copy it elsewhere in the buffer, copy it out to an area, insert a block from an area. Also
// the pick buffer, where picked or deleted lines wait to be put elsewhere.
#pragma once

#include "common/common.h"

#include <cstdint>

namespace vela {

inline constexpr int picksizemax = 2000;

// The pick buffer: the picked lines as a block of lines (each ended by CR), lines the number of
// CRs in its size bytes; picked is true once the pick key or the delete command has filled it
// (a delete that could not keep its lines counts too).
struct pickview {
    const byte* bytes;
    int size;
    int lines;
    bool picked;
};
pickview pickbuffer();

// Bytes, CRs included, of the n lines from line k on; the line after the run is current.
int bufspan(int k, int n);
// Copies the n lines from line a to just before line b; line 1 is current afterwards. The lines
// really copied (fewer when the run reaches the end of the text) go to *copied.
int bufcopylines(int a, int b, int n, int* copied = nullptr);
// Copies the n lines from line a into dest, which the caller has made large enough.
int bufpick(byte* dest, int a, int n);
// Inserts a block of bytes holding lines CRs before the current line; line 1 is current after.
int bufput(const byte* src, int bytes, int lines);
// Copies the n lines from line a into the pick buffer; 0 and the pick buffer as it was when they
// take more than it holds. The current line moves: the caller seeks the one it wants.
int pickfill(int a, int n);
// Inserts the pick buffer's lines before the current line, as bufput.
int pickput();
void setpicked(bool flag);
// Empty pick buffer, nothing picked, as at start-up.
void pickboot();

} // namespace vela
