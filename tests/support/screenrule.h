// The text rows against the screen rule: row r shows line curline + (r - scrrow), the cursor's
// row shows the edit line; and the rows that a step drew.
#pragma once

#include <string>
#include <vector>

namespace vela::test {

// A line as the screen shows it: tabs as blanks up to the next stop, control characters as
// their letters, cut at column 78, trailing blanks dropped. In UTF-8 mode as shown() gives a
// row: each valid sequence its character in its columns (wcwidth), a C1 control as the letter of
// its 7-bit form and a character of no width as a dotted circle, both in reverse, every other
// byte from 80h up its code page 437 glyph.
std::string onscreen(const std::string& line);
// The attributes of the 80 cells of a row showing the line, as looks() gives them: control
// characters in reverse, the blanks of a tab too while tabs are shown, everything else plain.
std::string looksof(const std::string& line);
// The attribute of each cell of row r up to `width` columns: '.' plain, 'r' reverse, '?' any
// other.
std::string looks(int r, int width = 80);
// Every text row as the screen rule has it, in characters and attributes, blank past the last
// line, and the hardware cursor on the tracked one; `where` names the step in the failures.
void expectrule(const std::string& where);
// The rows written since the last pcresetwrites.
std::vector<int> drawnrows();

} // namespace vela::test
