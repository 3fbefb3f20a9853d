// The line buffer: positioning and its clamping, insertion, replacement and removal with the
// positions and changed flag they leave, the byte ceiling and the reserve of forced insertions,
// the line limit, and the reports of a damaged buffer.
#include "support/harness.h"

#include "support/bufarea.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vela::test {
namespace {

// Offset of line n (1-based) in the text, from the expected lines.
int startof(const std::vector<std::string>& lines, int n) {
    int p = bufstate().bufbase;
    for (int i = 1; i < n; ++i) p += len(lines[i - 1]) + 1;
    return p;
}

struct linebuf : fixture {};

TEST_F(linebuf, starts_empty_with_the_full_area) {
    bufview v = bufstate();
    EXPECT_EQ(v.area[0], CR);
    EXPECT_EQ(v.bufbase, 1);
    EXPECT_EQ(v.bufp, v.bufbase);
    EXPECT_EQ(v.buffree, v.bufbase);
    EXPECT_EQ(v.bufceil - v.bufbase, 59819);
    EXPECT_EQ(bufareasize - v.bufceil, 200);
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(bufbeyond(), 1);
    EXPECT_EQ(bufatlast(), 1);
    EXPECT_EQ(bufatfirst(), 1);
    byte dest[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(bufcopyline(dest, 4), 0);
    EXPECT_EQ(dest[0], '?');
    EXPECT_EQ(bufup(), 1);
    EXPECT_EQ(bufdn(), 1);
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(bufstate().bufp, 1);
}

TEST_F(linebuf, predicates_at_each_position) {
    load(abcdef);
    struct {
        int line, beyond, atlast, atfirst;
    } cases[] = {{1, 0, 0, 1}, {3, 0, 0, 0}, {4, 0, 1, 0}, {5, 1, 1, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.line);
        bufseek(c.line);
        EXPECT_EQ(curline, c.line);
        EXPECT_EQ(bufbeyond(), c.beyond);
        EXPECT_EQ(bufatlast(), c.atlast);
        EXPECT_EQ(bufatfirst(), c.atfirst);
    }
}

TEST_F(linebuf, seek_clamps_and_walks_from_the_current_line) {
    load(abcdef);
    struct {
        int from, to, line;
    } cases[] = {
        {3, 0, 1}, {3, -5, 1},    {1, -32768, 1}, {1, 4, 4}, {4, 2, 2}, {2, 5, 5},
        {1, 6, 5}, {3, 32000, 5}, {5, 32767, 5},  {5, 1, 1}, {4, 3, 3}, {3, 3, 3},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        ASSERT_EQ(bufseek(c.from), 1);
        EXPECT_EQ(bufseek(c.to), 1);
        EXPECT_EQ(curline, c.line);
        EXPECT_EQ(bufstate().bufp, startof(abcdef, c.line));
    }
    bufseek(4);
    EXPECT_EQ(bufdn(), 1);
    EXPECT_EQ(bufstate().bufp, bufstate().buffree);
    EXPECT_EQ(bufdn(), 1);
    EXPECT_EQ(curline, 5);
    bufseek(1);
    EXPECT_EQ(bufup(), 1);
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(bufstate().bufp, bufstate().bufbase);
    EXPECT_EQ(bufchanged(), 0);
}

TEST_F(linebuf, seek_to_32000_reaches_the_end_of_the_largest_buffer) {
    for (int i = 0; i < bufmaxlines; ++i) {
        bufseek(32000);
        ASSERT_EQ(bufinsert(of(""), 0), 1);
    }
    bufseek(1);
    EXPECT_EQ(bufseek(32000), 1);
    EXPECT_EQ(curline, 32000);
    EXPECT_EQ(bufbeyond(), 1);
    EXPECT_EQ(bufstate().bufp, bufstate().buffree);
}

TEST_F(linebuf, insert_puts_the_line_before_the_current_one) {
    struct {
        int at;
        std::string line;
        int wasdirty;
        std::vector<std::string> after;
        int dirty;
    } cases[] = {
        // An empty line appended at the end position leaves the flag as it was.
        {5, "", 0, {"ab", "c", "", "def", ""}, 0},
        {5, "", 1, {"ab", "c", "", "def", ""}, 1},
        {5, "x", 0, {"ab", "c", "", "def", "x"}, 1},
        {4, "", 0, {"ab", "c", "", "", "def"}, 1},
        {1, "", 0, {"", "ab", "c", "", "def"}, 1},
        {2, "xyz", 0, {"ab", "xyz", "c", "", "def"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at << " '" << c.line << "'");
        boot();
        load(abcdef);
        if (c.wasdirty) bufreplace(of("ab"), 2);
        bufseek(c.at);
        int p = bufstate().bufp;
        EXPECT_EQ(bufinsert(of(c.line), len(c.line)), 1);
        EXPECT_EQ(held(), joined(c.after));
        EXPECT_EQ(lastline, 5);
        EXPECT_EQ(curline, c.at);
        EXPECT_EQ(bufstate().bufp, p);
        EXPECT_EQ(bufchanged(), c.dirty);
        byte dest[80];
        EXPECT_EQ(bufcopyline(dest, 80), len(c.line));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), c.line.size()), c.line);
    }
}

