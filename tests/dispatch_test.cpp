// The shared key commands: which codes dokey takes and what of the status line it redraws after
// each, the marks, pick with its 2000-byte limit, put with the rows it redraws, and the Goto
// prompt.
#include "support/harness.h"

#include "support/bufarea.h"
#include "support/screenrule.h"
#include "support/waits.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "common/common.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/chars.h"
#include "lineedit/dispatch.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "platform/pcgrid.h"
#include "status/status.h"

#include <set>
#include <string>
#include <vector>

namespace vela::test {
namespace {

// Drives the key commands through dokey and checks the effects in the text, the cursor, the edit
// line, the marks, the pick buffer and the per-row write counts. Most tests begin with start,
// which lays out the lines and clears the write counts, then set marks or queue keys and send a
// command code. Queued keys come before the command because dokey reads them while it runs, both
// for the Goto reply and to get past an error report. Loops over commands that alter state call
// boot for each case, so marks, picks and text do not carry over.
struct dispatch : fixture {};

// Line `line` on row `row` (row <= line), the cursor in column col, the drawing forgotten.
void start(const std::vector<std::string>& text, int line, int row, int col = 0) {
    // The order matters: the screen and edit line are set up before the status line is drawn from
    // them, and the write counts are reset last so that a later count holds what the command under
    // test drew and none of this setup.
    setlines(text);
    showat(line, row);
    scrgoto(col, row);
    lnseekcol(col);
    showstatus();
    pcresetwrites();
}

// Moves to line n on row `row` the way the user would leave the screen: through gotoline, then
// down to the row.
void moveto(int n, int row) {
    gotoline(n - row + 1, 0);
    for (int r = 1; r < row; ++r) lndown();
}

std::string picktext() {
    // The length comes from size, so the text needs no terminator and an empty pick gives an empty
    // string.
    return std::string(reinterpret_cast<const char*>(pickbuffer().bytes), pickbuffer().size);
}

std::string pad(int n, int width) {
    // The number stands at the left with blanks after it, so pad(5, 3) is "5" and two blanks. It
    // must fit the width: the subtraction is unsigned and would wrap to a huge count for a longer
    // number.
    std::string s = std::to_string(n);
    return s + std::string(static_cast<std::size_t>(width) - s.size(), ' ');
}
std::string linefield() {
    // "line: " takes 6 cells and the padded number 5, which makes columns 0 to 10.
    return row(0).substr(0, 11);
}
std::string colfield() {
    // Starts at column 12, with one cell between the two fields. "column: " takes 8 cells and the
    // number 3; these 11 cells are the count expected when a command redraws the column field
    // alone.
    return row(0).substr(12, 11);
}

// What a command redraws of row 0 afterwards: nothing, the column field alone, the whole row,
// or the Goto prompt that stays there.
enum class redraw { nothing, column, status, prompt };

// One command with the state expected after it; line, row and col are where the cursor ends, not
// where it starts. In keys a '\r' stands for the newline key.
struct keycase {
    int code;
    const char* keys; // what the command reads, if anything
    int line, row, col;
    std::string current; // the edit line afterwards
    redraw then;
};

// From line 10 on row 10 with the cursor in column 3 of "line 10".
TEST_F(dispatch, each_command_code_is_carried_out_and_redraws_its_part_of_row_0) {
    const keycase cases[] = {
        {key::linedown, "", 11, 11, 3, "line 11", redraw::status},
        {key::screenedge, "", 24, 24, 0, "line 24", redraw::status},
        {key::scrolldown, "", 30, 24, 3, "line 30", redraw::status},
        {key::delunder, "", 10, 10, 3, "lin 10", redraw::column},
        {key::openline, "", 10, 10, 0, "", redraw::status},
        {key::linestart, "", 10, 10, 0, "line 10", redraw::column},
        {key::lineend, "", 10, 10, 7, "line 10", redraw::column},
        {key::scrollup, "", 1, 1, 3, "line 1", redraw::status},
        {key::join, "", 9, 9, 3, "line 9line 10", redraw::status},
        {key::gotoline, "5\r", 5, 1, 0, "line 5", redraw::prompt},
        {key::charright, "", 10, 10, 4, "line 10", redraw::column},
        {key::split, "", 11, 11, 0, "e 10", redraw::status},
        {key::deltoend, "", 10, 10, 3, "lin", redraw::column},
        {key::lineup, "", 9, 9, 3, "line 9", redraw::status},
        {key::undoline, "", 10, 10, 0, "line 10", redraw::column},
        {key::charleft, "", 10, 10, 2, "line 10", redraw::column},
        {key::delline, "", 10, 10, 0, "line 11", redraw::status},
        {key::delbefore, "", 10, 10, 2, "lie 10", redraw::column},
        {key::marktop, "", 10, 10, 3, "line 10", redraw::status},
        {key::markend, "", 10, 10, 3, "line 10", redraw::status},
        {key::put, "", 10, 10, 3, "line 10", redraw::status},
        {key::pick, "", 10, 10, 3, "line 10", redraw::nothing},
        {key::colleft, "", 10, 10, 2, "line 10", redraw::column},
        {key::colright, "", 10, 10, 4, "line 10", redraw::column},
        {key::leapup, "", 1, 1, 0, "line 1", redraw::status},
        {key::leapdn, "", 30, 1, 0, "line 30", redraw::status},
    };
    for (const keycase& c : cases) {
        boot();
        start(numbered(30), 10, 10, 3);
        for (const char* k = c.keys; *k; ++k) press(*k == '\r' ? key::newline : *k);
        std::string name = "code " + std::to_string(c.code);
        EXPECT_EQ(dokey(c.code), 1) << name;
        EXPECT_EQ(curline, c.line) << name;
        EXPECT_EQ(scrrow(), c.row) << name;
        EXPECT_EQ(scrcol(), c.col) << name;
        EXPECT_EQ(edit(), c.current) << name;
        switch (c.then) {
        case redraw::nothing: EXPECT_EQ(pcrowwrites(0), 0) << name; break;
        case redraw::prompt: EXPECT_EQ(message(), "Goto: ") << name; break;
        case redraw::column:
            EXPECT_EQ(pcrowwrites(0), 11) << name << ": the column field alone";
            EXPECT_EQ(colfield(), "column: " + pad(c.col, 3)) << name;
            break;
        case redraw::status:
            // A lower bound, unlike the exact 11 of the column field, so cells written more than
            // once in one command still pass.
            EXPECT_GE(pcrowwrites(0), 80) << name << ": the whole status line";
            EXPECT_EQ(linefield(), "line: " + pad(c.line, 5)) << name;
            EXPECT_EQ(colfield(), "column: " + pad(c.col, 3)) << name;
            break;
        }
        expectrule(name);
    }
}

TEST_F(dispatch, every_other_code_is_refused_and_changes_nothing) {
    // The 26 codes of the table above, written as plain numbers. A new command has to be entered
    // in both places, or this loop will expect it to be refused.
    const std::set<int> commands = {4,  6,  7,  8,  10,  11,  12,  15,  16,  17,  18,  19,  20,
                                    21, 24, 25, 26, 127, 200, 201, 202, 203, 206, 207, 208, 209};
    start(numbered(30), 10, 10, 3);
    // Taken once before the loop, with no boot between codes, so a change left behind by one code
    // also shows at those after it.
    std::vector<std::string> screen;
    for (int r = 0; r < gridrows; ++r) screen.push_back(row(r));
    for (int code = 0; code < 256; ++code) {
        if (commands.count(code)) continue;
        EXPECT_EQ(dokey(code), 0) << code;
        for (int r = 0; r < gridrows; ++r) EXPECT_EQ(row(r), screen[r]) << code << " row " << r;
        EXPECT_EQ(drawnrows(), std::vector<int>{}) << code;
        EXPECT_EQ(curline, 10) << code;
        EXPECT_EQ(lncur, 3) << code;
        EXPECT_EQ(cursor(), std::make_pair(10, 3)) << code;
        EXPECT_EQ(edit(), "line 10") << code;
        EXPECT_EQ(lndirty, 0) << code;
        EXPECT_EQ(marktop, -1) << code;
    }
    EXPECT_EQ(lines(), numbered(30));
}

TEST_F(dispatch, flip_ends_a_recording) {
    start(numbered(30), 10, 10);
    startrecording();
    dokey(key::screenedge);
    EXPECT_EQ(recorderstate().recording, 0);
    EXPECT_EQ(curline, 24);
}

TEST_F(dispatch, pick_copies_the_marked_lines_and_leaves_the_cursor) {
    start(numbered(30), 5, 5);
    dokey(key::marktop);
    EXPECT_EQ(message(), "marked buff top");
    for (int i = 0; i < 4; ++i) dokey(key::linedown);
    dokey(key::markend);
    EXPECT_EQ(message(), "marked buff end");
    EXPECT_EQ(marktop, 5);
    EXPECT_EQ(markend, 9);
    for (int i = 0; i < 3; ++i) dokey(key::linedown);
    for (int i = 0; i < 3; ++i) dokey(key::colright);
    pcresetwrites();

    dokey(key::pick);
    EXPECT_EQ(message(), "buffer picked");
    EXPECT_TRUE(pickbuffer().picked);
    EXPECT_EQ(pickbuffer().lines, 5);
    EXPECT_EQ(pickbuffer().size, 35);
    EXPECT_EQ(picktext(), "line 5\rline 6\rline 7\rline 8\rline 9\r");
    EXPECT_EQ(marktop, 5) << "the marks stay";
    EXPECT_EQ(markend, 9);
    EXPECT_EQ(curline, 12);
    EXPECT_EQ(cursor(), std::make_pair(12, 3));
    EXPECT_EQ(lncur, 3);
    EXPECT_EQ(lines(), numbered(30));
    EXPECT_EQ(drawnrows(), (std::vector<int>{0, 12})) << "the message and the cursor's row";
    expectrule("after the pick");
}

TEST_F(dispatch, a_pick_whose_end_mark_lies_past_the_last_line_takes_the_lines_there) {
    start(numbered(10), 8, 8);
    setmarktop(8);
    setmarkend(11);
    dokey(key::pick);
    EXPECT_EQ(pickbuffer().lines, 3);
    EXPECT_EQ(picktext(), "line 8\rline 9\rline 10\r");
    EXPECT_EQ(curline, 8);
}

TEST_F(dispatch, a_pick_without_both_marks_or_with_reversed_marks_does_nothing_visible) {
    struct markcase {
        int top, end;
    };
    // Reversed marks first, then one or both unset, where -1 is the unset value. The code still
    // counts as taken, so dokey returns 1 in all four cases.
    const markcase cases[] = {{9, 3}, {-1, 4}, {4, -1}, {-1, -1}};
    for (const markcase& c : cases) {
        boot();
        start(numbered(30), 12, 12, 2);
        startrecording();
        pcresetwrites();
        setmarktop(c.top);
        setmarkend(c.end);
        EXPECT_EQ(dokey(key::pick), 1);
        EXPECT_EQ(drawnrows(), std::vector<int>{}) << c.top << " " << c.end;
        EXPECT_FALSE(pickbuffer().picked);
        EXPECT_EQ(pickbuffer().size, 0);
        EXPECT_EQ(recorderstate().recording, 0) << "the recording ends";
        EXPECT_EQ(cursor(), std::make_pair(12, 2));
    }
}

// 25 lines of 79 bytes and their CRs are exactly 2000 bytes.
std::vector<std::string> block2000(int extra) {
    std::vector<std::string> v(25, std::string(79, 'p'));
    v[3] += std::string(static_cast<std::size_t>(extra), 'q');
    v.push_back("after");
    v.push_back("cursor here");
    return v;
}

TEST_F(dispatch, a_pick_of_exactly_2000_bytes_is_taken) {
    start(block2000(0), 27, 10, 4);
    setmarktop(1);
    setmarkend(25);
    dokey(key::pick);
    EXPECT_EQ(message(), "buffer picked");
    EXPECT_EQ(pickbuffer().size, 2000);
    EXPECT_EQ(pickbuffer().lines, 25);
}

TEST_F(dispatch, a_pick_of_more_than_2000_bytes_is_refused_and_keeps_the_old_pick) {
    start(block2000(1), 26, 9);
    setmarktop(26);
    setmarkend(26);
    dokey(key::pick); // "after" alone
    ASSERT_EQ(picktext(), "after\r");
    lndown();
    colright();
    colright();
    startrecording();
    setmarktop(1);
    setmarkend(25);
    dokey(key::pick);
    EXPECT_EQ(message(), "Not picked: no room");
    EXPECT_EQ(picktext(), "after\r");
    EXPECT_EQ(pickbuffer().lines, 1);
    EXPECT_EQ(recorderstate().recording, 0);
    EXPECT_EQ(curline, 27) << "the edit line stays the current line";
    EXPECT_EQ(edit(), "cursor here");
    EXPECT_EQ(cursor(), std::make_pair(10, 2));
    // The cursor is in column 2, so 'C' replaces the 'r' of "cursor here". If the refused pick had
    // left the edit line tied to another line, lnup would store the change there, which the next
    // two checks would show.
    lnover('C');
    lnup(); // the change goes to the line the edit line came from
    EXPECT_EQ(lines()[26], "cuCsor here");
    EXPECT_EQ(lines()[25], "after");
}

TEST_F(dispatch, a_refused_pick_leaves_picked_untouched) {
    start(block2000(1), 27, 10);
    setmarktop(1);
    setmarkend(25);
    dokey(key::pick);
    EXPECT_EQ(message(), "Not picked: no room");
    EXPECT_FALSE(pickbuffer().picked);
    dokey(key::put); // nothing picked: only the status line
    // A put that inserts resets the marks to -1, so a top mark still at 1 shows that this one
    // stopped before inserting.
    EXPECT_EQ(marktop, 1);
    EXPECT_EQ(lines(), block2000(1));
}

TEST_F(dispatch, a_pick_before_which_the_line_cannot_be_stored_stops) {
    start(numbered(30), 12, 12);
    leave(1);
    setmarktop(2);
    setmarkend(3);
    // The edit line is now changed and longer than the free room allows, so storing it fails
    // before any marked line is copied. The key queued next answers the report.
    lninsert('L');
    press(key::tocommand);
    dokey(key::pick);
    EXPECT_FALSE(pickbuffer().picked);
    EXPECT_EQ(pickbuffer().size, 0);
    EXPECT_NE(message(), "buffer picked");
}

TEST_F(dispatch, put_inserts_the_picked_lines_above_the_cursor_line) {
    start(numbered(30), 5, 5);
    setmarktop(5);
    setmarkend(9);
    dokey(key::pick);
    moveto(20, 10);
    dokey(key::charright);
    dokey(key::charright);
    pcresetwrites();

    dokey(key::put);
    const std::vector<std::string> block = {"line 5", "line 6", "line 7", "line 8", "line 9"};
    std::vector<std::string> want = numbered(30);
    want.insert(want.begin() + 19, block.begin(), block.end());
    EXPECT_EQ(lines(), want);
    EXPECT_EQ(curline, 20);
    EXPECT_EQ(edit(), "line 5");
    EXPECT_EQ(text(10), "line 5");
    EXPECT_EQ(text(15), "line 20");
    EXPECT_EQ(cursor(), std::make_pair(10, 2));
    EXPECT_EQ(marktop, -1);
    EXPECT_EQ(markend, -1);
    for (int r = 1; r < 10; ++r) EXPECT_EQ(pcrowwrites(r), 0) << "row " << r;
    expectrule("put");

    dokey(key::put); // the same lines again
    want.insert(want.begin() + 19, block.begin(), block.end());
    EXPECT_EQ(lines(), want);
    expectrule("second put");
}

TEST_F(dispatch, put_on_row_24_redraws_only_that_row) {
    start(numbered(30), 2, 2);
    setmarktop(2);
    setmarkend(2);
    dokey(key::pick);
    // Row 24 is the last text row, so the lines pushed down by the put fall below the screen and
    // no other text row changes.
    moveto(28, 24);
    pcresetwrites();
    dokey(key::put);
    EXPECT_EQ(text(24), "line 2");
    EXPECT_EQ(curline, 28);
    for (int r = 1; r < 24; ++r) EXPECT_EQ(pcrowwrites(r), 0) << "row " << r;
    expectrule("put on row 24");
}

TEST_F(dispatch, put_before_any_pick_only_redraws_the_status_line) {
    start(numbered(30), 10, 10, 3);
    setmarktop(4);
    setmarkend(6);
    dokey(key::put);
    EXPECT_EQ(lines(), numbered(30));
    // With nothing picked the marks stay, unlike a put that inserts or one that runs out of room.
    EXPECT_EQ(marktop, 4);
    EXPECT_EQ(markend, 6);
    EXPECT_EQ(drawnrows(), std::vector<int>{0});
}

TEST_F(dispatch, put_without_room_reports_and_resets_the_marks) {
    auto setup = [] {
        start(numbered(30), 3, 3);
        setmarktop(3);
        setmarkend(4);
        dokey(key::pick);
        // The two picked lines take 14 bytes, more than is left here. The room is cut after the
        // pick so that the pick itself is not affected.
        leave(10);
        moveto(20, 10);
    };
    setup();
    // The first run reads the text of the report. The second starts again from boot with a key
    // queued to answer it, so that the state after the failed put can be checked.
    EXPECT_EQ(firstreport([] { dokey(key::put); }), "error: insufficient room in buffer for put");

    boot();
    setup();
    std::vector<std::string> before = lines();
    press(key::tocommand);
    dokey(key::put);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(marktop, -1);
    EXPECT_EQ(markend, -1);
    EXPECT_EQ(curline, 20);
    expectrule("no room for the put");
}

TEST_F(dispatch, goto_goes_to_the_line_typed_or_stays_where_the_cursor_was) {
    struct gotocase {
        const char* keys;
        int line, row, col;
    };
    const gotocase cases[] = {
        {"42\r", 30, 1, 0}, // past the last line: the last line
        {"7\r", 7, 1, 0},    {"7x\r", 7, 1, 0}, {"\r", 10, 10, 3},
        {"x7\r", 10, 10, 3}, {"", 10, 10, 3}, // F2 ends the reply
    };
    for (const gotocase& c : cases) {
        boot();
        start(numbered(30), 10, 10, 3);
        for (const char* k = c.keys; *k; ++k) press(*k == '\r' ? key::newline : *k);
        if (*c.keys == '\0') press(key::toedit);
        dokey(key::gotoline);
        EXPECT_EQ(curline, c.line) << c.keys;
        EXPECT_EQ(cursor(), std::make_pair(c.row, c.col)) << c.keys;
        EXPECT_EQ(message(), "Goto: ");
        EXPECT_EQ(linefield(), "line: " + pad(10, 5)) << "the line field is not redrawn";
        expectrule(c.keys);
    }
}

TEST_F(dispatch, goto_that_cannot_store_the_line_puts_the_cursor_back) {
    start(numbered(30), 10, 10, 3);
    leave(1);         // no room for the line to grow
    lnopen(lnlen, 1); // the edit line one byte longer, not yet stored
    lnput(lnlen - 1, 'x');
    lnsetdirty(1);
    // The keys are taken in this order: the reply and its newline by the prompt, then one key by
    // the report.
    type("9");
    press(key::newline);
    press(key::tocommand); // takes "main buffer is full"
    dokey(key::gotoline);
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(cursor(), std::make_pair(10, 3)) << "back on its row, not in the status line";
    EXPECT_EQ(lndirty, 1) << "the change is kept for the next store";
}

} // namespace
} // namespace vela::test
