// The edit line: the column map with tabs and control characters, loading with the 80-byte cut,
// storing and what a full line buffer does to a changed line, seeking a column, and drawing the
// line on its row with the 79-column cut and the redraw from the character before the cursor.
#include "support/harness.h"

#include "support/bufarea.h"
#include "support/screenrule.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

struct editline : fixture {};

std::vector<int> map() {
    std::vector<int> v;
    for (int i = 0; i <= lnlen; ++i) v.push_back(lncol(i));
    return v;
}

// Every cell of the row set to '#', so that a test sees which cells were written.
void spoil(int r) {
    pcsetcursor(r, 0);
    pcwritechar('#', 0x07, gridcols);
}

struct mapcase {
    std::string line;
    int tabs;
    std::vector<int> cols;
};

TEST_F(editline, maps_the_column_where_each_character_starts) {
    const mapcase cases[] = {
        {"a\tb", 8, {0, 1, 8, 9}},
        {"\t\tx", 3, {0, 3, 6, 7}},
        {"1234567\tx", 8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // a tab in column 7 is one wide
        {"\tx\ty", 4, {0, 4, 5, 8, 9}},
        {"\t\t", 1, {0, 1, 2}},
        {"a\001b", 8, {0, 1, 2, 3}}, // a control character takes one column
        {std::string("\0x", 2), 8, {0, 1, 2}},
        {"\xb3\x7f", 8, {0, 1, 2}},
        {"", 8, {0}},
    };
    for (const mapcase& c : cases) {
        boot();
        settabs(c.tabs);
        setlines({c.line});
        lnload();
        EXPECT_EQ(map(), c.cols) << "tabs " << c.tabs << " line " << c.line;
    }
}

struct drawcase {
    std::string line;
    bool tabsshown;
    std::string row;   // the row as text, trailing blanks dropped
    std::string looks; // attributes of the first columns
};

TEST_F(editline, draws_tabs_as_blanks_and_control_characters_as_reverse_letters) {
    const drawcase cases[] = {
        {"a\tb", false, "a       b", "........."},   {"a\tb", true, "a       b", ".rrrrrrr."},
        {"abc\001d", false, "abcAd", "...r."},       {std::string("\0x", 2), false, "@x", "r."},
        {"\x1b\t!", true, "[       !", "rrrrrrrr."},
    };
    for (const drawcase& c : cases) {
        boot();
        if (c.tabsshown) tabshow();
        setlines({c.line});
        lnload();
        spoil(5);
        scrgoto(0, 5);
        lnredraw();
        EXPECT_EQ(text(5), c.row) << c.line;
        EXPECT_EQ(looks(5, static_cast<int>(c.looks.size())), c.looks) << c.line;
        EXPECT_EQ(cursor(), std::make_pair(5, 0));
    }
}

TEST_F(editline, a_line_79_columns_wide_leaves_column_79_unwritten) {
    setlines({std::string(79, 'w')});
    lnload();
    spoil(3);
    pcresetwrites();
    scrgoto(0, 3);
    lnredraw();
    EXPECT_EQ(row(3), std::string(79, 'w') + "#");
    EXPECT_EQ(pcrowwrites(3), 79);
}

TEST_F(editline, a_wider_line_is_cut_at_column_78_and_the_cursor_at_its_end_stands_on_column_79) {
    setlines({std::string(85, 'w')});
    press(key::tocommand); // the 85-byte line is cut to 80 bytes on loading
    lnload();
    scrgoto(0, 3);
    lnredraw();
    EXPECT_EQ(text(3), std::string(79, 'w'));
    EXPECT_EQ(lncol(lnlen), 80);
    lnsetcur(lnlen);
    EXPECT_EQ(lncolumn(), 79);
    lnredraw();
    EXPECT_EQ(cursor(), std::make_pair(3, 79));
    EXPECT_EQ(text(3), std::string(79, 'w')); // nothing is drawn from column 79 on
}

TEST_F(editline,
       a_tab_that_would_reach_column_79_is_not_drawn_and_the_row_is_blanked_from_its_start) {
    setlines({std::string(75, 'v') + "\tz"});
    lnload();
    spoil(7);
    scrgoto(0, 7);
    lnredraw();
    EXPECT_EQ(row(7), std::string(75, 'v') + std::string(5, ' '));
}

TEST_F(editline, a_line_of_eighty_tabs_is_shown_blank_with_the_cursor_on_the_last_column) {
    setlines({std::string(80, '\t')});
    lnload();
    EXPECT_EQ(lncol(lnlen), 640);
    spoil(2);
    scrgoto(0, 2);
    lnredraw();
    EXPECT_EQ(text(2), "");
    lnsetcur(lnlen);
    lnredraw();
    EXPECT_EQ(cursor(), std::make_pair(2, 79));
}

TEST_F(editline, redraw_starts_at_the_character_before_the_cursor) {
    setlines({"abcdef"});
    lnload();
    spoil(4);
    scrgoto(0, 4);
    lnsetcur(3);
    pcresetwrites();
    lnredraw();
    EXPECT_EQ(text(4), "##cdef");
    EXPECT_EQ(pcrowwrites(4), 78); // columns 2 to 79
    EXPECT_EQ(cursor(), std::make_pair(4, 3));

    lnsetcur(0);
    lnredraw();
    EXPECT_EQ(text(4), "abcdef");
    EXPECT_EQ(cursor(), std::make_pair(4, 0));
}

TEST_F(editline, loads_the_current_line_with_the_cursor_at_its_start_and_unchanged) {
    setlines({"one", "two\tx"});
    bufseek(2);
    lnsetcur(2);
    lnsetdirty(1);
    lnload();
    EXPECT_EQ(edit(), "two\tx");
    EXPECT_EQ(lncur, 0);
    EXPECT_EQ(lndirty, 0);
    EXPECT_EQ(map(), (std::vector<int>{0, 1, 2, 3, 8, 9}));
    EXPECT_EQ(text(0), ""); // nothing is drawn
}

TEST_F(editline, the_end_position_loads_as_an_empty_line_without_a_message) {
    setlines({"one"});
    bufseek(2);
    lnload();
    EXPECT_EQ(lnlen, 0);
    EXPECT_EQ(lncol(0), 0);
}

TEST_F(editline, a_line_of_exactly_80_bytes_loads_whole) {
    std::string full(80, 'e');
    setlines({full});
    lnload(); // a report would wait for a key the script does not hold
    EXPECT_EQ(edit(), full);
}

TEST_F(editline, a_line_of_81_bytes_is_truncated_to_80_with_a_report) {
    std::string long81 = std::string(80, 'e') + "Z";
    setlines({long81});
    EXPECT_EQ(firstreport([] { lnload(); }), "error: line truncated");

    press(key::tocommand);
    lnload();
    EXPECT_EQ(edit(), std::string(80, 'e'));
    EXPECT_EQ(lines(), std::vector<std::string>{long81}); // the buffer keeps the whole line

    lnput(0, 'E'); // once changed and stored, the line is its first 80 bytes
    lnsetdirty(1);
    EXPECT_EQ(lnstore(), 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"E" + std::string(79, 'e')});
}

