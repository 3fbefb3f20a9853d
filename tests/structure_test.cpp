// The keys that change the line structure: open a line below, insert one above, split, join and
// delete, each in the middle of the screen, on the edge rows and at the end position, with the
// rows each redraws, and what each leaves when the line buffer is full.
#include "support/harness.h"

#include "support/bufarea.h"
#include "support/screenrule.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "command/cmdloop.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "lineedit/structure.h"
#include "platform/pcgrid.h"
#include "shell/modes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vela::test {
namespace {

struct structure : fixture {};

std::vector<int> rowsfrom(int first) {
    std::vector<int> v;
    for (int r = first; r <= 24; ++r) v.push_back(r);
    return v;
}
std::vector<int> scrolls() {
    gridscroll s[gridscrollmax];
    int n = pctakescrolls(s);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(s[i].lines);
    return v;
}

// Line `line` current on row `row` with the rows around it drawn by the screen rule (showat
// draws line 1 again above line 1, so those rows are blanked), the cursor on index `cur`, and
// the drawing so far forgotten.
void show(int line, int row, int cur = 0) {
    showat(line, row);
    lnsetcur(cur);
    scrgoto(lncolumn(), row);
    pcresetwrites();
    scrolls();
}

void start(const std::vector<std::string>& text, int line, int row, int cur = 0) {
    setlines(text);
    show(line, row, cur);
}

// As leave, but the lines go in before line 1, so that the end position stays right after the
// text; returns how many went in.
int leaveabove(int spare) {
    int line = curline, added = 0;
    std::string f(80, 'f');
    for (;; ++added) {
        bufview v = bufstate();
        int rest = v.bufceil - v.buffree - spare;
        if (rest <= 0) break;
        bufseek(1);
        bufinsert(bytes(f.c_str()), std::min(80, rest - 1));
    }
    bufsaved();
    bufseek(line + added);
    return added;
}

// Makes room in a full buffer without touching the current line.
void makeroom() {
    int line = curline;
    bufseek(32000);
    bufup();
    bufdelete();
    bufseek(line);
}

void typed(const char* text) {
    for (; *text; ++text) lninsert(*text);
}

std::vector<std::string> without(std::vector<std::string> v, int at) {
    v.erase(v.begin() + at - 1);
    return v;
}

// A full line buffer: the operation reports once, takes its key, and leaves the line as before.
struct refusal {
    const char* name;
    int spare;
    void (*op)();
};

TEST_F(structure, without_room_each_operation_stops_on_the_line_it_started_on) {
    const refusal cases[] = {
        {"newline", 1, lnnewline},
        {"insline", 1, lninsline},
        {"split", 1, lnsplit},
        {"join", 3, lnjoin},
    };
    for (const refusal& c : cases) {
        auto setup = [&c] {
            boot();
            start(numbered(30), 10, 10, 3);
            leave(c.spare);
        };
        setup();
        EXPECT_EQ(firstreport(c.op), "error: main buffer is full") << c.name;
        setup();
        std::vector<std::string> before = lines();
        press(key::tocommand);
        c.op();
        EXPECT_EQ(headlesspending(), 0) << c.name << ": one report";
        EXPECT_EQ(lines(), before) << c.name;
        EXPECT_EQ(curline, 10) << c.name;
        EXPECT_EQ(scrrow(), 10) << c.name;
        EXPECT_EQ(lncur, 3) << c.name;
        EXPECT_EQ(scrcol(), 3) << c.name;
        EXPECT_EQ(edit(), "line 10") << c.name;
        EXPECT_EQ(lndirty, 0) << c.name;
        expectrule(c.name);
    }
}

TEST_F(structure, a_changed_line_that_cannot_be_stored_stays_marked) {
    void (*const ops[])() = {lnnewline, lninsline, lnsplit, lnjoin};
    for (void (*op)() : ops) {
        boot();
        start(numbered(30), 10, 10, 7);
        leave(1);
        typed("+");
        press(key::tocommand);
        op();
        EXPECT_EQ(lines()[9], "line 10");
        EXPECT_EQ(edit(), "line 10+");
        EXPECT_EQ(lndirty, 1);
        EXPECT_EQ(curline, 10);
        EXPECT_EQ(scrrow(), 10);
        EXPECT_EQ(scrcol(), 8);
        makeroom();
        EXPECT_EQ(lnstore(), 1);
        EXPECT_EQ(lines()[9], "line 10+");
    }
}

TEST_F(structure, newline_opens_an_empty_line_below_and_leaves_the_line_whole) {
    start(numbered(30), 10, 10, 3);
    lnnewline();
    EXPECT_EQ(lines(), with(numbered(30), 11, ""));
    EXPECT_EQ(curline, 11);
    EXPECT_EQ(cursor(), std::make_pair(11, 0));
    EXPECT_EQ(edit(), "");
    EXPECT_EQ(drawnrows(), rowsfrom(11));
    expectrule("newline");
}

TEST_F(structure, newline_on_row_24_scrolls_one_row) {
    start(numbered(30), 24, 24, 2);
    lnnewline();
    EXPECT_EQ(curline, 25);
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(scrolls(), std::vector<int>{1});
    EXPECT_EQ(drawnrows(), std::vector<int>{24});
    expectrule("newline on row 24");
}

TEST_F(structure, newline_at_the_end_position_adds_the_edit_line_and_an_empty_one) {
    start(numbered(3), 4, 4);
    lnnewline();
    EXPECT_EQ(lines(), (std::vector<std::string>{"line 1", "line 2", "line 3", "", ""}));
    EXPECT_EQ(curline, 5);
    EXPECT_EQ(bufbeyond(), 0);

    boot();
    start(numbered(3), 4, 4);
    typed("new");
    lnnewline();
    EXPECT_EQ(lines(), (std::vector<std::string>{"line 1", "line 2", "line 3", "new", ""}));
    EXPECT_EQ(cursor(), std::make_pair(5, 0));
    expectrule("newline at the end position");
}

TEST_F(structure, newline_whose_empty_line_does_not_fit_goes_back_to_its_line) {
    setlines(numbered(3));
    int k = leaveabove(4); // room for "ab" and its CR, not for the empty line after it
    show(4 + k, 4);
    typed("ab");
    strings reports = answering(lnnewline, {});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lineshown(reports[0]), 4 + k) << "the line the cursor stays on";
    EXPECT_EQ(lines().back(), "ab");
    EXPECT_EQ(curline, 4 + k);
    EXPECT_EQ(lndirty, 0);
    EXPECT_EQ(cursor(), std::make_pair(4, 2));
    expectrule("no room for the empty line");
}

