// Runs of lines: their size, copies inside the buffer (also onto a destination inside the run),
// copies out to an area, blocks put in, the room and line-count refusals at the ceiling, and
// what a damaged buffer does to them.
#include "support/harness.h"

#include "support/bufarea.h"
#include "support/waits.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "console/keyboard.h"
#include "console/recorder.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vela::test {
namespace {

// Empty lines appended until the buffer holds n lines.
void emptylines(int n) {
    // 32000 is one more than the most lines the buffer can hold, so this seek ends just past the
    // last line, where an insert appends. The loop then makes up the difference, and adds nothing
    // when n lines are already there.
    bufseek(32000);
    while (lastline < n) {
        ASSERT_EQ(bufinsert(of(""), 0), 1);
        bufdn();
    }
    bufsaved();
    bufseek(1);
}

// Loops whose cases change the text call boot() and load again for each case. The exception is the
// line-count test, whose cases build on one another.
struct block : fixture {};

TEST_F(block, span_measures_the_lines_present) {
    load(abcdef);
    struct {
        int from, k, n, bytes, after;
    } cases[] = {
        {1, 1, 2, 5, 3}, {1, 2, 1, 2, 3},  {1, 3, 5, 5, 5}, {1, 1, 4, 10, 5},
        {1, 0, 2, 5, 3}, {1, -7, 1, 3, 2}, {1, 9, 2, 0, 5}, {4, 4, 1, 4, 5},
        {2, 1, 0, 0, 2}, {3, 1, -1, 0, 3}, {5, 2, 1, 2, 3}, {1, 1, 32000, 10, 5},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " lines from " << c.k);
        bufseek(c.from);
        EXPECT_EQ(bufspan(c.k, c.n), c.bytes);
        EXPECT_EQ(curline, c.after);
    }
    EXPECT_EQ(held(), joined(abcdef));
    EXPECT_EQ(bufchanged(), 0);
}

TEST_F(block, copylines_puts_the_copies_before_the_destination) {
    struct {
        // Copies n lines from line a to before line b. Both are brought into the range from 1 to
        // the place past the last line, and n is cut to the lines present: a 3, b 4, n 32000
        // copies C, D and E before D.
        int a, b, n;
        std::vector<std::string> after;
    } cases[] = {
        {2, 4, 1, {"A", "B", "C", "B", "D", "E"}},
        {4, 2, 2, {"A", "D", "E", "B", "C", "D", "E"}},
        {4, 1, 10, {"D", "E", "A", "B", "C", "D", "E"}},
        {2, 6, 2, {"A", "B", "C", "D", "E", "B", "C"}},
        {2, 32000, 2, {"A", "B", "C", "D", "E", "B", "C"}},
        {0, 3, 1, {"A", "B", "A", "C", "D", "E"}},
        {5, -4, 1, {"E", "A", "B", "C", "D", "E"}},
        {1, 6, 5, {"A", "B", "C", "D", "E", "A", "B", "C", "D", "E"}},
        // Destinations inside the run: the copy is still of the run as it was.
        {2, 3, 3, {"A", "B", "B", "C", "D", "C", "D", "E"}},
        {1, 2, 5, {"A", "A", "B", "C", "D", "E", "B", "C", "D", "E"}},
        {1, 5, 5, {"A", "B", "C", "D", "A", "B", "C", "D", "E", "E"}},
        {3, 4, 32000, {"A", "B", "C", "C", "D", "E", "D", "E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " from " << c.a << " to " << c.b);
        boot();
        load(atoe);
        bufseek(3);
        int copied = -1;
        EXPECT_EQ(bufcopylines(c.a, c.b, c.n, &copied), 1);
        EXPECT_EQ(held(), joined(c.after));
        EXPECT_EQ(lastline, static_cast<int>(c.after.size()));
        EXPECT_EQ(copied, lastline - 5);
        EXPECT_EQ(curline, 1);
        EXPECT_EQ(bufstate().bufp, bufstate().bufbase);
        EXPECT_EQ(bufchanged(), 1);
    }
}

TEST_F(block, copylines_with_nothing_to_copy_changes_nothing) {
    struct {
        int a, b, n, at, after;
    } cases[] = {
        {3, 3, 1, 2, 2},  {9, 40, 2, 2, 2}, {2, 4, 0, 2, 2},
        {2, 4, -3, 4, 4}, {6, 1, 3, 2, 6},  {32000, 2, 1, 1, 6},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " from " << c.a << " to " << c.b);
        boot();
        load(atoe);
        bufseek(c.at);
        int copied = -1;
        // Nothing to copy is a success with a count of 0; -1 is kept for refusals and damage.
        EXPECT_EQ(bufcopylines(c.a, c.b, c.n, &copied), 1);
        EXPECT_EQ(copied, 0);
        EXPECT_EQ(held(), joined(atoe));
        EXPECT_EQ(lastline, 5);
        EXPECT_EQ(curline, c.after);
        EXPECT_EQ(bufchanged(), 0);
    }
}

TEST_F(block, pick_copies_the_bytes_out_and_leaves_the_first_line_current) {
    load(atoe);
    struct {
        int a, n;
        const char* bytes;
        int after;
    } cases[] = {
        {2, 2, "B\rC\r", 2},          {0, 1, "A\r", 1}, {4, 10, "D\rE\r", 4},
        {1, 5, "A\rB\rC\rD\rE\r", 1}, {5, 1, "E\r", 5},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " from " << c.a);
        bufseek(3);
        byte area[16];
        // The filler shows where the pick stops: the byte right after the expected text must still
        // be '#'. The longest pick is 10 bytes, so that byte is inside the 16.
        std::memset(area, '#', sizeof area);
        EXPECT_EQ(bufpick(area, c.a, c.n), 1);
        std::string want = c.bytes;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(area), want.size()), want);
        EXPECT_EQ(area[want.size()], '#');
        EXPECT_EQ(curline, c.after);
    }
    // Nothing to pick: the area is not touched.
    struct {
        int a, n;
    } none[] = {{2, 0}, {6, 2}, {40, 1}, {1, -2}};
    for (auto c : none) {
        SCOPED_TRACE(::testing::Message() << c.n << " from " << c.a);
        byte area[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(bufpick(area, c.a, c.n), 1);
        EXPECT_EQ(area[0], '#');
    }
    EXPECT_EQ(held(), joined(atoe));
    EXPECT_EQ(bufchanged(), 0);
}

