// Rows that moved: the editor often moves a run of rows up or down by whole rows and draws them
// again in their new places (a line opened or joined in insert mode, the command row's new line).
// Given what each row of a run of terminal rows shows and should show, this finds the one move of
// a region by whole rows (a scroll of the region, or insert or delete line) that saves the most
// bytes, the move's own cost taken off. It knows nothing of terminals: the renderer prices the
// operations.
#pragma once

#include <cstdint>

namespace vela {

inline constexpr int rowsmax = 25;

// The rows, from 0 to n - 1, as the renderer sees them before it draws.
struct rowsview {
    int n;
    std::uint64_t want[rowsmax];  // what row i should show (a hash of its cells)
    std::uint64_t shown[rowsmax]; // what it shows, where known
    bool known[rowsmax];
    int redraw[rowsmax]; // bytes to draw row i over what it shows now (0: it is right)
    int fresh[rowsmax];  // bytes to draw row i over a blank row (0: it should be blank)
};

// Rows a to b move k rows down (k > 0) or -k rows up; the k rows that come in are blank.
struct rowmove {
    int a, b, k;
    int gain; // bytes saved by the move, its own cost taken off; 0 when there is no move
};

// The bytes that the move of rows a to b by k costs the terminal, as the renderer prices it.
using movecost = int (*)(int a, int b, int k, const void* how);

// The move that saves the most, or one with gain 0 when none saves anything. Only rows that
// should show what another row shows now are taken as evidence of a move (blank rows are not);
// rows whose hashes match are taken to be the same.
rowmove findmove(const rowsview& v, movecost cost, const void* how);

// What the rows show after the move: the moved rows' hashes and known flags go with them, the
// rows that came in are known blank (blank: the hash of a blank row), and redraw is set from
// fresh for every row in the region that is not now right.
void applymove(rowsview& v, const rowmove& m, std::uint64_t blank);

} // namespace vela
