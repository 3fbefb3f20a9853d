// The marked block and the state of the pick buffer: the first and last marked line (-1 when
// unset), set by the marking keys and used up by pick, put and the range commands; picked is 1
// once the pick key or the delete command has filled the pick buffer. Everyone reads them; only
// the operations below change them.
#pragma once

#include <cstdint>

namespace vela {

extern const std::int16_t& marktop;
extern const std::int16_t& markend;
extern const std::int16_t& picked;

void setmarktop(int line);
void setmarkend(int line);
// Both marks unset.
void clearmarks();
void setpicked(int flag);
// No marks, nothing picked, as at start-up.
void marksboot();

} // namespace vela
