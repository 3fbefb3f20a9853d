// A grid filled row by row with letters, so that moved rows can be told apart, in an attribute
// the editor never produces, so that untouched cells can be told apart too.
#pragma once

#include <cstdint>
#include <string>

namespace vela::test {

inline constexpr std::uint8_t marker = 0x1e; // the attribute of the filled cells

// The letter of row r: A for row 0.
char letter(int r);
// Every cell of every row set to its row's letter in the marker attribute.
void fillgrid();
// Row r as fillgrid leaves it.
std::string filled(int r);

} // namespace vela::test