TEST_F(linebuf, empty_line_in_an_empty_buffer_leaves_the_flag) {
    EXPECT_EQ(bufinsert(of(""), 0), 1);
    EXPECT_EQ(lastline, 1);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(held(), "\r");
}

TEST_F(linebuf, replace_moves_the_tail_by_the_difference) {
    struct {
        int at;
        std::string line;
        std::vector<std::string> after;
        int dirty;
    } cases[] = {
        {1, "abcd", {"abcd", "c", "", "def"}, 1}, {1, "a", {"a", "c", "", "def"}, 1},
        {2, "z", {"ab", "z", "", "def"}, 1},      {3, "", {"ab", "c", "", "def"}, 1},
        {4, "", {"ab", "c", "", ""}, 1},          {4, "defgh", {"ab", "c", "", "defgh"}, 1},
        {5, "", {"ab", "c", "", "def", ""}, 0},   {5, "new", {"ab", "c", "", "def", "new"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at << " '" << c.line << "'");
        boot();
        load(abcdef);
        bufseek(c.at);
        int p = bufstate().bufp;
        EXPECT_EQ(bufreplace(of(c.line), len(c.line)), 1);
        EXPECT_EQ(held(), joined(c.after));
        EXPECT_EQ(lastline, static_cast<int>(c.after.size()));
        EXPECT_EQ(curline, c.at);
        EXPECT_EQ(bufstate().bufp, p);
        EXPECT_EQ(bufchanged(), c.dirty);
    }
}

TEST_F(linebuf, remove_closes_the_text_over_the_lines) {
    struct {
        int at, n;
        std::vector<std::string> after;
    } cases[] = {
        {3, 5, {"A", "B"}},
        {3, 0, {"A", "B", "C", "D", "E"}},
        {1, 1, {"B", "C", "D", "E"}},
        {2, 2, {"A", "D", "E"}},
        {5, 1, {"A", "B", "C", "D"}},
        {6, 3, {"A", "B", "C", "D", "E"}},
        {1, -2, {"A", "B", "C", "D", "E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " from " << c.at);
        boot();
        load(atoe);
        bufseek(c.at);
        int p = bufstate().bufp;
        EXPECT_EQ(bufremove(c.n), 1);
        EXPECT_EQ(held(), joined(c.after));
        EXPECT_EQ(lastline, static_cast<int>(c.after.size()));
        EXPECT_EQ(curline, c.at);
        EXPECT_EQ(bufstate().bufp, p);
        EXPECT_EQ(bufchanged(), 1);
    }
    boot();
    load(atoe);
    bufseek(4);
    EXPECT_EQ(bufdelete(), 1);
    EXPECT_EQ(held(), joined({"A", "B", "C", "E"}));
    EXPECT_EQ(curline, 4);
}

TEST_F(linebuf, copyline_gives_the_full_length) {
    struct {
        int linelen, max, result, copied;
    } cases[] = {{120, 80, 120, 80}, {80, 80, 80, 80}, {81, 80, 81, 80},
                 {5, 80, 5, 5},      {0, 80, 0, 0},    {5, 0, 5, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.linelen << " max " << c.max);
        boot();
        std::string line;
        for (int i = 0; i < c.linelen; ++i) line += static_cast<char>('a' + i % 26);
        load({line, "next"});
        byte dest[130];
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(bufcopyline(dest, c.max), c.result);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), c.copied), line.substr(0, c.copied));
        EXPECT_EQ(dest[c.copied], '#') << "nothing after the copied bytes";
    }
}