TEST_F(structure, insline_inserts_an_empty_line_above_and_redraws_from_its_row) {
    start(numbered(30), 10, 10, 3);
    lninsline();
    EXPECT_EQ(lines(), with(numbered(30), 10, ""));
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(cursor(), std::make_pair(10, 0));
    EXPECT_EQ(drawnrows(), rowsfrom(10));
    expectrule("insline");
}

TEST_F(structure, insline_on_row_1_scrolls_down_one_row) {
    start(numbered(30), 10, 1, 3);
    lninsline();
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(text(2), "line 10");
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    EXPECT_EQ(scrolls(), std::vector<int>{-1});
    EXPECT_EQ(drawnrows(), std::vector<int>{1});
    expectrule("insline on row 1");
}

TEST_F(structure, insline_at_the_end_position_adds_an_empty_last_line) {
    start(numbered(3), 4, 4);
    lninsline();
    EXPECT_EQ(lines(), (std::vector<std::string>{"line 1", "line 2", "line 3", ""}));
    EXPECT_EQ(curline, 4);
    EXPECT_EQ(cursor(), std::make_pair(4, 0));
    expectrule("insline at the end position");
}

TEST_F(structure, insline_stores_the_changed_line_first) {
    start(numbered(5), 3, 3, 6);
    typed("!");
    lninsline();
    std::vector<std::string> want = numbered(5);
    want[2] = "line 3!";
    EXPECT_EQ(lines(), with(want, 3, ""));
    expectrule("insline after a change");
}

