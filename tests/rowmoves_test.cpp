// The search for rows that moved, on rows told apart by a letter each: what the terminal shows,
// what it should show, and the move found (or none). A move is priced at a fixed number of
// bytes; drawing a row costs its letter's price, so that short rows can be told from long ones.
#include "platform/rowmoves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vela::test {
namespace {

// '.' is a blank row, '?' a row the terminal's contents of are not known (in what it shows), a
// small letter a row of 40 cells, a capital a row of 2.
int drawprice(char c) {
    return c == '.' ? 0 : c >= 'A' && c <= 'Z' ? 2 : 40;
}

rowsview view(const char* shown, const char* want) {
    rowsview v{};
    v.n = static_cast<int>(std::strlen(shown));
    for (int i = 0; i < v.n; ++i) {
        v.known[i] = shown[i] != '?';
        v.shown[i] = static_cast<unsigned char>(shown[i]);
        v.want[i] = static_cast<unsigned char>(want[i]);
        v.fresh[i] = drawprice(want[i]);
        // Drawing over a row that shows something else costs as much as the longer of the two.
        int over = v.known[i] ? drawprice(shown[i]) : 40;
        v.redraw[i] = v.known[i] && shown[i] == want[i] ? 0 : std::max(v.fresh[i], over);
    }
    return v;
}

int fixedprice(int, int, int, const void* how) {
    return *static_cast<const int*>(how);
}

// What the terminal shows after the move, in the letters of the rows.
std::string after(const char* shown, const rowmove& m) {
    std::string s = shown;
    if (m.k > 0) {
        for (int i = m.b; i >= m.a + m.k; --i) s[i] = shown[i - m.k];
        for (int i = m.a; i < m.a + m.k; ++i) s[i] = '.';
    } else if (m.k < 0) {
        for (int i = m.a; i <= m.b + m.k; ++i) s[i] = shown[i - m.k];
        for (int i = m.b + m.k + 1; i <= m.b; ++i) s[i] = '.';
    }
    return s;
}

TEST(rowmoves, finds_the_move_that_saves_most_or_none) {
    const struct {
        const char* name;
        const char* shown;
        const char* want;
        int price;   // of any move
        int a, b, k; // the move, k 0 for none
    } cases[] = {
        {"nothing changed", "sabcdef", "sabcdef", 5, 0, 0, 0},
        {"a run moved down by one (a line opened)", "sabcdef", "saxbcde", 5, 2, 6, 1},
        {"a run moved up by one (a line joined)", "sabcdef", "sacdefx", 5, 2, 6, -1},
        {"a run moved down by three", "sabcdefgh", "sxyzabcde", 5, 1, 8, 3},
        {"a run moved up by several, rows below it stay", "sabcdefgh", "sdefxyzgh", 5, 1, 6, -3},
        {"the whole screen up, the top row drawn again", "sabcdef", "sbcdefx", 5, 1, 6, -1},
        {"rows changed in the moved run", "sabcdefg", "saxbqdew", 5, 2, 6, 1},
        {"rows that should be blank come in blank", "sabcd...", "scd.....", 5, 1, 4, -2},
        {"short rows are not worth a move", "sABCDE", "sAxBCD", 12, 0, 0, 0},
        {"one long row is worth a cheap move", "sab", "sxa", 5, 1, 2, 1},
        {"but not a dear one", "sab", "sxa", 45, 0, 0, 0},
        {"a row moved among blank rows", "s.a..", "s..a.", 5, 2, 3, 1},
        {"blank rows are no evidence of a move", "sa..b", "s..cb", 5, 0, 0, 0},
        {"a row the terminal's contents of are unknown is no source", "sa?cd", "sxa?c", 5, 1, 4, 1},
        {"of two runs moved, the one that saves more", "sabcdefgh", "sbcxyzefg", 5, 5, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rowsview v = view(c.shown, c.want);
        rowmove m = findmove(v, fixedprice, &c.price);
        EXPECT_EQ(m.k, c.k);
        if (c.k == 0) {
            EXPECT_EQ(m.gain, 0);
            continue;
        }
        EXPECT_EQ(m.a, c.a);
        EXPECT_EQ(m.b, c.b);
        // What the move saves, its price taken off: no more than drawing every row would cost.
        int all = 0;
        for (int i = 0; i < v.n; ++i) all += v.redraw[i];
        EXPECT_GT(m.gain, 0);
        EXPECT_LE(m.gain, all - c.price);
    }
}

// applymove leaves the view as findmove would see the terminal after the move, so that the
// next search starts from there.
TEST(rowmoves, a_move_applied_is_as_the_terminal_shows_it) {
    const struct {
        const char* shown;
        const char* want;
        rowmove m;
    } cases[] = {
        {"sabcdef", "saxbcde", {2, 6, 1, 0}},      {"sabcdef", "sacdefx", {2, 6, -1, 0}},
        {"sabcdefgh", "sdefxyzgh", {1, 6, -3, 0}}, {"sa?cd", "sxa?c", {1, 4, 1, 0}},
        {"sabcdefgh", "sbcxyzefg", {5, 8, 1, 0}},
    };
    constexpr std::uint64_t blank = '.';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        rowsview v = view(c.shown, c.want);
        applymove(v, c.m, blank);
        rowsview expected = view(after(c.shown, c.m).c_str(), c.want);
        for (int i = 0; i < v.n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(v.known[i], expected.known[i]);
            if (v.known[i]) {
                EXPECT_EQ(v.shown[i], expected.shown[i]);
            }
            EXPECT_EQ(v.redraw[i], expected.redraw[i]);
        }
    }
}

// After the better of two moves, the search finds the other.
TEST(rowmoves, moves_one_after_the_other) {
    rowsview v = view("sabcdefgh", "sbcxyzefg");
    int price = 5;
    rowmove first = findmove(v, fixedprice, &price);
    applymove(v, first, '.');
    rowmove second = findmove(v, fixedprice, &price);
    EXPECT_EQ(second.k, -1);
    EXPECT_EQ(second.a, 1);
    applymove(v, second, '.');
    EXPECT_EQ(findmove(v, fixedprice, &price).gain, 0) << "nothing more to move";
    for (int i : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(v.redraw[i], 0) << "row " << i;
}

} // namespace
} // namespace vela::test