TEST_F(linebuf, growth_stays_strictly_below_the_ceiling) {
    struct {
        int spare, grow, ok;
    } cases[] = {{59819, 59819, 0}, {59819, 59818, 1}, {1, 1, 0},  {10, 10, 0},
                 {10, 9, 1},        {10, 11, 0},       {10, -1, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << "spare " << c.spare << " grow " << c.grow);
        boot();
        fillto(c.spare);
        std::string before = held();
        int freebefore = bufstate().buffree;
        bufseek(3);
        int line = curline;
        outcome o = attempt([&] { return bufgrow(c.grow); });
        EXPECT_EQ(o.result, c.ok ? 1 : -1);
        EXPECT_EQ(o.report, c.ok ? "" : "error: main buffer is full");
        EXPECT_EQ(bufstate().buffree, freebefore + (c.ok ? c.grow : 0));
        if (!c.ok) {
            EXPECT_EQ(held(), before);
        }
        EXPECT_EQ(curline, line);
    }
}

// The one room rule that every change asks: the bytes a change adds (or takes, when fewer than
// 0) must leave buffree below bufceil, and the lines it adds must leave lastline at most
// bufmaxlines. bufhasroom answers quietly, bufneedroom says why it refuses.
TEST_F(linebuf, the_room_rule_counts_bytes_both_ways_and_lines) {
    struct {
        const char* what;
        int spare; // bytes below bufceil; fewer than 1: that far into the reserve
        int lines; // lines of the text, when spare is not used
        int bytes, more, ok;
    } cases[] = {
        {"a growth that leaves a byte", 10, 0, 9, 0, 1},
        {"one that reaches the ceiling", 10, 0, 10, 0, 0},
        {"nothing added below the ceiling", 1, 0, 0, 0, 1},
        {"a shrink in the reserve that stays in it", -50, 0, -50, 0, 0},
        {"a shrink out of the reserve", -50, 0, -51, 0, 1},
        {"the last line there is room for", 0, bufmaxlines - 1, 1, 1, 1},
        {"a line past the most lines", 0, bufmaxlines - 1, 1, 2, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        if (c.lines > 0) {
            load(std::vector<std::string>(static_cast<std::size_t>(c.lines), ""));
        } else if (c.spare > 0) {
            fillto(c.spare);
        } else {
            fillto(1); // then a forced line takes the area past the ceiling
            bufseek(bufendline);
            std::string line(static_cast<std::size_t>(-c.spare), 'r');
            ASSERT_EQ(attempt([&] {
                          return bufinsertforced(reinterpret_cast<const byte*>(line.data()),
                                                 static_cast<int>(line.size()));
                      }).result,
                      -1);
            ASSERT_EQ(bufstate().buffree - bufstate().bufceil, -c.spare);
        }
        std::string before = held();
        EXPECT_EQ(bufhasroom(c.bytes, c.more), c.ok);
        outcome o = attempt([&] { return bufneedroom(c.bytes, c.more); });
        EXPECT_EQ(o.result, c.ok ? 1 : -1);
        EXPECT_EQ(o.report, c.ok ? "" : "error: main buffer is full");
        EXPECT_EQ(held(), before) << "the rule changes nothing";
    }
}

TEST_F(linebuf, growing_insert_and_replace_are_refused_at_the_ceiling) {
    struct {
        const char* what;
        int at, spare, linelen, ok, dirty;
    } cases[] = {
        {"insert", 2, 3, 2, 0, 0},
        {"insert", 2, 4, 2, 1, 1},
        {"insert", 2, 1, 0, 0, 0},
        {"insert", 2, 2, 0, 1, 1},
        // line 2 holds one byte: growing it by 3 needs 3 bytes below the ceiling
        {"replace", 2, 3, 4, 0, 0},
        {"replace", 2, 4, 4, 1, 1},
        {"replace", 2, 1, 1, 1, 1},
        {"replace", 2, 1, 0, 1, 1},
        // at the end position a replacement is an insertion, never a forced one
        {"replace", 32000, 1, 0, 0, 0},
        {"replace", 32000, 2, 0, 1, 0},
        {"replace", 32000, 2, 1, 0, 0},
        {"replace", 32000, 3, 1, 1, 1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.what << " at " << c.at << " spare " << c.spare << " len " << c.linelen);
        boot();
        load({"a", "b"});
        fillto(c.spare);
        std::string before = held();
        int lines = lastline;
        bufseek(c.at);
        std::string line(static_cast<std::size_t>(c.linelen), 'n');
        outcome o = attempt([&] {
            return std::strcmp(c.what, "insert") == 0 ? bufinsert(of(line), len(line))
                                                      : bufreplace(of(line), len(line));
        });
        EXPECT_EQ(o.result, c.ok ? 1 : -1);
        EXPECT_EQ(o.report, c.ok ? "" : "error: main buffer is full");
        EXPECT_EQ(bufchanged(), c.dirty);
        EXPECT_LT(bufstate().buffree, bufstate().bufceil);
        if (!c.ok) {
            EXPECT_EQ(held(), before);
            EXPECT_EQ(lastline, lines);
        }
    }
}

TEST_F(linebuf, the_text_holds_at_most_59818_bytes) {
    fillto(1);
    EXPECT_EQ(bufstate().buffree - bufstate().bufbase, 59818);
    bufseek(32000);
    outcome o = attempt([] { return bufinsert(of(""), 0); });
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.report, "error: main buffer is full");
}