struct splitcase {
    int cur;
    std::string left, right;
};

TEST_F(structure, split_puts_the_text_right_of_the_cursor_on_a_new_line_below) {
    const splitcase cases[] = {{0, "", "line 10"}, {7, "line 10", ""}, {3, "lin", "e 10"}};
    for (const splitcase& c : cases) {
        boot();
        start(numbered(30), 10, 10, c.cur);
        lnsplit();
        std::vector<std::string> want = numbered(30);
        want[9] = c.left;
        want.insert(want.begin() + 10, c.right);
        EXPECT_EQ(lines(), want) << "at " << c.cur;
        EXPECT_EQ(curline, 11);
        EXPECT_EQ(edit(), c.right);
        EXPECT_EQ(lndirty, 0);
        EXPECT_EQ(cursor(), std::make_pair(11, 0));
        EXPECT_EQ(drawnrows(), rowsfrom(10));
        expectrule("split at " + std::to_string(c.cur));
    }
}

TEST_F(structure, split_on_row_24_scrolls_one_row) {
    start(numbered(30), 24, 24, 4);
    lnsplit();
    EXPECT_EQ(text(23), "line");
    EXPECT_EQ(text(24), " 24");
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(scrolls(), std::vector<int>{1});
    EXPECT_EQ(drawnrows(), std::vector<int>{24});
    expectrule("split on row 24");
}

TEST_F(structure, split_at_the_end_position_adds_both_parts) {
    start(numbered(2), 3, 3);
    typed("abc");
    lnleft();
    lnleft();
    lnsplit();
    EXPECT_EQ(lines(), (std::vector<std::string>{"line 1", "line 2", "a", "bc"}));
    EXPECT_EQ(curline, 4);
    expectrule("split at the end position");
}

TEST_F(structure, split_whose_right_part_does_not_fit_puts_the_whole_line_back) {
    start(numbered(30), 10, 10, 2);
    leave(1);
    std::vector<std::string> before = lines();
    press(key::tocommand);
    lnsplit();
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(edit(), "line 10");
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(lncur, 2);
    EXPECT_EQ(cursor(), std::make_pair(10, 2));
    expectrule("no room for the right part");
}

TEST_F(structure, a_split_that_does_not_fit_changes_nothing_and_keeps_the_changed_line) {
    // The left part would fit in the line's place, the right part not after it: nothing is
    // stored, one report, and the whole line stays in the edit line, marked changed.
    start(numbered(30), 10, 10, 7);
    typed("abc");
    lnleft();
    lnleft();
    leave(3); // "line 10a" grows the line by 1, "bc" needs 3 more
    strings reports = answering(lnsplit, {});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].substr(23), "error: main buffer is full");
    EXPECT_EQ(lineshown(reports[0]), 10);
    EXPECT_EQ(lines()[9], "line 10");
    EXPECT_EQ(edit(), "line 10abc");
    EXPECT_EQ(lndirty, 1);
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(cursor(), std::make_pair(10, 8));
    expectrule("no room for the split");
    makeroom();
    EXPECT_EQ(lnstore(), 1);
    EXPECT_EQ(lines()[9], "line 10abc");
    EXPECT_EQ(lines()[10], "line 11");
}

TEST_F(structure, split_at_the_end_position_without_room_keeps_the_typed_line) {
    setlines(numbered(2));
    int k = leaveabove(3); // room for "a", not then for "bc"
    show(3 + k, 3);
    typed("abc");
    lnleft();
    lnleft();
    std::vector<std::string> before = lines();
    press(key::tocommand);
    lnsplit();
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(bufbeyond(), 1);
    EXPECT_EQ(edit(), "abc");
    EXPECT_EQ(lndirty, 1);
    EXPECT_EQ(cursor(), std::make_pair(3, 1));
    expectrule("no room at the end position");
}