TEST_F(block, put_inserts_the_block_before_the_current_line) {
    struct {
        int at;
        std::string block;
        int lines;
        std::vector<std::string> after;
    } cases[] = {
        {6, "X\rY\r", 2, {"A", "B", "C", "D", "E", "X", "Y"}},
        {1, "X\rY\r", 2, {"X", "Y", "A", "B", "C", "D", "E"}},
        {3, "\r", 1, {"A", "B", "", "C", "D", "E"}},
        {5, "pq\r\rrs\r", 3, {"A", "B", "C", "D", "pq", "", "rs", "E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at);
        boot();
        load(atoe);
        bufseek(c.at);
        EXPECT_EQ(bufput(of(c.block), len(c.block), c.lines), 1);
        EXPECT_EQ(held(), joined(c.after));
        EXPECT_EQ(lastline, static_cast<int>(c.after.size()));
        EXPECT_EQ(curline, 1);
        EXPECT_EQ(bufchanged(), 1);
    }
    boot();
    load(atoe);
    bufseek(4);
    // The size decides, not the bytes passed: with 0 bytes and 0 lines the "X" is not put in, and
    // the current line stays at 4 instead of going to 1.
    EXPECT_EQ(bufput(of("X\r"), 0, 0), 1);
    EXPECT_EQ(held(), joined(atoe));
    EXPECT_EQ(curline, 4);
    EXPECT_EQ(bufchanged(), 0);
}

TEST_F(block, the_picked_block_can_be_put_again) {
    load(atoe);
    ASSERT_EQ(pickfill(2, 2), 1);
    EXPECT_EQ(pickbuffer().size, 4);
    EXPECT_EQ(pickbuffer().lines, 2);
    for (int at : {6, 1}) {
        bufseek(at);
        ASSERT_EQ(pickput(), 1);
    }
    EXPECT_EQ(held(), joined({"B", "C", "A", "B", "C", "D", "E", "B", "C"}));
    EXPECT_EQ(lastline, 9);
}

// With buffree + d at bufceil the copy or put is refused with its own message and changes
// nothing; one byte less and it succeeds.
TEST_F(block, copy_and_put_stay_strictly_below_the_ceiling) {
    struct {
        const char* what;
        int spare, bytes, ok;
        std::function<int()> op;
        const char* report;
    } cases[] = {
        {"copy", 5, 5, 0, [] { return bufcopylines(1, 3, 2); },
         "error: insufficient room in buffer for copy or move"},
        {"copy", 6, 5, 1, [] { return bufcopylines(1, 3, 2); }, ""},
        {"copy", 5, 3, 1, [] { return bufcopylines(1, 3, 1); }, ""},
        {"copy into the run", 5, 5, 0, [] { return bufcopylines(1, 2, 2); },
         "error: insufficient room in buffer for copy or move"},
        {"copy into the run", 6, 5, 1, [] { return bufcopylines(1, 2, 2); }, ""},
        {"put", 4, 4, 0, [] { return bufput(of("pq\r\r"), 4, 2); },
         "error: insufficient room in buffer for put"},
        {"put", 5, 4, 1, [] { return bufput(of("pq\r\r"), 4, 2); }, ""},
        {"put", 1, 1, 0, [] { return bufput(of("\r"), 1, 1); },
         "error: insufficient room in buffer for put"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " spare " << c.spare);
        boot();
        load({"ab", "c"}); // lines 1 and 2 take 5 bytes
        fillto(c.spare);
        bufseek(1);
        std::string before = held();
        int lines = lastline;
        bufseek(2);
        // Recording is started so that the checks below can tell a refusal, which stops it, from a
        // success, which lets it go on.
        press(key::record);
        getkey();
        outcome o = attempt(c.op);
        EXPECT_EQ(o.result, c.ok ? 1 : -1);
        EXPECT_EQ(o.report, c.report);
        EXPECT_EQ(bufchanged(), c.ok);
        if (c.ok) {
            EXPECT_EQ(len(held()), len(before) + c.bytes);
            EXPECT_EQ(bufstate().buffree, bufstate().bufceil - c.spare + c.bytes);
            EXPECT_LT(bufstate().buffree, bufstate().bufceil);
            EXPECT_EQ(recorderstate().recording, 1);
        } else {
            EXPECT_EQ(held(), before);
            EXPECT_EQ(lastline, lines);
            EXPECT_EQ(recorderstate().recording, 0);
        }
    }
}

// The buffer holds at most 31,999 lines: copies and puts that would pass that are refused.
TEST_F(block, copy_and_put_stop_at_31999_lines) {
    // Starts at 31,997 lines. Three more would make 32,000 and are refused, two more reach 31,999,
    // and after that even one is too many. The cases therefore depend on their order and share one
    // buffer.
    emptylines(bufmaxlines - 2);
    struct {
        const char* what;
        std::function<int()> op;
        int ok;
        const char* report;
    } cases[] = {
        {"copy 3", [] { return bufcopylines(1, 32000, 3); }, 0,
         "error: insufficient room in buffer for copy or move"},
        {"put 3", [] { return bufput(of("\r\r\r"), 3, 3); }, 0,
         "error: insufficient room in buffer for put"},
        {"copy 2", [] { return bufcopylines(1, 32000, 2); }, 1, ""},
        {"then copy 1", [] { return bufcopylines(1, 32000, 1); }, 0,
         "error: insufficient room in buffer for copy or move"},
        {"then put 1", [] { return bufput(of("\r"), 1, 1); }, 0,
         "error: insufficient room in buffer for put"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int lines = lastline;
        outcome o = attempt(c.op);
        EXPECT_EQ(o.result, c.ok ? 1 : -1);
        EXPECT_EQ(o.report, c.report);
        // The one case that succeeds copies two lines.
        EXPECT_EQ(lastline, c.ok ? lines + 2 : lines);
    }
    EXPECT_EQ(lastline, bufmaxlines);
    // With the buffer full, the place past the last line is still one the cursor can reach.
    bufseek(32000);
    EXPECT_EQ(curline, 32000);
}

// A walk that meets damage ends the block operations with nothing copied.
TEST_F(block, damaged_buffer_stops_the_walk) {
    struct {
        const char* what;
        std::function<int()> op;
        // A span is a byte count, so damage gives 0, as an empty run does; only the report tells
        // them apart. The others return -1.
        int result;
    } cases[] = {
        {"span", [] { return bufspan(1, 2); }, 0},
        {"copy", [] { return bufcopylines(1, 5, 2); }, -1},
        {"copy to line 1", [] { return bufcopylines(4, 1, 1); }, -1},
        {"pick",
         [] {
             byte area[8];
             return bufpick(area, 1, 2);
         },
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        load(atoe);
        bufview v = bufstate();
        v.area[0] = 'x'; // the sentinel: a walk up to line 1 underflows
        bufseek(3);
        std::string before = held();
        outcome o = attempt(c.op);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.report, "system error: bufup: bufp underflow");
        EXPECT_EQ(held(), before);
        EXPECT_EQ(lastline, 5);
        EXPECT_EQ(bufchanged(), 0);
    }
}

TEST_F(block, pick_buffer_starts_empty) {
    load(atoe);
    // Size, lines and the picked flag are all set first, so that the empty values below can only
    // come from boot().
    ASSERT_EQ(pickfill(1, 2), 1);
    setpicked(true);
    boot();
    EXPECT_EQ(pickbuffer().size, 0);
    EXPECT_EQ(pickbuffer().lines, 0);
    EXPECT_FALSE(pickbuffer().picked);
}

} // namespace
} // namespace vela::test