TEST_F(linebuf, forced_lines_spill_into_the_reserve_up_to_its_end) {
    fillto(1);
    scrgoto(0, 24); // as in command mode, where the file commands read

    startrecording();
    std::string longest(80, 'L');
    bufseek(32000);
    int lines = lastline;
    // Two forced lines of the greatest length fit the reserve.
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        outcome o = attempt([&] { return bufinsertforced(of(longest), 80); });
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.report, "");
        EXPECT_EQ(text(23), "Caution: main buffer is full");
        EXPECT_EQ(lastline, lines + i);
        EXPECT_EQ(bufstate().buffree, bufstate().bufceil - 1 + 81 * i);
        byte dest[80];
        EXPECT_EQ(bufcopyline(dest, 80), 80);
        EXPECT_EQ(std::memcmp(dest, longest.data(), 80), 0);
        EXPECT_EQ(recorderstate().recording, 0);
        bufdn();
    }
    EXPECT_EQ(bufchanged(), 1);
    // Now a normal line and the check of the file commands are refused.
    EXPECT_EQ(attempt([] { return bufinsert(of("x"), 1); }).report, "error: main buffer is full");
    EXPECT_EQ(attempt([] { return bufcanforce(); }).report, "error: main buffer is full");
    // A third line of 80 does not fit the reserve and changes nothing.
    std::string before = held();
    outcome o = attempt([&] { return bufinsertforced(of(longest), 80); });
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.report, "error: main buffer is full");
    EXPECT_EQ(held(), before);
    EXPECT_EQ(lastline, lines + 2);
    // A shorter one fills the reserve to its last byte; after that not even an empty line fits.
    int left = bufareasize - bufstate().buffree;
    std::string last(static_cast<std::size_t>(left - 1), 'z');
    EXPECT_EQ(bufinsertforced(of(last), len(last)), -1);
    EXPECT_EQ(bufstate().buffree, bufareasize);
    EXPECT_EQ(lastline, lines + 3);
    bufdn();
    o = attempt([] { return bufinsertforced(of(""), 0); });
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.report, "error: main buffer is full");
    EXPECT_EQ(bufstate().buffree, bufareasize);
    // Removing lines makes room for normal growth again.
    bufseek(1);
    ASSERT_EQ(bufremove(8), 1);
    EXPECT_LT(bufstate().buffree, bufstate().bufceil);
    EXPECT_EQ(bufinsert(of("x"), 1), 1);
    EXPECT_EQ(bufstate().area[0], CR);
}