TEST_F(structure, join_appends_the_line_to_the_previous_one) {
    const std::vector<std::string> eight = {"x1", "x2", "x3", "x4", "abc", "def", "g", "h"};
    start(eight, 6, 6, 2);
    lnjoin();
    EXPECT_EQ(lines(), (std::vector<std::string>{"x1", "x2", "x3", "x4", "abcdef", "g", "h"}));
    EXPECT_EQ(curline, 5);
    EXPECT_EQ(cursor(), std::make_pair(5, 2));
    EXPECT_EQ(lncur, 2);
    EXPECT_EQ(edit(), "abcdef");
    EXPECT_EQ(lndirty, 0);
    EXPECT_EQ(text(5), "abcdef");
    EXPECT_EQ(text(6), "g");
    EXPECT_EQ(drawnrows(), rowsfrom(5));
    expectrule("join");
}

TEST_F(structure, join_on_row_1_shows_the_whole_joined_line) {
    const std::vector<std::string> eight = {"x1", "x2", "x3", "x4", "abc", "def", "g", "h"};
    start(eight, 6, 1, 2);
    lnjoin();
    EXPECT_EQ(curline, 5);
    EXPECT_EQ(cursor(), std::make_pair(1, 2));
    EXPECT_EQ(text(1), "abcdef");
    EXPECT_EQ(text(2), "g");
    expectrule("join on row 1");
}

TEST_F(structure, join_at_the_end_position_joins_the_typed_text_to_the_last_line) {
    start(numbered(3), 4, 4);
    typed("xy");
    lnjoin();
    EXPECT_EQ(lines(), (std::vector<std::string>{"line 1", "line 2", "line 3xy"}));
    EXPECT_EQ(curline, 3);
    EXPECT_EQ(cursor(), std::make_pair(3, 2));
    expectrule("join at the end position");

    boot();
    start(numbered(3), 4, 4);
    lnjoin(); // nothing typed: the cursor only goes up to the last line
    EXPECT_EQ(lines(), numbered(3));
    EXPECT_EQ(curline, 3);
    EXPECT_EQ(cursor(), std::make_pair(3, 0));
    expectrule("join of the empty end position");
}

TEST_F(structure, join_stores_a_changed_line_first) {
    start({"abc", "def"}, 2, 2, 3);
    typed("!");
    lnjoin();
    EXPECT_EQ(lines(), std::vector<std::string>{"abcdef!"});
    expectrule("join after a change");
}

TEST_F(structure, join_of_more_than_79_bytes_is_refused_without_a_message) {
    struct joincase {
        int first, second;
        bool joined;
    };
    const joincase cases[] = {{50, 30, false}, {50, 29, true}, {80, 1, false}, {0, 79, true}};
    for (const joincase& c : cases) {
        boot();
        std::string a(static_cast<std::size_t>(c.first), 'a');
        std::string b(static_cast<std::size_t>(c.second), 'b');
        start({"top", a, b, "end"}, 3, 3, 1);
        lnjoin(); // a report would wait for a key the script does not hold
        if (c.joined) {
            EXPECT_EQ(lines(), (std::vector<std::string>{"top", a + b, "end"}));
            EXPECT_EQ(curline, 2);
        } else {
            EXPECT_EQ(lines(), (std::vector<std::string>{"top", a, b, "end"}));
            EXPECT_EQ(curline, 3);
            EXPECT_EQ(edit(), b);
            EXPECT_EQ(cursor(), std::make_pair(3, 1));
        }
        EXPECT_EQ(lncur, 1);
        expectrule("join of " + std::to_string(c.first) + " and " + std::to_string(c.second));
    }
}

