// The shared helpers declared in common.h.
#include "common/common.h"

namespace vela {

int getnum(const byte* p, std::int16_t* value) {
    // Only the local p advances, so a caller reading on must skip the digits itself.
    if (*p < '0' || *p > '9') return 0;
    std::uint16_t n = 0;
    // A long run wraps modulo 65,536: "40000" leaves 40000 in n, stored as -25536.
    for (; *p >= '0' && *p <= '9'; ++p) n = static_cast<std::uint16_t>(n * 10u + (*p - '0'));
    *value = static_cast<std::int16_t>(n);
    return 1;
}

int lowcase(int code) {
    return code >= 'A' && code <= 'Z' ? code + 32 : code;
}

std::int16_t imax(std::int16_t a, std::int16_t b) {
    return a > b ? a : b;
}
std::int16_t imin(std::int16_t a, std::int16_t b) {
    return a < b ? a : b;
}

} // namespace vela