// The file commands ask before they take a line: a line of 80 bytes and its CR must still fit
// in the reserve.
TEST_F(linebuf, canforce_while_81_bytes_of_the_reserve_are_left) {
    fillto(1);
    bufseek(32000);
    int left = bufareasize - bufstate().buffree; // 201: the last byte below bufceil and the reserve
    ASSERT_EQ(bufinsertforced(of(std::string(static_cast<std::size_t>(left - 82), 'r')), left - 82),
              -1);
    ASSERT_EQ(bufareasize - bufstate().buffree, 81);
    EXPECT_EQ(attempt(bufcanforce).result, 1);
    bufdn();
    ASSERT_EQ(bufinsertforced(of(""), 0), -1);
    outcome o = attempt(bufcanforce);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.report, "error: main buffer is full");
}

TEST_F(linebuf, forced_line_that_fits_is_a_plain_insertion) {
    load(abcdef);
    bufseek(2);
    outcome o = attempt([] { return bufinsertforced(of("mid"), 3); });
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.report, "");
    EXPECT_EQ(text(23), "");
    EXPECT_EQ(held(), joined({"ab", "mid", "c", "", "def"}));
    EXPECT_EQ(curline, 2);
    EXPECT_EQ(bufchanged(), 1);
    EXPECT_EQ(bufcanforce(), 1);
}

TEST_F(linebuf, forced_empty_line_at_the_end_leaves_the_flag) {
    fillto(1);
    bufseek(32000);
    EXPECT_EQ(bufinsertforced(of(""), 0), -1);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(bufstate().buffree, bufstate().bufceil);
    bufseek(1);
    EXPECT_EQ(bufinsertforced(of(""), 0), -1);
    EXPECT_EQ(bufchanged(), 1);
}