TEST_F(structure, join_on_line_one_does_nothing) {
    start({"abc", "def"}, 1, 5, 2);
    lnjoin();
    EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(cursor(), std::make_pair(5, 2));
    EXPECT_EQ(drawnrows(), std::vector<int>{});
}

TEST_F(structure, delete_line_removes_the_line_and_redraws_from_its_row) {
    start(numbered(30), 10, 10, 3);
    typed("changes go with the line");
    lndelline();
    EXPECT_EQ(lines(), without(numbered(30), 10));
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(edit(), "line 11");
    EXPECT_EQ(cursor(), std::make_pair(10, 0));
    expectrule("delete");
    pcresetwrites();
    lndelline();
    EXPECT_EQ(drawnrows(), rowsfrom(10));
}

TEST_F(structure, delete_line_on_row_1_scrolls_up) {
    start(numbered(30), 10, 1, 3);
    lndelline();
    EXPECT_EQ(edit(), "line 11");
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    EXPECT_EQ(scrolls(), std::vector<int>{1});
    EXPECT_EQ(drawnrows(), std::vector<int>{24});
    expectrule("delete on row 1");
}

TEST_F(structure, deleting_the_last_line_moves_the_cursor_up_to_the_new_last_line) {
    start(numbered(5), 5, 5, 3);
    lndelline();
    EXPECT_EQ(lines(), numbered(4));
    EXPECT_EQ(curline, 4);
    EXPECT_EQ(cursor(), std::make_pair(4, 0));
    EXPECT_EQ(drawnrows(), std::vector<int>{5});
    expectrule("delete the last line");

    boot();
    start(numbered(5), 5, 1, 3);
    lndelline();
    EXPECT_EQ(curline, 4);
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    EXPECT_EQ(text(1), "line 4");
    expectrule("delete the last line on row 1");
}

TEST_F(structure, deleting_the_only_line_leaves_an_empty_buffer) {
    start({"only"}, 1, 1, 2);
    lndelline();
    EXPECT_EQ(lines(), std::vector<std::string>{});
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(edit(), "");
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    expectrule("delete the only line");
}

TEST_F(structure, delete_at_the_end_position_removes_nothing_and_moves_up) {
    start(numbered(3), 4, 4);
    lndelline();
    EXPECT_EQ(lines(), numbered(3));
    EXPECT_EQ(curline, 3);
    EXPECT_EQ(cursor(), std::make_pair(3, 0));
    EXPECT_EQ(bufchanged(), 1);
    expectrule("delete at the end position");
}

// A text that fills the text area to its last byte, 59,818 bytes with the CRs: 746 lines of 79
// bytes, one of 70, the short line 748 and a last line of 57 bytes. No line can grow and no
// line can be added.
const std::string lastfile = "the last line, as the file had it: 57 bytes, 17 of them..";

strings fulltext() {
    strings v;
    for (int i = 1; i <= 747; ++i) {
        std::string l = "line " + std::to_string(i) + " ";
        v.push_back(l + std::string((i < 747 ? 79 : 70) - l.size(), '.'));
    }
    v.push_back("line 748");
    v.push_back(lastfile);
    return v;
}

// The keys typed on the last line of the full text in insert mode, after 40 Rights: a change to
// the line and a structure key, and what they leave.
struct fullcase {
    const char* name;
    std::vector<int> keys;
    std::size_t reports; // each "main buffer is full" on line 749
    strings tail;        // the lines from 748 on
    std::string edit;
    int dirty;
    int line, row, col;
    bool longer; // the edit line is longer than the stored line: no store can take it
};

