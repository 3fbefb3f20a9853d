// The marks and the picked flag.
#include "buffer/marks.h"

namespace vela {

namespace {

std::int16_t top = -1;
std::int16_t end = -1;
std::int16_t filled; // picked

} // namespace

const std::int16_t& marktop = top;
const std::int16_t& markend = end;
const std::int16_t& picked = filled;

void setmarktop(int line) {
    top = static_cast<std::int16_t>(line);
}

void setmarkend(int line) {
    end = static_cast<std::int16_t>(line);
}

void clearmarks() {
    top = end = -1;
}

void setpicked(int flag) {
    filled = static_cast<std::int16_t>(flag ? 1 : 0);
}

void marksboot() {
    clearmarks();
    setpicked(0);
}

} // namespace vela
