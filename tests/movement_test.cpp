// Line and page movement: one line up and down keeping the screen column, one scroll and one
// drawn row at the screen edges, the flip to the far row, going to a line by number, leaps of 20
// lines, the paced continuous scrolls that a key stops and a blank pauses, and line drawing.
#include "support/harness.h"

#include "support/bufarea.h"
#include "support/screenrule.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "platform/pcgrid.h"
#include "status/status.h"

#include <functional>
#include <string>
#include <vector>

namespace vela::test {
namespace {

// Most tests put a numbered text on the screen with start(), which ends by clearing the write
// counts and the recorded scrolls, then make one move and compare the line, row and column with
// the expected ones. The counts show how little was drawn for it, and expectrule() checks the
// screen afterwards. Row 0 is the status line and rows 1 to 24 show text.
struct movement : fixture {};

// The scrolls since the last look, each of the whole text window: 1 up, -1 down, 999 for more
// than could be recorded.
std::vector<int> scrolls() {
    gridscroll s[gridscrollmax];
    // A negative count means that there were too many to record; the loop is then skipped and the
    // 999 makes a comparison with any expected list fail.
    int n = pctakescrolls(s);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(s[i].top, 1);
        EXPECT_EQ(s[i].bottom, 24);
        v.push_back(s[i].lines);
    }
    if (n < 0) v.push_back(999); // more than could be recorded
    return v;
}
void forgetdrawing() {
    pcresetwrites();
    // Called for its effect: taking the scrolls empties the record, so the next look begins with
    // the move under test.
    scrolls();
}

// Line `line` current on row `row` with the rows around it drawn by the screen rule.
void place(int line, int row) {
    showat(line, row);
}

// Line `line` on the row, the cursor in column col.
void start(const std::vector<std::string>& text, int line, int row, int col = 0) {
    setlines(text);
    place(line, row);
    // The cursor's column and the index in the line are set one after the other, because the moves
    // use both.
    scrgoto(col, row);
    lnseekcol(col);
    forgetdrawing();
}

// "line: " and the number as the status line's first field shows it.
std::string linefield(int n) {
    std::string s = "line: " + std::to_string(n);
    // Pads to the field's 11 cells, so that digits left from a longer number would show: 9 gives
    // "line: 9" and four blanks. The label takes six cells, which limits n to five digits.
    return s + std::string(11 - s.size(), ' ');
}

struct stepcase {
    const char* name;
    int line, row;
    int (*op)();
    int wantline, wantrow;
    std::vector<int> scrolled; // 1 up, -1 down
    std::vector<int> drawn;    // the rows drawn
};

TEST_F(movement, one_line) {
    const stepcase cases[] = {
        {"down", 10, 10, lndown, 11, 11, {}, {}},
        {"up", 10, 10, lnup, 9, 9, {}, {}},
        {"down on row 24", 24, 24, lndown, 25, 24, {1}, {24}},
        {"up on row 1", 10, 1, lnup, 9, 1, {-1}, {1}},
        {"down from row 23", 23, 23, lndown, 24, 24, {}, {}},
    };
    for (const stepcase& c : cases) {
        boot();
        start(numbered(40), c.line, c.row, 3);
        EXPECT_EQ(c.op(), 1) << c.name;
        EXPECT_EQ(curline, c.wantline) << c.name;
        EXPECT_EQ(scrrow(), c.wantrow) << c.name;
        EXPECT_EQ(scrcol(), 3) << c.name;
        EXPECT_EQ(lncur, 3) << c.name;
        EXPECT_EQ(scrolls(), c.scrolled) << c.name;
        EXPECT_EQ(drawnrows(), c.drawn) << c.name;
        EXPECT_EQ(headlessidles(), 0) << c.name << ": a single step is not paced";
        expectrule(c.name);
    }
}

// A step that has nowhere to go still returns 1, as a step that moved does; -1 is kept for a line
// that could not be stored.
TEST_F(movement, down_on_the_last_line_and_up_on_one_only_stop_the_recorder) {
    struct edgecase {
        int line, row;
        int (*op)();
    };
    const edgecase cases[] = {{5, 5, lndown}, {1, 1, lnup}};
    for (const edgecase& c : cases) {
        boot();
        start(numbered(5), c.line, c.row, 2);
        startrecording();
        // Cleared again once the recorder runs, so that only the step's own writes are counted.
        pcresetwrites();
        EXPECT_EQ(c.op(), 1);
        EXPECT_EQ(curline, c.line);
        EXPECT_EQ(scrrow(), c.row);
        EXPECT_EQ(recorderstate().recording, 0);
        EXPECT_EQ(drawnrows(), std::vector<int>{});
        expectrule("at the edge");
    }
}

TEST_F(movement, down_never_reaches_the_end_position) {
    start(numbered(3), 3, 3);
    lndown();
    EXPECT_EQ(curline, 3);
    EXPECT_EQ(bufbeyond(), 0);
    expectrule("down on the last line");
}

// The screen column is kept and the index is worked out anew for each line. Column 30 gives index
// 10, the end, on the ten-character line and 30 again on the next, so passing a short line does
// not pull the cursor left.
TEST_F(movement, the_screen_column_stays_across_shorter_lines_and_tabs) {
    start({std::string(40, 'x'), "ten chars.", std::string(40, 'y'), "\tz"}, 1, 1, 30);
    lndown();
    EXPECT_EQ(scrcol(), 30);
    EXPECT_EQ(lncur, 10) << "past the end of the short line";
    lndown();
    EXPECT_EQ(scrcol(), 30);
    EXPECT_EQ(lncur, 30);
    scrgoto(4, scrrow());
    lnseekcol(4);
    lndown();
    EXPECT_EQ(scrcol(), 4);
    EXPECT_EQ(lncur, 1) << "inside the tab, on the z after it";
    expectrule("inside the tab");
    lnup();
    EXPECT_EQ(scrcol(), 4);
    EXPECT_EQ(lncur, 4);
    EXPECT_EQ(cursor(), std::make_pair(3, 4));
    expectrule("back up");
}

TEST_F(movement, leaving_a_line_stores_its_change) {
    start(numbered(5), 2, 2, 0);
    lnover('L');
    EXPECT_EQ(lndown(), 1);
    EXPECT_EQ(lines()[1], "Line 2");
    EXPECT_EQ(lnup(), 1);
    EXPECT_EQ(edit(), "Line 2");
    EXPECT_EQ(lndirty, 0);
    expectrule("back up");
}

TEST_F(movement, a_line_that_cannot_be_stored_stops_the_move) {
    auto setup = [] {
        start(numbered(30), 10, 10, 0);
        // Done before the insert, so that the buffer has no room for the line once the + has made
        // it longer.
        leave(1);
        lninsert('+');
    };
    setup();
    EXPECT_EQ(firstreport([] { lndown(); }), "error: main buffer is full");

    boot();
    setup();
    // The failed store is reported first, and this key answers the report so that the call can
    // return. The step up below needs a key of its own.
    press(key::tocommand);
    EXPECT_EQ(lndown(), -1);
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(scrrow(), 10);
    // The refused step keeps the line, its row and the unstored change, so nothing typed is lost.
    EXPECT_EQ(edit(), "+line 10");
    EXPECT_EQ(lndirty, 1);
    press(key::tocommand);
    EXPECT_EQ(lnup(), -1);
    EXPECT_EQ(curline, 10);
}

struct flipcase {
    int count, line, row;
    int wantline, wantrow;
};

TEST_F(movement, flip_goes_to_the_far_row_without_redrawing) {
    const flipcase cases[] = {
        {50, 12, 12, 24, 24}, {50, 1, 1, 24, 24},  {20, 5, 5, 20, 20}, // the last line on row 20
        {50, 13, 13, 1, 1},   {50, 30, 13, 18, 1}, {50, 30, 24, 7, 1},
        {50, 9, 13, 1, 5}, // line 1 on row 5
        {1, 1, 12, 1, 12},
    };
    for (const flipcase& c : cases) {
        boot();
        start(numbered(c.count), c.line, c.row, 4);
        EXPECT_EQ(lnflip(), 1);
        EXPECT_EQ(curline, c.wantline) << "from row " << c.row;
        EXPECT_EQ(scrrow(), c.wantrow) << "from row " << c.row;
        EXPECT_EQ(scrcol(), 0);
        EXPECT_EQ(lncur, 0);
        EXPECT_EQ(edit(), "line " + std::to_string(c.wantline));
        // The target line is already on the screen, so only the cursor may move.
        EXPECT_EQ(drawnrows(), std::vector<int>{});
        EXPECT_EQ(scrolls(), std::vector<int>{});
        expectrule("flip");
    }
}

struct gotocase {
    int count, n, index;
    int wantline, wantcur;
};

TEST_F(movement, gotoline_clamps_and_shows_the_line_on_row_1) {
    const gotocase cases[] = {
        {50, 0, 0, 1, 0},      {50, -7, 0, 1, 0},  {50, 100, 0, 50, 0},
        {50, 32000, 0, 50, 0}, {50, 25, 2, 25, 2}, {50, 5, 7, 5, 6}, // "line 5" has 6 characters
        {0, 9, 3, 1, 0}, // an empty buffer: the end position
    };
    for (const gotocase& c : cases) {
        boot();
        start(numbered(c.count), c.count > 0 ? 3 : 1, 7, 0);
        EXPECT_EQ(gotoline(c.n, c.index), 1);
        EXPECT_EQ(curline, c.wantline) << "goto " << c.n;
        EXPECT_EQ(scrrow(), 1);
        EXPECT_EQ(lncur, c.wantcur) << "goto " << c.n;
        EXPECT_EQ(scrcol(), c.wantcur);
        EXPECT_EQ(bufbeyond(), c.count == 0 ? 1 : 0);
        expectrule("goto " + std::to_string(c.n));
    }
}

TEST_F(movement, goto_the_last_line_leaves_the_rows_below_it_blank) {
    start(numbered(50), 3, 3);
    gotoline(100, 0);
    EXPECT_EQ(text(1), "line 50");
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(text(r), "") << r;
}

struct leapcase {
    const char* name;
    int count, line;
    void (*op)();
    int wantline;
    bool redrawn; // the text rows were drawn again
};

TEST_F(movement, leaps_move_20_lines_and_redraw_the_status_line) {
    const leapcase cases[] = {
        {"up from 15", 50, 15, leapup, 1, true},    {"up from 30", 50, 30, leapup, 10, true},
        {"up from 1", 50, 1, leapup, 1, false},     {"down from 10", 50, 10, leapdn, 30, true},
        {"down from 45", 50, 45, leapdn, 50, true}, {"down from 50", 50, 50, leapdn, 50, false},
    };
    for (const leapcase& c : cases) {
        boot();
        start(numbered(c.count), c.line, 8, 2);
        c.op();
        EXPECT_EQ(curline, c.wantline) << c.name;
        EXPECT_EQ(row(0).substr(0, 11), linefield(c.wantline)) << c.name;
        std::vector<int> drawn = drawnrows();
        // A redraw writes the 24 text rows and the status line, 25 in all. A leap that cannot move
        // writes the status line only.
        EXPECT_EQ(drawn.size(), c.redrawn ? 25u : 1u) << c.name;
        if (c.redrawn) {
            EXPECT_EQ(scrrow(), 1) << c.name;
            EXPECT_EQ(scrcol(), 0) << c.name;
        }
        expectrule(c.name);
    }
}

TEST_F(movement, scrolldown_runs_to_the_last_line_one_scroll_and_one_row_per_step) {
    start(numbered(40), 1, 1, 5);
    scrolldown();
    EXPECT_EQ(curline, 40);
    EXPECT_EQ(scrrow(), 24);
    EXPECT_EQ(scrcol(), 5);
    EXPECT_EQ(message(), "Scroll down");
    EXPECT_EQ(row(0).substr(0, 11), linefield(40));
    EXPECT_EQ(scrolls(), std::vector<int>(16, 1)); // lines 25 to 40 came in at the bottom
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(pcrowwrites(r), 0) << r;
    EXPECT_EQ(headlessidles(), 2 * 39) << "one look for a key and one pace for each step";
    expectrule("scrolled down");
}

TEST_F(movement, scrollup_runs_to_the_first_line) {
    start(numbered(40), 40, 24, 5);
    scrollup();
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(scrrow(), 1);
    EXPECT_EQ(message(), "Scroll up");
    EXPECT_EQ(row(0).substr(0, 11), linefield(1));
    EXPECT_EQ(scrolls(), std::vector<int>(16, -1));
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(pcrowwrites(r), 0) << r;
    expectrule("scrolled up");
}

struct stopcase {
    const char* name;
    std::function<void()> keys;
    int wantline;
};

TEST_F(movement, a_key_stops_the_scroll_and_a_blank_pauses_it) {
    const stopcase cases[] = {
        {"a key", [] { typeahead('x', 3); }, 4},
        {"Enter", [] { typeahead(key::newline, 0); }, 1},
        {"a blank and a key",
         [] {
             typeahead(' ', 2);
             press('x');
         },
         3},
        {"a blank and a blank",
         [] {
             typeahead(' ', 2);
             press(' ');
             typeahead('q', 3);
         },
         7},
    };
    for (const stopcase& c : cases) {
        boot();
        start(numbered(40), 1, 1, 0);
        c.keys();
        scrolldown();
        EXPECT_EQ(curline, c.wantline) << c.name;
        EXPECT_EQ(headlesspending(), 0) << c.name << ": the key that stops is used up";
        EXPECT_EQ(lines(), numbered(40)) << c.name << ": and does nothing else";
        EXPECT_EQ(lndirty, 0) << c.name;
        expectrule(c.name);
    }
}

TEST_F(movement, a_scroll_stops_when_a_line_cannot_be_stored) {
    start(numbered(40), 1, 1, 0);
    leave(1);
    lninsert('+');
    press(key::tocommand);
    scrolldown();
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(lndirty, 1);
}

TEST_F(movement, drawing_a_line_stops_at_its_cr_or_nul_and_at_78_columns) {
    setlines({std::string("ab\0cd", 5), std::string(90, 'm'), "x"});
    // Moves the buffer to a line other than the first one drawn, so that the comparison below
    // shows whether drawing puts the position back.
    bufseek(2);
    bufpos before = bufwhere();
    pcsetcursor(3, 0);
    // Fills the rows with a visible character, so that each cell the drawing leaves untouched
    // shows as #. The short lines must blank the rest of their rows.
    pcwritechar('#', 0x07, 3 * gridcols); // rows 3 to 5
    drawlines(1, 3, 3);
    EXPECT_EQ(text(3), "ab");
    EXPECT_EQ(row(4), std::string(79, 'm') + "#"); // 79 columns written: column 79 untouched
    EXPECT_EQ(text(5), "x");
    bufpos after = bufwhere();
    EXPECT_EQ(after.line, before.line);
    EXPECT_EQ(after.p, before.p);

    pcresetwrites();
    // A count of 0 draws nothing at all.
    drawlines(1, 3, 0);
    EXPECT_EQ(drawnrows(), std::vector<int>{});
    // drawline() takes no row; it draws on the one the cursor is in.
    scrgoto(0, 6);
    drawline(9); // past the last line: a blank row
    EXPECT_EQ(text(6), "");
}

} // namespace
} // namespace vela::test
