/*
 * Writes each row as one run of gridcols equal cells from column 0; fillgrid and filled share
 * letter, so grid and expectation agree.
 */
#include "support/grid.h"

#include "platform/pcgrid.h"

namespace vela::test {

char letter(int r) {
    return static_cast<char>('A' + r);
}

void fillgrid() {
    for (int r = 0; r < gridrows; ++r) {
        pcsetcursor(r, 0);
        pcwritechar(static_cast<std::uint8_t>(letter(r)), marker, gridcols);
    }
}

std::string filled(int r) {
    return std::string(gridcols, letter(r));
}

} // namespace vela::test
