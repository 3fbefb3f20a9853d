// Numbers on the command line after the command word, separated by blanks: <n>, <f t> and
// <f t n>, with the marked block as the fallback of the range forms. Each reader returns 1 when
// all its numbers were read, -1 otherwise ("bad argument" shown when a word is not a number).
#pragma once

#include "common/common.h"

#include <cstdint>

namespace vela {

const byte* skipword(const byte* p);
const byte* skipblanks(const byte* p);
int argn(const byte* line, std::int16_t* n);
int argft(const byte* line, std::int16_t* f, std::int16_t* t);
int argftn(const byte* line, std::int16_t* f, std::int16_t* t, std::int16_t* n);
// The range of an <f t> command: the numbers, else the marked block. -1 (recording and replay
// stopped) when there is neither.
int argrange(const byte* line, int top, int end, std::int16_t* f, std::int16_t* t);
// The marked block as f..t; -1 when a mark is unset or top lies after end.
int markft(int top, int end, std::int16_t* f, std::int16_t* t);
// f = top, t = the current line, n = end - top; returns n, or -1 as markft.
int markftn(int top, int end, int current, std::int16_t* f, std::int16_t* t, std::int16_t* n);

} // namespace vela
