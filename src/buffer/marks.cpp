// The marks.
#include "buffer/marks.h"

namespace vela {

namespace {

struct state {
    std::int16_t top = -1;
    std::int16_t end = -1;
};
state st;

} // namespace

// References bound to the fields of st, so readers see every change at once but cannot write
// through them.
const std::int16_t& marktop = st.top;
const std::int16_t& markend = st.end;

void setmarktop(int line) {
    st.top = static_cast<std::int16_t>(line);
}

void setmarkend(int line) {
    st.end = static_cast<std::int16_t>(line);
}

void clearmarks() {
    st.top = st.end = -1;
}

void marksboot() {
    // Assigning in place keeps marktop and markend bound to the same fields.
    st = state{};
}

} // namespace vela
