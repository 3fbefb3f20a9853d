// The small helpers that every module of the editor uses: the byte type of all text, the length
// of a line, numbers read from text, case folding, 16-bit minimum and maximum.
#pragma once

#include <cstdint>
#include <new>

namespace vela {

using byte = std::uint8_t;

inline constexpr byte CR = 13;
inline constexpr byte LF = 10;
inline constexpr byte TAB = 9;
inline constexpr byte NUL = 0;

// A line of text holds at most linemax characters, a line as wide as the screen: in a code page
// 437 text as many bytes, in a UTF-8 text up to linebytes.
inline constexpr int linemax = 80;
inline constexpr int linebytes = 4 * linemax;

// If the byte at p is a digit, sets value from the run of digits there (16-bit, wrapping, read
// as signed) and returns 1; otherwise returns 0 and leaves value alone.
int getnum(const byte* p, std::int16_t* value);

// Codes 65 to 90 (A to Z) plus 32; every other code unchanged.
int lowcase(int code);

// Starts a module's state afresh where it stands: every member that has an initializer gets it,
// and the large areas without one keep their bytes, which nothing reads before it writes them.
// Neither a copy on the stack nor a touch of every page of the area, so that a boot leaves
// the memory in use as small as at the program's start.
template <class T>
void renew(T& state) {
    state.~T();
    ::new (static_cast<void*>(&state)) T;
}

std::int16_t imax(std::int16_t a, std::int16_t b);
std::int16_t imin(std::int16_t a, std::int16_t b);

// Text literals as the byte strings that the drawing and prompt routines take.
inline const byte* bytes(const char* text) {
    return reinterpret_cast<const byte*>(text);
}

} // namespace vela