TEST_F(linebuf, at_most_31999_lines) {
    for (int i = 0; i < bufmaxlines - 1; ++i) {
        bufseek(32000);
        ASSERT_EQ(bufinsert(of(""), 0), 1);
    }
    bufseek(32000);
    ASSERT_EQ(bufinsert(of("z"), 1), 1);
    ASSERT_EQ(lastline, bufmaxlines);
    std::string before = held();
    struct {
        const char* what;
        std::function<int()> op;
        int at;
    } cases[] = {
        {"insert at the end", [] { return bufinsert(of(""), 0); }, 32000},
        {"insert at line 1", [] { return bufinsert(of("x"), 1); }, 1},
        {"forced", [] { return bufinsertforced(of("x"), 1); }, 1},
        {"forced at the end", [] { return bufinsertforced(of(""), 0); }, 32000},
        {"replace at the end", [] { return bufreplace(of("x"), 1); }, 32000},
        {"check before a forced line", [] { return bufcanforce(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bufseek(c.at);
        outcome o = attempt(c.op);
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.report, "error: main buffer is full");
        EXPECT_EQ(lastline, bufmaxlines);
        EXPECT_EQ(held(), before);
    }
    // Replacing a line inside the text is still allowed.
    bufseek(bufmaxlines);
    EXPECT_EQ(bufreplace(of("last"), 4), 1);
    bufseek(1);
    ASSERT_EQ(bufremove(1), 1);
    bufseek(32000);
    EXPECT_EQ(bufinsertforced(of(""), 0), 1);
    EXPECT_EQ(lastline, bufmaxlines);
}

// Damage to the text is found by the walk that meets it; the position stays where it was before
// the failing step, nothing changes, and recording stops.
TEST_F(linebuf, damaged_buffer_is_a_system_error) {
    struct {
        const char* what;
        int at;
        int damage; // 0: the CR before line `at`; -1: the sentinel; 1: the last line's CR
        std::function<int()> op;
        const char* report;
        int after; // the current line after the failure
    } cases[] = {
        {"bufup", 3, 0, bufup, "system error: bufup:  missing CR", 3},
        {"bufup", 2, -1, bufup, "system error: bufup: bufp underflow", 2},
        {"bufdn", 5, 1, bufdn, "system error: bufdn: bufp overflow", 5},
        {"bufseek up", 5, -1, [] { return bufseek(1); }, "system error: bufup: bufp underflow", 2},
        {"bufseek down", 2, 1, [] { return bufseek(32000); }, "system error: bufdn: bufp overflow",
         5},
        {"bufremove", 4, 1, [] { return bufremove(3); }, "system error: bufdn: bufp overflow", 4},
        {"bufreplace", 5, 1, [] { return bufreplace(of("x"), 1); },
         "system error: bufdn: bufp overflow", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        load(atoe);
        bufview v = bufstate();
        if (c.damage == 0) {
            bufseek(3);
            v.area[bufstate().bufp - 1] = 'x';
        } else if (c.damage < 0) {
            v.area[0] = 'x';
        } else {
            v.area[v.buffree - 1] = 'x';
        }
        std::string before = held();
        bufseek(c.at);
        startrecording();
        outcome o = attempt(c.op);
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.report, c.report);
        EXPECT_EQ(curline, c.after);
        EXPECT_EQ(bufstate().bufp, startof(atoe, c.after));
        EXPECT_EQ(lastline, 5);
        EXPECT_EQ(held(), before);
        EXPECT_EQ(bufchanged(), 0);
        EXPECT_EQ(recorderstate().recording, 0);
    }
}

// A run of lines put in the free space joins the text at the end position as that many lines
// appended one by one would: the changed flag from the lines that are not empty, the end
// position current, and the caution once the run reaches the ceiling.
TEST_F(linebuf, a_run_appended_at_the_end_is_as_its_lines_appended) {
    struct runcase {
        const char* what;
        std::vector<std::string> before, run;
        int changed;
    };
    const runcase cases[] = {
        {"into an empty text", {}, {"x", "", "yz"}, 1},
        {"after lines", abcdef, {"new", "run"}, 1},
        {"empty lines only", abcdef, {"", "", ""}, 0},
        {"nothing", abcdef, {}, 0},
    };
    for (const runcase& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        load(c.before);
        bufseek(32000);
        buftail t = bufspace();
        EXPECT_EQ(t.at, bufstate().area + bufstate().buffree);
        EXPECT_EQ(t.below, bufstate().bufceil - bufstate().buffree);
        EXPECT_EQ(t.room, bufareasize - bufstate().buffree);
        EXPECT_EQ(t.lines, bufmaxlines - lastline);
        std::string bytes = joined(c.run);
        std::memcpy(t.at, bytes.data(), bytes.size());
        EXPECT_EQ(bufappend(len(bytes), static_cast<int>(c.run.size())), 1);
        std::vector<std::string> all = c.before;
        all.insert(all.end(), c.run.begin(), c.run.end());
        EXPECT_EQ(held(), joined(all));
        EXPECT_EQ(lastline, static_cast<int>(all.size()));
        EXPECT_EQ(bufbeyond(), 1);
        EXPECT_EQ(bufstate().bufp, bufstate().buffree);
        EXPECT_EQ(bufchanged(), c.changed);
        bufseek(1);
        EXPECT_EQ(curline, 1) << "the walk back finds every line";
    }

    // The run that reaches the ceiling is in, with the caution of a forced line.
    boot();
    fillto(30);
    scrgoto(0, 24);
    bufseek(32000);
    startrecording();
    buftail t = bufspace();
    ASSERT_EQ(t.below, 30);
    std::string bytes = joined({std::string(20, 'a'), std::string(15, 'b')});
    std::memcpy(t.at, bytes.data(), bytes.size());
    outcome o = attempt([&] { return bufappend(len(bytes), 2); });
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.report, "");
    EXPECT_EQ(text(23), "Caution: main buffer is full");
    EXPECT_EQ(recorderstate().recording, 0);
    EXPECT_EQ(bufstate().buffree, bufstate().bufceil + 7);

    // Anywhere but at the end position the run would break the text: refused.
    boot();
    load(atoe);
    bufseek(5);
    std::string before = held();
    o = attempt([] { return bufappend(2, 1); });
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.report, "system error: bufappend: not at the end");
    EXPECT_EQ(held(), before);
}