TEST_F(structure, a_full_buffer_leaves_the_line_that_a_key_cannot_split_open_or_join) {
    const std::string& f = lastfile;
    ASSERT_EQ(f.size(), 57u);
    const std::string grown = f.substr(0, 40) + "x" + f.substr(40);
    const std::string same = f.substr(0, 40) + "x" + f.substr(41);
    const std::string shorter = f.substr(0, 39) + f.substr(40);
    const std::string f748 = "line 748";
    const int x = 'x', bksp = key::delunder, delback = key::delbefore;
    const fullcase cases[] = {
        // A longer line cannot be stored, so nothing is: the line stays as the file had it.
        {"split", {x, key::split}, 1, {f748, f}, grown, 1, 749, 12, 41, true},
        {"split after Up", {x, key::lineup, key::split}, 2, {f748, f}, grown, 1, 749, 12, 41, true},
        {"newline", {x, key::newline}, 1, {f748, f}, grown, 1, 749, 12, 41, true},
        {"join", {x, key::join}, 1, {f748, f}, grown, 1, 749, 12, 41, true},
        {"insline", {x, key::openline}, 1, {f748, f}, grown, 1, 749, 12, 41, true},
        {"delete", {x, key::delline}, 0, {f748}, f748, 0, 748, 11, 0, false},
        // A line of the same length can be stored; a split stores nothing, and what newline and
        // join would add after the store has no room.
        {"split same", {x, bksp, key::split}, 1, {f748, f}, same, 1, 749, 12, 41, false},
        {"newline same", {x, bksp, key::newline}, 1, {f748, same}, same, 0, 749, 12, 41, false},
        {"join same", {x, bksp, key::join}, 1, {f748, same}, same, 0, 749, 12, 41, false},
        // A shorter line leaves room for a split, not for the join.
        {"split shorter",
         {delback, key::split},
         0,
         {f748, f.substr(0, 39), f.substr(40)},
         f.substr(40),
         0,
         750,
         13,
         0,
         false},
        {"join shorter", {delback, key::join}, 1, {f748, shorter}, shorter, 0, 749, 12, 39, false},
    };
    for (const fullcase& c : cases) {
        boot();
        setlines(fulltext());
        ASSERT_EQ(bufstate().buffree - bufstate().bufbase, 59818);
        showat(749, 12);
        std::vector<int> keys(40, key::charright);
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        keys.push_back(key::tocommand);
        strings reports = answering([] { insertmode(); }, keys);
        EXPECT_EQ(reports.size(), c.reports) << c.name;
        for (const std::string& r : reports) {
            EXPECT_EQ(r.substr(23), "error: main buffer is full") << c.name;
            EXPECT_EQ(lineshown(r), 749) << c.name << ": the cursor's line";
        }
        strings all = lines();
        EXPECT_EQ(strings(all.begin() + 747, all.end()), c.tail) << c.name;
        EXPECT_EQ(edit(), c.edit) << c.name;
        EXPECT_EQ(lndirty, c.dirty) << c.name;
        EXPECT_EQ(curline, c.line) << c.name;
        EXPECT_EQ(cursor(), std::make_pair(c.row, c.col)) << c.name;
        expectrule(c.name);

        // Command mode stores a changed line first; one that is longer it cannot store either,
        // and sends the editor back to edit mode after one report. Else F2 leaves it.
        mode next = mode::stay;
        strings trip = answering([&next] { next = cmdmode(); },
                                 c.longer ? std::vector<int>{} : std::vector<int>{key::toedit});
        EXPECT_EQ(next, mode::edit) << c.name;
        EXPECT_EQ(trip.size(), c.longer ? 1u : 0u) << c.name;
        if (c.dirty && !c.longer) all[static_cast<std::size_t>(curline - 1)] = c.edit;
        EXPECT_EQ(lines(), all) << c.name << ": after command mode";
        // F6 shows the line as the line buffer holds it: for a longer line, the file's.
        answering([] { editmode(); }, {key::undoline, key::tocommand});
        EXPECT_EQ(edit(), all[static_cast<std::size_t>(curline - 1)]) << c.name;
        EXPECT_EQ(lndirty, 0) << c.name;
        EXPECT_EQ(lines(), all) << c.name << ": after F6";
        expectrule(std::string(c.name) + ", F6");
    }
}

} // namespace
} // namespace vela::test
