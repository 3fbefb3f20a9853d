// The grid's dirty bits and scroll records, which the terminal view trusts: it passes the
// records on as terminal scrolls and then compares only the dirty rows with what the terminal
// shows. A row left out of the dirty bits stays wrong on the terminal; a row put in for
// nothing costs a compare.
#include "support/grid.h"

#include "platform/pcgrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vela::test {
namespace {

using rowbits = std::uint32_t;
constexpr rowbits everyrow = (1u << gridrows) - 1;

rowbits rows(std::initializer_list<int> rs) {
    rowbits b = 0;
    for (int r : rs) b |= 1u << r;
    return b;
}
rowbits span(int first, int last) {
    rowbits b = 0;
    for (int r = first; r <= last; ++r) b |= 1u << r;
    return b;
}

// "4 6 13-16" for rows 4, 6 and 13 to 16.
std::string describe(rowbits b) {
    std::string s;
    for (int r = 0; r < gridrows; ++r) {
        if (!(b >> r & 1u)) continue;
        int last = r;
        while (last + 1 < gridrows && (b >> (last + 1) & 1u)) ++last;
        if (!s.empty()) s += ' ';
        s += std::to_string(r);
        if (last > r) s += '-' + std::to_string(last);
        r = last;
    }
    return s.empty() ? "none" : s;
}

// One step of a case, done `times` times: a write of count cells from (row, col), a scroll of
// the window (top, left) to (bottom, right) up or down by lines, or a mode set.
struct step {
    enum { write, up, down, mode } kind;
    // write: row, col, count; scroll: lines, top, left, bottom, right; mode: the mode
    int a, b, c, d = 0, e = 0;
    int times = 1;
};

step write(int row, int col, int count) {
    return step{step::write, row, col, count};
}
step up(int lines, int top, int bottom, int left = 0, int right = gridcols - 1) {
    return step{step::up, lines, top, left, bottom, right};
}
step down(int lines, int top, int bottom, int left = 0, int right = gridcols - 1) {
    return step{step::down, lines, top, left, bottom, right};
}
step setmode() {
    return step{step::mode, 3, 0, 0};
}
step times(step s, int n) {
    s.times = n;
    return s;
}

void run(const step& s) {
    for (int i = 0; i < s.times; ++i) {
        switch (s.kind) {
        case step::write:
            pcsetcursor(s.a, s.b);
            pcwritechar('*', 0x07, s.c);
            break;
        case step::up: pcscrollup(s.a, s.b, s.c, s.d, s.e, 0x07); break;
        case step::down: pcscrolldn(s.a, s.b, s.c, s.d, s.e, 0x07); break;
        case step::mode: pcsetmode(s.a); break;
        }
    }
}

struct record {
    int top, bottom, lines;
};
std::vector<record> repeated(record r, int n) {
    return std::vector<record>(static_cast<std::size_t>(n), r);
}

std::string describe(const std::vector<record>& rs) {
    std::string s;
    for (const record& r : rs)
        s += (s.empty() ? "" : ", ") + std::to_string(r.top) + "-" + std::to_string(r.bottom) +
             (r.lines > 0 ? " up " : " down ") + std::to_string(r.lines < 0 ? -r.lines : r.lines);
    return s.empty() ? "none" : s;
}

// What the view takes before it draws.
struct taken {
    std::vector<record> scrolls;
    bool lost; // more scrolls than could be recorded
    rowbits dirty;
};
taken take() {
    gridscroll s[gridscrollmax];
    int n = pctakescrolls(s);
    taken t{{}, n < 0, pctakedirty()};
    for (int i = 0; i < n; ++i) t.scrolls.push_back(record{s[i].top, s[i].bottom, s[i].lines});
    return t;
}

// Every row told apart by its letter, and nothing left for the view to take.
void start() {
    pcscreenboot();
    fillgrid();
    take();
}

std::vector<std::string> cells() {
    std::vector<std::string> v;
    for (int r = 0; r < gridrows; ++r)
        v.emplace_back(reinterpret_cast<const char*>(pcrow(r)), sizeof(cell) * gridcols);
    return v;
}

// What the view relies on, whatever the table says: every row that is not dirty holds what the
// view had for it, once the recorded scrolls have moved that. The rows a scroll brings in are
// new to the view, so they must be dirty; after lost scrolls, every row must be.
void expectsound(const std::vector<std::string>& before, const taken& t) {
    if (t.lost) {
        EXPECT_EQ(describe(t.dirty), describe(everyrow)) << "scrolls were lost: every row counts";
        return;
    }
    std::vector<std::optional<std::string>> shown(before.begin(), before.end());
    for (const record& s : t.scrolls) {
        int m = s.lines > 0 ? s.lines : -s.lines;
        if (s.lines > 0)
            for (int r = s.top; r <= s.bottom; ++r)
                shown[r] = r + m <= s.bottom ? shown[r + m] : std::nullopt;
        else
            for (int r = s.bottom; r >= s.top; --r)
                shown[r] = r - m >= s.top ? shown[r - m] : std::nullopt;
    }
    std::vector<std::string> now = cells();
    for (int r = 0; r < gridrows; ++r) {
        if (t.dirty >> r & 1u) continue;
        EXPECT_TRUE(shown[r] && *shown[r] == now[r]) << "row " << r << " changed but is not dirty";
    }
}

TEST(grid, writes_and_scrolls_leave_these_rows_dirty_and_these_scrolls_recorded) {
    const std::vector<record> none;
    const struct {
        const char* name;
        std::vector<step> steps;
        rowbits dirty;
        std::vector<record> scrolls;
        bool lost = false; // more scrolls than could be recorded
    } cases[] = {
        {"nothing", {}, 0, none},
        {"a write inside one row", {write(3, 10, 5)}, rows({3}), none},
        {"a write across rows", {write(3, 70, 100)}, span(3, 5), none},
        {"a write stops at the end of the grid", {write(24, 70, 50)}, rows({24}), none},
        {"a write from off the grid", {write(3, 80, 5), write(25, 0, 5)}, 0, none},
        {"a write of no cells", {write(3, 10, 0)}, 0, none},
        {"a mode set", {setmode()}, everyrow, none},

        {"the whole screen up by 1", {up(1, 0, 24)}, rows({24}), {{0, 24, 1}}},
        {"the whole screen down by 1", {down(1, 0, 24)}, rows({0}), {{0, 24, -1}}},
        {"a written row moves up with the screen",
         {write(10, 0, 1), up(1, 0, 24)},
         rows({9, 24}),
         {{0, 24, 1}}},
        {"a written row moves down with the screen",
         {write(10, 0, 1), down(1, 0, 24)},
         rows({0, 11}),
         {{0, 24, -1}}},
        // Rows 5 and 9 are in the window, 4 and 16 beside it; 5 goes out at the top.
        {"a window up by 3",
         {write(4, 0, 1), write(5, 0, 1), write(9, 0, 1), write(16, 0, 1), up(3, 5, 15)},
         rows({4, 6, 16}) | span(13, 15),
         {{5, 15, 3}}},
        // Rows 9 and 15 are in the window, 4 and 16 beside it; 15 goes out at the bottom.
        {"a window down by 2",
         {write(4, 0, 1), write(9, 0, 1), write(15, 0, 1), write(16, 0, 1), down(2, 5, 15)},
         rows({4, 11, 16}) | span(5, 6),
         {{5, 15, -2}}},
        // Row 9 goes to 7 and then to 8; the blank rows 14 and 15 of the first scroll move down
        // too, 15 out of the window.
        {"a window up then down",
         {write(9, 0, 1), up(2, 5, 15), down(1, 5, 15)},
         rows({5, 8, 15}),
         {{5, 15, 2}, {5, 15, -1}}},
        {"a window past the grid is clipped to it",
         {up(1, 20, 40, 0, 200)},
         rows({24}),
         {{20, 24, 1}}},

        {"a window not of full width",
         {write(20, 0, 1), up(1, 5, 15, 1, 79), down(1, 5, 15, 0, 78)},
         rows({20}) | span(5, 15),
         none},
        {"0 lines blank the window",
         {write(20, 0, 1), up(0, 5, 15)},
         rows({20}) | span(5, 15),
         none},
        {"as many lines as the window or more blank it",
         {down(11, 5, 15), up(200, 5, 15)},
         span(5, 15),
         none},
        {"a window with no rows", {up(1, 10, 5), down(1, 10, 5)}, 0, none},

        {"as many scrolls as can be recorded",
         {times(up(1, 0, 24), gridscrollmax)},
         span(gridrows - gridscrollmax, 24),
         repeated({0, 24, 1}, gridscrollmax)},
        {"one scroll more", {times(up(1, 0, 24), gridscrollmax + 1)}, everyrow, none, true},
        {"one scroll more, of a small window",
         {times(up(1, 0, 24), gridscrollmax), down(1, 5, 6)},
         everyrow,
         none,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        std::vector<std::string> before = cells();
        for (const step& s : c.steps) run(s);
        taken t = take();
        EXPECT_EQ(describe(t.dirty), describe(c.dirty));
        EXPECT_EQ(t.lost, c.lost);
        EXPECT_EQ(describe(t.scrolls), describe(c.scrolls));
        expectsound(before, t);

        // Taking forgets both.
        taken again = take();
        EXPECT_EQ(describe(again.dirty), "none");
        EXPECT_FALSE(again.lost);
        EXPECT_EQ(describe(again.scrolls), "none");
    }
}

} // namespace
} // namespace vela::test