// A run measured from the current line: the lines as they lie, the position after them, and
// its removal as bufremove of as many lines.
TEST_F(linebuf, a_run_is_measured_and_removed_in_one_piece) {
    struct spancase {
        int at, n;
        int lines;
    };
    const spancase cases[] = {{1, 2, 2}, {1, 5, 5}, {1, 32000, 5}, {3, 2, 2},
                              {4, 9, 2}, {6, 1, 0}, {2, 0, 0},     {1, -3, 0}};
    for (const spancase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " from " << c.at);
        boot();
        load(atoe);
        bufseek(c.at);
        bufpos here = bufwhere();
        bufrun run;
        ASSERT_EQ(bufspan(c.n, &run), 1);
        EXPECT_EQ(run.lines, c.lines);
        std::vector<std::string> within(atoe.begin() + (c.at - 1),
                                        atoe.begin() + (c.at - 1 + c.lines));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.text),
                              static_cast<std::size_t>(run.bytes)),
                  joined(within));
        EXPECT_EQ(run.after.line, c.at + c.lines);
        EXPECT_EQ(run.after.p, startof(atoe, c.at + c.lines));
        EXPECT_EQ(curline, here.line) << "nothing moves";

        std::vector<std::string> after = atoe;
        after.erase(after.begin() + (c.at - 1), after.begin() + (c.at - 1 + c.lines));
        ASSERT_EQ(bufremoverun(run), 1);
        EXPECT_EQ(held(), joined(after));
        EXPECT_EQ(lastline, static_cast<int>(after.size()));
        EXPECT_EQ(curline, c.at);
        EXPECT_EQ(bufchanged(), 1);
    }

    // A run measured before the text changed is not the run at the current line any more.
    boot();
    load(atoe);
    bufrun run;
    ASSERT_EQ(bufspan(2, &run), 1);
    bufseek(2);
    EXPECT_EQ(attempt([&] { return bufremoverun(run); }).report,
              "system error: bufremoverun: run moved");
    EXPECT_EQ(held(), joined(atoe));

    // The last line without its CR: the walk to the end finds the damage, as bufdn does.
    for (int n : {2, 32000}) {
        SCOPED_TRACE(n);
        boot();
        load(atoe);
        bufview v = bufstate();
        v.area[v.buffree - 1] = 'x';
        bufseek(4);
        outcome o = attempt([&] { return bufspan(n, &run); });
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.report, "system error: bufdn: bufp overflow");
        EXPECT_EQ(curline, 4);
    }
}

// A line longer than 80 bytes (a UTF-8 one) is taken only while the reserve holds it whole.
TEST_F(linebuf, canforcelen_asks_for_room_for_the_line_itself) {
    fillto(1);
    bufseek(32000);
    int left = bufareasize - bufstate().buffree;
    EXPECT_EQ(attempt([&] { return bufcanforcelen(left); }).result, 1);
    outcome o = attempt([&] { return bufcanforcelen(left + 1); });
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.report, "error: main buffer is full");
}

TEST_F(linebuf, sysmove_is_overlap_safe) {
    struct {
        int count, dest, src;
        const char* after;
    } cases[] = {
        {4, 2, 0, "ababcdghij"}, {4, 0, 2, "cdefefghij"}, {10, 0, 0, "abcdefghij"},
        {0, 0, 5, "abcdefghij"}, {3, 7, 0, "abcdefgabc"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " from " << c.src << " to " << c.dest);
        byte area[10];
        std::memcpy(area, "abcdefghij", 10);
        sysmove(c.count, area + c.dest, area + c.src);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 10), c.after);
    }
}

TEST_F(linebuf, init_discards_the_text_and_the_flag) {
    load(abcdef);
    bufseek(3);
    bufreplace(of("x"), 1);
    bufinit();
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(bufstate().buffree, bufstate().bufbase);
    EXPECT_EQ(bufstate().bufp, bufstate().bufbase);
}

} // namespace
} // namespace vela::test
