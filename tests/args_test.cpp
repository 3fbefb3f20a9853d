// Command arguments: the <n>, <f t> and <f t n> forms after the command word, blanks as the only
// separator, "bad argument" for a word that is not a number, silence for a missing one, and the
// marked block as the fallback of the range forms.
#include "support/harness.h"

#include "common/args.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"

#include <string>

namespace vela::test {
namespace {

struct args : fixture {
    void SetUp() override {
        fixture::SetUp();
        scrgoto(0, 24); // where command-mode output starts
    }
};

constexpr std::int16_t unset = 999;

// Whether "bad argument" was written on the bottom row (which then scrolled up one row).
bool complained() {
    bool said = text(23) == "bad argument";
    EXPECT_EQ(text(24), "");
    if (!said) {
        EXPECT_EQ(text(23), "") << "nothing else is written";
    }
    return said;
}

// The places are given the marker `unset` before the call.
struct argcase {
    const char* line;
    int result;
    bool bad; // "bad argument" shown
    std::int16_t f = unset, t = unset, n = unset;
};

TEST_F(args, one_number) {
    const argcase cases[] = {
        {"count 5", 1, false, 5},       {"count 12x", 1, false, 12},
        {"count  7  9", 1, false, 7},   {"count 0", 1, false, 0},
        {"count 65535", 1, false, -1},  {"count 40000", 1, false, -25536},
        {"count", -1, false, unset},    {"count   ", -1, false, unset},
        {"count\t5", -1, false, unset}, // the tab belongs to the command word
        {"count x", -1, true, unset},   {"count -5", -1, true, unset},
        {"count \t5", -1, true, unset},
    };
    for (const argcase& c : cases) {
        boot();
        scrgoto(0, 24);
        std::int16_t n = unset;
        EXPECT_EQ(argn(bytes(c.line), &n), c.result) << c.line;
        EXPECT_EQ(n, c.f) << c.line;
        EXPECT_EQ(complained(), c.bad) << c.line;
    }
}

TEST_F(args, range) {
    const argcase cases[] = {
        {"list 3 7", 1, false, 3, 7},
        {"list 7 3", 1, false, 7, 3}, // f after t is the command's business
        {"list 3  7", 1, false, 3, 7},
        {"list   3 7", 1, false, 3, 7},
        {"list 12x 7", 1, false, 12, 7},
        {"list 3 7 junk", 1, false, 3, 7},
        {"list 3\t7 9", 1, false, 3, 9}, // "3\t7" is one word
        {"list\t1 3 7", 1, false, 3, 7}, // and so is "list\t1"
        {"list", -1, false, unset, unset},
        {"list 3", -1, false, 3, unset},
        {"list 3   ", -1, false, 3, unset},
        {"list 3\t7", -1, false, 3, unset},
        {"list x 7", -1, true, unset, unset},
        {"list 3 x", -1, true, 3, unset},
        {"list 3 \t7", -1, true, 3, unset},
        {"list -3 7", -1, true, unset, unset},
    };
    for (const argcase& c : cases) {
        boot();
        scrgoto(0, 24);
        std::int16_t f = unset, t = unset;
        EXPECT_EQ(argft(bytes(c.line), &f, &t), c.result) << c.line;
        EXPECT_EQ(f, c.f) << c.line;
        EXPECT_EQ(t, c.t) << c.line;
        EXPECT_EQ(complained(), c.bad) << c.line;
    }
}

TEST_F(args, range_and_count) {
    const argcase cases[] = {
        {"copy 1 5 10", 1, false, 1, 5, 10},
        {"copy  1  5  10x junk", 1, false, 1, 5, 10},
        {"copy 10 200 3000", 1, false, 10, 200, 3000},
        {"copy", -1, false, unset, unset, unset},
        {"copy 1", -1, false, 1, unset, unset},
        {"copy 1 5", -1, false, 1, 5, unset},
        {"copy 1 5 ", -1, false, 1, 5, unset},
        {"copy a 5 10", -1, true, unset, unset, unset},
        {"copy 1 a 10", -1, true, 1, unset, unset},
        {"copy 1 5 a", -1, true, 1, 5, unset},
    };
    for (const argcase& c : cases) {
        boot();
        scrgoto(0, 24);
        std::int16_t f = unset, t = unset, n = unset;
        EXPECT_EQ(argftn(bytes(c.line), &f, &t, &n), c.result) << c.line;
        EXPECT_EQ(f, c.f) << c.line;
        EXPECT_EQ(t, c.t) << c.line;
        EXPECT_EQ(n, c.n) << c.line;
        EXPECT_EQ(complained(), c.bad) << c.line;
    }
}

TEST_F(args, words_and_blanks) {
    const byte* line = bytes("ab\tc  d");
    EXPECT_EQ(skipword(line), line + 4);
    EXPECT_EQ(skipblanks(line + 4), line + 6);
    EXPECT_EQ(skipblanks(line), line);
    const byte* tabbed = bytes(" \tx");
    EXPECT_EQ(skipblanks(tabbed), tabbed + 1); // a tab is not skipped
    const byte* end = bytes("word");
    EXPECT_EQ(skipword(end), end + 4);
    EXPECT_EQ(skipblanks(end + 4), end + 4);
}

TEST_F(args, marked_block) {
    const struct {
        int top, end;
        int result;
        std::int16_t f, t;
    } cases[] = {
        {5, 9, 1, 5, 9},
        {5, 5, 1, 5, 5},
        {-1, 9, -1, unset, unset},
        {5, -1, -1, unset, unset},
        {-1, -1, -1, unset, unset},
        {9, 5, -1, unset, unset},
    };
    for (const auto& c : cases) {
        std::int16_t f = unset, t = unset;
        EXPECT_EQ(markft(c.top, c.end, &f, &t), c.result) << c.top << ' ' << c.end;
        EXPECT_EQ(f, c.f);
        EXPECT_EQ(t, c.t);
    }
}

TEST_F(args, marked_block_for_copy_and_move) {
    const struct {
        int top, end, current;
        int result;
        std::int16_t f, t, n;
    } cases[] = {
        {5, 9, 20, 4, 5, 20, 4}, // the end line is not counted
        {5, 5, 3, 0, 5, 3, 0},   // a block of one line gives no count
        {1, 100, 1, 99, 1, 1, 99},
        {-1, 9, 20, -1, unset, unset, unset},
        {5, -1, 20, -1, unset, unset, unset},
        {9, 5, 20, -1, unset, unset, unset},
    };
    for (const auto& c : cases) {
        std::int16_t f = unset, t = unset, n = unset;
        EXPECT_EQ(markftn(c.top, c.end, c.current, &f, &t, &n), c.result) << c.top << ' ' << c.end;
        EXPECT_EQ(f, c.f);
        EXPECT_EQ(t, c.t);
        EXPECT_EQ(n, c.n);
    }
}

// The range of every <f t> command: the numbers if both are there, else the marked block; a bad
// number is reported and then treated as a missing one.
TEST_F(args, the_marked_block_when_the_numbers_do_not_come) {
    const struct {
        const char* line;
        int top, end;
        int result;
        bool bad;
        std::int16_t f, t;
    } cases[] = {
        {"delete 2 4", 5, 9, 1, false, 2, 4},       {"delete 2", 5, 9, 1, false, 5, 9},
        {"delete", 5, 9, 1, false, 5, 9},           {"delete x", 5, 9, 1, true, 5, 9},
        {"delete 2 y", 5, 9, 1, true, 5, 9},        {"delete 2", -1, -1, -1, false, 2, unset},
        {"delete x", 9, 5, -1, true, unset, unset},
    };
    for (const auto& c : cases) {
        boot();
        scrgoto(0, 24);
        std::int16_t f = unset, t = unset;
        EXPECT_EQ(argrange(bytes(c.line), c.top, c.end, &f, &t), c.result) << c.line;
        EXPECT_EQ(f, c.f) << c.line;
        EXPECT_EQ(t, c.t) << c.line;
        EXPECT_EQ(complained(), c.bad) << c.line;
    }
}

TEST_F(args, no_range_stops_recording_and_replay) {
    press({key::record, 'a'});
    getkey();
    getkey();
    std::int16_t f = unset, t = unset;
    EXPECT_EQ(argrange(bytes("delete"), 5, 9, &f, &t), 1);
    EXPECT_EQ(recorderstate().recording, 1) << "a range found goes on";
    EXPECT_EQ(argrange(bytes("delete"), -1, 9, &f, &t), -1);
    EXPECT_EQ(recorderstate().recording, 0);
    EXPECT_EQ(message(), "record") << "and nothing is shown";
    EXPECT_EQ(text(23), "");
}

} // namespace
} // namespace vela::test
