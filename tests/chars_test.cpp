// Character editing on the edit line: overtyping and inserting on, past the end of and inside
// tabs, the 79-column and 80-byte limits, the deletions, kill, search and undo, and movement by
// character and by screen column with the three relations of cursor and index.
#include "support/harness.h"

#include "support/screenrule.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"

#include <functional>
#include <string>
#include <vector>

namespace vela::test {
namespace {

struct chars : fixture {};

constexpr int therow = 5;

// The line as the edit line on row 5, the cursor moved to screen column col the way colright
// leaves it (lncur the first index at or right of the column).
void at(const std::string& line, int col) {
    setlines({line});
    showat(1, therow);
    scrgoto(col, therow);
    lnseekcol(col);
}

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// What the editor did: the edit line, the cursor index and column, the changed mark and the row.
struct result {
    std::string line;
    int cur;
    int col;
    int dirty;
    std::string row;
};

result now() {
    return {edit(), lncur, scrcol(), lndirty, text(therow)};
}

void expectsame(const result& got, const result& want, const std::string& what) {
    EXPECT_EQ(got.line, want.line) << what;
    EXPECT_EQ(got.cur, want.cur) << what;
    EXPECT_EQ(got.col, want.col) << what;
    EXPECT_EQ(got.dirty, want.dirty) << what;
    EXPECT_EQ(got.row, want.row) << what;
    EXPECT_EQ(cursor(), std::make_pair(therow, want.col)) << what << ": hardware cursor";
}

struct typecase {
    const char* name;
    std::string line;
    int col;
    int ch;
    result want;
};

TEST_F(chars, overtyping) {
    const std::string z70(70, 'z');
    const typecase cases[] = {
        {"a character", "abc", 1, 'x', {"axc", 2, 2, 1, "axc"}},
        {"the same character", "abc", 1, 'b', {"abc", 2, 2, 0, "abc"}},
        {"at the end", "abc", 3, 'x', {"abcx", 4, 4, 1, "abcx"}},
        {"past the end", "ab", 5, 'x', {"ab   x", 6, 6, 1, "ab   x"}},
        {"on a wide tab", "\ty", 0, 'x', {"x\ty", 1, 1, 1, "x       y"}},
        {"on a one-column tab", "1234567\ty", 7, 'x', {"1234567xy", 8, 8, 1, "1234567xy"}},
        {"a character by a tab", "abc", 1, '\t', {"a\tc", 2, 8, 1, "a       c"}},
        {"inside a tab", "a\tb", 4, 'x', {"a   x\tb", 5, 5, 1, "a   x   b"}},
        {"in the last column of a tab", "a\tb", 7, 'x', {"a      xb", 8, 8, 1, "a      xb"}},
        {"inside a tab without room", "a\t" + z70, 4, 'x', {"ax" + z70, 2, 2, 1, "ax" + z70}},
        {"past 79 columns",
         "a" + std::string(77, 'b'),
         0,
         '\t',
         {"a" + std::string(77, 'b'), 0, 0, 0, "a" + std::string(77, 'b')}},
    };
    for (const typecase& c : cases) {
        boot();
        at(c.line, c.col);
        lnover(c.ch);
        expectsame(now(), c.want, c.name);
    }
}

TEST_F(chars, inserting) {
    const std::string z70(70, 'z');
    const std::string a79(79, 'a');
    const typecase cases[] = {
        {"a character", "abc", 1, 'x', {"axbc", 2, 2, 1, "axbc"}},
        {"a tab", "abc", 1, '\t', {"a\tbc", 2, 8, 1, "a       bc"}},
        {"on the first column of a tab", "a\tb", 1, 'x', {"ax\tb", 2, 2, 1, "ax      b"}},
        {"inside a tab", "a\tb", 4, 'x', {"a   x\tb", 5, 5, 1, "a   x   b"}},
        {"in the last column of a tab", "a\tb", 7, 'x', {"a      xb", 8, 8, 1, "a      xb"}},
        {"inside a tab without room",
         "a\t" + z70,
         4,
         'x',
         {"ax\t" + z70, 2, 2, 1, "ax      " + z70}},
        {"far past the end",
         "0123456789",
         70,
         'x',
         {"0123456789" + blanks(60) + "x", 71, 71, 1, "0123456789" + blanks(60) + "x"}},
        {"into 80 bytes",
         std::string(80, 'a'),
         5,
         'x',
         {std::string(80, 'a'), 5, 5, 0, std::string(79, 'a')}},
        {"at the end of 79 columns", a79, 79, 'x', {a79, 79, 79, 1, a79}},
        {"past the end up to 79 columns",
         "ab",
         79,
         'x',
         {"ab" + blanks(77), 79, 79, 1, "ab"}}, // the blanks stay, the character goes
    };
    for (const typecase& c : cases) {
        boot();
        at(c.line, c.col);
        lninsert(c.ch);
        expectsame(now(), c.want, c.name);
    }
}

TEST_F(chars, filling_a_tab_follows_the_tab_width) {
    settabs(4);
    at("a\tb", 2);
    lninsert('x');
    EXPECT_EQ(edit(), "a x\tb");
    EXPECT_EQ(text(therow), "a x b");
    EXPECT_EQ(lncur, 3);
    EXPECT_EQ(scrcol(), 3);
}

// Typing inside a tab with the tabs shown in reverse: every cell of the row has the look the line
// gives it, the blanks that took the tab's left part plain again.
struct tablookcase {
    const char* name;
    int tabs;
    std::string line;
    int col;
    bool insert; // lninsert, else lnover
    int ch;
    std::string row;
    std::string looks; // of the first columns; plain after them
};

TEST_F(chars, typing_inside_a_shown_tab_leaves_only_the_tabs_blanks_in_reverse) {
    const std::string w74(74, 'w');
    const tablookcase cases[] = {
        {"overtype", 8, "a\tb", 4, false, 'x', "a   x   b", ".....rrr."},
        {"insert", 8, "a\tb", 4, true, 'x', "a   x   b", ".....rrr."},
        {"just inside", 8, "a\tb", 2, true, 'x', "a x     b", "...rrrrr."},
        {"in the last column", 8, "a\tb", 7, false, 'x', "a      xb", "........."},
        {"on the tab's first column", 8, "a\tb", 1, true, 'x', "ax      b", "..rrrrrr."},
        {"a tab typed", 8, "a\tb", 4, true, '\t', "a               b", "....rrrrrrrrrrrr."},
        {"the second of two", 8, "\t\tb", 11, false, 'x', "           x    b", "rrrrrrrr....rrrr."},
        {"tab width 4", 4, "ab\tc\td", 6, true, 'x', "ab  c x d", "..rr...r."},
        {"a control character before", 8, "\001\tb", 5, false, 'x', "A    x  b", "r.....rr."},
        {"no room: the key is dropped", 8, "\t\t" + w74, 3, true, 'x',
         blanks(16) + w74.substr(0, 63), std::string(16, 'r') + "."},
    };
    for (const tablookcase& c : cases) {
        boot();
        tabshow();
        settabs(c.tabs);
        at(c.line, c.col);
        ASSERT_EQ(looks(therow), looksof(c.line)) << c.name << ": the row before";
        if (c.insert)
            lninsert(c.ch);
        else
            lnover(c.ch);
        EXPECT_EQ(text(therow), c.row) << c.name;
        std::string want = c.looks;
        want.resize(80, '.');
        EXPECT_EQ(looks(therow), want) << c.name;
        EXPECT_EQ(looks(therow), looksof(edit())) << c.name << ": the line's own look";
    }
}

TEST_F(chars, a_character_that_does_not_fit_inside_a_tab_of_a_wide_line_is_dropped) {
    // 76 bytes, 90 columns: a character typed in the first tab cannot fill the tab and goes in
    // before it (overtyping too, the tab after the cursor being wide), which leaves the line too
    // wide, so it comes out again.
    const std::string wide = "\t\t" + std::string(74, 'w');
    for (int mode = 0; mode < 2; ++mode) {
        boot();
        at(wide, 3);
        if (mode == 0)
            lninsert('x');
        else
            lnover('x');
        EXPECT_EQ(edit(), wide) << (mode == 0 ? "insert" : "overtype");
        EXPECT_EQ(text(therow), blanks(16) + std::string(63, 'w'));
        EXPECT_EQ(scrcol(), lncolumn()) << "the cursor stands on its index";
    }
}

TEST_F(chars, a_key_dropped_inside_a_tab_that_cannot_be_filled_leaves_the_cursor_as_it_was) {
    // A tab wider than the screen: in column 79 the cursor stands on the index after it, whose
    // character is off the screen.
    settabs(326);
    at("\tab", 79);
    ASSERT_EQ(lncur, 1);
    ASSERT_EQ(lncolumn(), scrcol());
    lnover('\t'); // the tab cannot be filled, and overtyping it leaves the line too wide
    EXPECT_EQ(edit(), "\tab");
    EXPECT_EQ(lncur, 1) << "the cursor index as it was";
    EXPECT_EQ(lncolumn(), scrcol());
    lndelback(); // so a deletion takes the tab, not a cursor taken for one past the end
    EXPECT_EQ(edit(), "ab");
}

TEST_F(chars, overtyping_a_non_tab_with_a_non_tab_draws_just_that_character) {
    at("a\001c", 1);
    pcresetwrites();
    lnover('x');
    for (int r = 0; r < gridrows; ++r) EXPECT_EQ(pcrowwrites(r), r == therow ? 1 : 0) << r;
    EXPECT_EQ(text(therow), "axc");
    EXPECT_EQ(attr(therow, 1), 0x07); // the reverse control letter is gone
    EXPECT_EQ(cursor(), std::make_pair(therow, 2));
}

TEST_F(chars, overtyping_a_tab_redraws_from_the_character_before_the_cursor) {
    at("ab\tc", 2);
    pcresetwrites();
    lnover('x'); // the tab is six columns wide from the cursor: x goes in before it
    EXPECT_EQ(text(therow), "abx     c");
    EXPECT_EQ(pcrowwrites(therow), 78); // columns 2 to 79
}

struct opcase {
    const char* name;
    std::string line;
    int col;
    std::function<void()> op;
    result want;
};

void runops(const std::vector<opcase>& cases) {
    for (const opcase& c : cases) {
        boot();
        at(c.line, c.col);
        c.op();
        expectsame(now(), c.want, c.name);
    }
}

TEST_F(chars, deleting) {
    runops({
        {"delback past the end", "ab", 5, lndelback, {"ab", 2, 4, 0, "ab"}},
        {"delback on an empty line", "", 0, lndelback, {"", 0, 0, 0, ""}},
        {"delback at the start", "abc", 0, lndelback, {"abc", 0, 0, 0, "abc"}},
        {"delback", "abc", 2, lndelback, {"ac", 1, 1, 1, "ac"}},
        {"delback inside a tab", "a\tb", 4, lndelback, {"ab", 1, 1, 1, "ab"}},
        {"delchar at the end", "abc", 3, lndelchar, {"ab", 2, 2, 1, "ab"}},
        {"delchar on an empty line", "", 0, lndelchar, {"", 0, 0, 1, ""}},
        {"delchar", "abc", 1, lndelchar, {"ac", 1, 1, 1, "ac"}},
        {"delchar on a tab", "a\tb", 1, lndelchar, {"ab", 1, 1, 1, "ab"}},
        {"delchar past the end", "ab", 5, lndelchar, {"ab", 2, 4, 0, "ab"}},
        {"trunc", "abcdef", 3, lntrunc, {"abc", 3, 3, 1, "abc"}},
        {"trunc at the end", "abcdef", 6, lntrunc, {"abcdef", 6, 6, 0, "abcdef"}},
        {"trunc past the end", "ab", 5, lntrunc, {"ab", 2, 5, 0, "ab"}},
    });
}

TEST_F(chars, killing_and_searching) {
    runops({
        {"kill up to a later c", "abcdef", 0, [] { lnkill('c'); }, {"cdef", 0, 0, 1, "cdef"}},
        {"kill on the c", "abcdef", 2, [] { lnkill('c'); }, {"ab", 2, 2, 1, "ab"}},
        {"kill without a later c", "abcdef", 3, [] { lnkill('c'); }, {"abc", 3, 3, 1, "abc"}},
        {"kill up to the next a", "abcabc", 0, [] { lnkill('a'); }, {"abc", 0, 0, 1, "abc"}},
        {"kill at the end", "abcdef", 6, [] { lnkill('c'); }, {"abcdef", 6, 6, 0, "abcdef"}},
        {"kill a tab", "a\tbc", 1, [] { lnkill('c'); }, {"ac", 1, 1, 1, "ac"}},
        {"search", "abcdef", 0, [] { lnsearch('e'); }, {"abcdef", 4, 4, 0, "abcdef"}},
        {"search from the e", "abcdef", 4, [] { lnsearch('e'); }, {"abcdef", 6, 6, 0, "abcdef"}},
        {"search at the end", "abcdef", 6, [] { lnsearch('a'); }, {"abcdef", 6, 6, 0, "abcdef"}},
        {"search past a tab", "a\tbe", 0, [] { lnsearch('e'); }, {"a\tbe", 3, 9, 0, "a       be"}},
        {"search for a tab", "ab\tc", 0, [] { lnsearch('\t'); }, {"ab\tc", 2, 2, 0, "ab      c"}},
    });
}

TEST_F(chars, moving_within_the_line) {
    runops({
        {"home", "abc", 2, lnhome, {"abc", 0, 0, 0, "abc"}},
        {"home past the end", "abc", 9, lnhome, {"abc", 0, 0, 0, "abc"}},
        {"end", "a\tb", 0, lnend, {"a\tb", 3, 9, 0, "a       b"}},
        {"left", "abc", 2, lnleft, {"abc", 1, 1, 0, "abc"}},
        {"left at the start", "abc", 0, lnleft, {"abc", 0, 0, 0, "abc"}},
        {"left past the end", "ab", 5, lnleft, {"ab", 2, 4, 0, "ab"}},
        {"left inside a tab", "a\tb", 4, lnleft, {"a\tb", 1, 1, 0, "a       b"}},
        {"left onto a tab", "a\tb", 8, lnleft, {"a\tb", 1, 1, 0, "a       b"}},
        {"right", "abc", 1, lnright, {"abc", 2, 2, 0, "abc"}},
        {"right onto a tab's end", "a\tb", 1, lnright, {"a\tb", 2, 8, 0, "a       b"}},
        {"right inside a tab", "a\tb", 4, lnright, {"a\tb", 2, 8, 0, "a       b"}},
        {"right at the end", "abc", 3, lnright, {"abc", 3, 4, 0, "abc"}},
        {"right past the end", "abc", 78, lnright, {"abc", 3, 79, 0, "abc"}},
        {"right in column 79", "abc", 79, lnright, {"abc", 3, 79, 0, "abc"}},
        {"column left into a tab", "a\tb", 8, colleft, {"a\tb", 2, 7, 0, "a       b"}},
        {"column left in column 0", "abc", 0, colleft, {"abc", 0, 0, 0, "abc"}},
        {"column right into a tab", "a\tb", 1, colright, {"a\tb", 2, 2, 0, "a       b"}},
        {"column right in column 79", "abc", 79, colright, {"abc", 3, 79, 0, "abc"}},
    });
}

TEST_F(chars, right_at_the_end_walks_the_cursor_out_to_column_79) {
    at("abc", 3);
    for (int want = 4; want <= 79; ++want) {
        lnright();
        ASSERT_EQ(scrcol(), want);
        ASSERT_EQ(lncur, 3);
    }
    lnright();
    EXPECT_EQ(scrcol(), 79);
}

TEST_F(chars, column_right_walks_through_the_blanks_of_a_tab) {
    at("a\tb", 1);
    // The cursor in columns 2 to 7 is inside the tab, with lncur on the b after it.
    for (int col = 2; col <= 7; ++col) {
        colright();
        EXPECT_EQ(scrcol(), col);
        EXPECT_EQ(lncur, 2);
        EXPECT_GT(lncolumn(), scrcol()) << "inside the tab in column " << col;
    }
    colright();
    EXPECT_EQ(scrcol(), 8);
    EXPECT_EQ(lncur, 2);
    EXPECT_EQ(lncolumn(), scrcol()) << "on the b";
    colright();
    colright();
    EXPECT_EQ(scrcol(), 10);
    EXPECT_EQ(lncur, 3);
    EXPECT_LT(lncolumn(), scrcol()) << "past the end";
}

// The relation decides what typing does: on the index it goes in at lncur, inside a tab in the
// cursor's column, past the end after blanks up to the cursor's column.
TEST_F(chars, the_cursor_relation_decides_where_a_typed_character_lands) {
    struct relcase {
        int col;
        std::string row;
    };
    const relcase cases[] = {
        {1, "ax      b"},      // on the index, the tab
        {3, "a  x    b"},      // inside the tab
        {9, "a       bx"},     // on the index, the end
        {12, "a       b   x"}, // past the end
    };
    for (const relcase& c : cases) {
        boot();
        at("a\tb", c.col);
        lninsert('x');
        EXPECT_EQ(text(therow), c.row) << "column " << c.col;
        EXPECT_EQ(text(therow).find('x'), static_cast<std::size_t>(c.col));
    }
}

TEST_F(chars, undo_shows_the_line_as_stored) {
    at("abcdef", 2);
    lnover('x');
    lninsert('y');
    lntrunc();
    lndelback();
    ASSERT_EQ(edit(), "abx");
    lnundo();
    expectsame(now(), {"abcdef", 0, 0, 0, "abcdef"}, "undo");
    EXPECT_EQ(lines(), std::vector<std::string>{"abcdef"});
}

TEST_F(chars, undo_of_a_longer_line_reports_the_truncation_again) {
    press(key::tocommand);
    at(std::string(81, 'q'), 0);
    lndelchar();
    press(key::tocommand);
    lnundo(); // the report takes the second Esc
    EXPECT_EQ(edit(), std::string(80, 'q'));
    EXPECT_EQ(lndirty, 0);
}

} // namespace
} // namespace vela::test