TEST_F(editline, storing_a_lone_unchanged_line_touches_nothing) {
    setlines({"one"});
    lnload();
    lnput(0, 'X'); // not marked changed: the store must not look at the text
    EXPECT_EQ(lnstore(), 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"one"});
    EXPECT_EQ(bufchanged(), 0);
}

TEST_F(editline, storing_a_changed_line_replaces_it_and_clears_the_mark) {
    setlines({"one", "two"});
    bufseek(2);
    lnload();
    lnput(1, 'W');
    lnsetdirty(1);
    EXPECT_EQ(lnstore(), 1);
    EXPECT_EQ(lndirty, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "tWo"}));
    EXPECT_EQ(curline, 2);
}

TEST_F(editline, storing_at_the_end_position_adds_a_line_even_an_empty_one) {
    setlines({"one"});
    bufseek(2);
    lnload();
    lnsetdirty(1);
    EXPECT_EQ(lnstore(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", ""}));

    bufseek(32000);
    lnload();
    lnput(0, 'n');
    lnput(1, 'w');
    lnsetlen(2);
    lnsetdirty(1);
    EXPECT_EQ(lnstore(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "", "nw"}));
    EXPECT_EQ(curline, 3);
}

// A changed line that the full line buffer cannot take stays marked changed, so that every
// later store tries again and reports again until there is room or the change is undone.
struct editlinefull : editline {
    void SetUp() override {
        editline::SetUp();
        setlines({"short", "next"});
        leave(1);
        lnload();
        std::string grown = "shorter";
        lnset(bytes(grown.c_str()), static_cast<int>(grown.size()));
        lnsetdirty(1);
    }
};

TEST_F(editlinefull, a_failed_store_reports_and_keeps_the_line_marked) {
    EXPECT_EQ(firstreport([] { lnstore(); }), "error: main buffer is full");
    lnsetdirty(1);

    press({key::tocommand, key::tocommand});
    EXPECT_EQ(lnstore(), -1);
    EXPECT_EQ(lndirty, 1);
    EXPECT_EQ(lnstore(), -1); // tries again and reports again
    EXPECT_EQ(lndirty, 1);
    EXPECT_EQ(lines()[0], "short");
    EXPECT_EQ(edit(), "shorter");
}

TEST_F(editlinefull, the_store_succeeds_once_there_is_room) {
    press(key::tocommand);
    EXPECT_EQ(lnstore(), -1);
    bufseek(32000);
    bufup();
    bufdelete(); // the last filler line goes
    bufseek(1);
    EXPECT_EQ(lnstore(), 1);
    EXPECT_EQ(lndirty, 0);
    EXPECT_EQ(lines()[0], "shorter");
}

TEST_F(editlinefull, undoing_the_line_ends_the_reports) {
    press(key::tocommand);
    EXPECT_EQ(lnstore(), -1);
    scrgoto(0, 1);
    lnundo();
    EXPECT_EQ(lndirty, 0);
    EXPECT_EQ(lnstore(), 1); // no report: the script holds no key for one
    EXPECT_EQ(edit(), "short");
}

struct seekcase {
    std::string line;
    int col;
    int index;
};

TEST_F(editline, seeking_a_column_gives_the_first_index_at_or_right_of_it) {
    const seekcase cases[] = {
        {"\tx", 0, 0},  {"\tx", 5, 1},  {"\tx", 8, 1},        {"\tx", 9, 2},       {"a\tb", 1, 1},
        {"a\tb", 4, 2}, {"a\tb", 8, 2}, {"abcdefghi", 20, 9}, {"abcdefghi", 9, 9}, {"", 3, 0},
    };
    for (const seekcase& c : cases) {
        boot();
        setlines({c.line});
        lnload();
        EXPECT_EQ(lnseekcol(c.col), c.index) << c.line << " column " << c.col;
        EXPECT_EQ(lncur, c.index);
    }
}

TEST_F(editline, the_cursor_column_is_the_mapped_column_cut_at_79) {
    setlines({"a\tbc" + std::string(76, 'x')});
    lnload();
    lnsetcur(2);
    EXPECT_EQ(lncolumn(), 8);
    lnsetcur(75);
    EXPECT_EQ(lncolumn(), 79);
    lnsetcur(71);
    EXPECT_EQ(lncolumn(), 77);
}

} // namespace
} // namespace vela::test
