// The text rows against the screen rule: row r shows line curline + (r - scrrow), the cursor's
// row shows the edit line; and the rows that a step drew.
#pragma once

#include <string>
#include <vector>

namespace vela::test {

// A line as the screen shows it: tabs as blanks up to the next stop, control characters as
// their letters, cut at column 78, trailing blanks dropped.
std::string onscreen(const std::string& line);
// Every text row as the screen rule has it, blank past the last line, and the hardware cursor on
// the tracked one; `where` names the step in the failures.
void expectrule(const std::string& where);
// The rows written since the last pcresetwrites.
std::vector<int> drawnrows();

} // namespace vela::test
