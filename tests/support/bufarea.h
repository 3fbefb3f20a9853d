// The line buffer's text area byte by byte: texts put in line by line, the bytes read straight
// from the area, and texts that leave only a few bytes below the ceiling.
#pragma once

#include "common/common.h"

#include <string>
#include <vector>

namespace vela::test {

// Two small texts to start from.
inline const std::vector<std::string> abcdef = {"ab", "c", "", "def"};
inline const std::vector<std::string> atoe = {"A", "B", "C", "D", "E"};

// A string's bytes and length as the buffer routines take them.
const byte* of(const std::string& s);
int len(const std::string& s);

// The lines as the area holds them, each followed by its CR.
std::string joined(const std::vector<std::string>& lines);
// The bytes from bufbase up to buffree, read straight from the area.
std::string held();

// The lines appended one by one, then the changed flag cleared, the history emptied and line 1
// made current.
void load(const std::vector<std::string>& lines);
// Lines of up to 80 bytes appended until exactly `spare` bytes are left below bufceil (a line of
// n bytes then fits only when n + 1 < spare), the changed flag cleared and the history emptied;
// the last line put in is left current. Fails the test when a line is refused.
void fillto(int spare);
// As fillto, but a refused line is not checked, and the current line is put back.
void leave(int spare);

} // namespace vela::test
