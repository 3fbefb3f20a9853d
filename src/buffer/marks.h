// The marked block: the first and last marked line (-1 when unset), set by the marking keys and
// used up by pick, put and the range commands. Everyone reads them; only the operations below
// change them.
#pragma once

#include <cstdint>

namespace vela {

extern const std::int16_t& marktop;
extern const std::int16_t& markend;

void setmarktop(int line);
void setmarkend(int line);
// Both marks unset.
void clearmarks();
// No marks, as at start-up.
void marksboot();

} // namespace vela
