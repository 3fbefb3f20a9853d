// The screen output layer: the tracked cursor follows scrgoto and scrputc and nothing else;
// clearing and the one-row scrolls of the text rows.
#include "support/harness.h"

#include "support/grid.h"

#include "console/screen.h"
#include "console/video.h"
#include "platform/pcgrid.h"

#include <string>

namespace vela::test {
namespace {

// Two positions are kept apart here: the tracked one, read with scrcol and scrrow, and the
// hardware cursor, where characters really land. scrgoto sets both and scrputc advances both,
// while scrout and the vid calls can leave them different. The clearing and scrolling tests first
// fill each row with its own letter, so that a row blanked or moved by mistake shows.
struct scr : fixture {};

// Column first, as scrgoto takes it; cursor gives the row first, so the same place reads as
// swapped pairs.
std::pair<int, int> tracked() {
    return {scrcol(), scrrow()};
}

TEST_F(scr, goto_takes_the_column_first) {
    scrgoto(5, 12);
    EXPECT_EQ(tracked(), std::make_pair(5, 12));
    EXPECT_EQ(cursor(), std::make_pair(12, 5));
}

TEST_F(scr, putc_writes_and_advances_the_tracked_column) {
    vidattr(attrbold);
    scrgoto(10, 3);
    EXPECT_EQ(scrputc('a'), 'a');
    EXPECT_EQ(scrputc(0x100 + 'b'), 'b'); // only the low byte counts
    EXPECT_EQ(text(3), std::string(10, ' ') + "ab");
    EXPECT_EQ(attr(3, 11), 0x0f);
    EXPECT_EQ(tracked(), std::make_pair(12, 3));
    EXPECT_EQ(cursor(), std::make_pair(3, 12));
}

TEST_F(scr, putc_in_column_79_leaves_the_hardware_cursor_there_and_counts_80) {
    scrgoto(79, 7);
    scrputc('z');
    // Column 79 is the last cell. The hardware cursor cannot go past it, but the tracked column
    // still counts the character, so it can stand one beyond the row.
    EXPECT_EQ(pccell(7, 79).ch, 'z');
    EXPECT_EQ(cursor(), std::make_pair(7, 79));
    EXPECT_EQ(tracked(), std::make_pair(80, 7));
}

// Everything but scrgoto and scrputc leaves the tracked position alone, even where the hardware
// cursor moves.
TEST_F(scr, others_do_not_move_the_tracked_position) {
    const struct {
        const char* name;
        void (*op)();
    } ops[] = {
        {"scrout of a character", [] { scrout('x'); }},
        {"scrout of CR", [] { scrout(13); }},
        {"scrout of LF", [] { scrout(10); }},
        {"scrout of backspace", [] { scrout(8); }},
        {"scrclear", [] { scrclear(); }},
        {"scrclreol", [] { scrclreol(); }},
        {"vidcursor", [] { vidcursor(20, 70); }},
        {"vidputc", [] { vidputc('q'); }},
        {"vidtextup", [] { vidtextup(); }},
    };
    for (const auto& o : ops) {
        // Each call starts from a fresh boot, so what one of them did to the screen or the cursor
        // cannot affect the next.
        boot();
        scrgoto(30, 10);
        o.op();
        EXPECT_EQ(tracked(), std::make_pair(30, 10)) << o.name;
    }
}

TEST_F(scr, out_moves_the_hardware_cursor_only) {
    scrgoto(30, 10);
    EXPECT_EQ(scrout(0x100 + 'x'), 'x');
    EXPECT_EQ(pccell(10, 30).ch, 'x');
    // From here the two positions are one column apart, and scrputc keeps that distance because it
    // only adds one to its own count.
    EXPECT_EQ(cursor(), std::make_pair(10, 31));
    EXPECT_EQ(tracked(), std::make_pair(30, 10));
    scrputc('y'); // goes where the hardware cursor is; the tracked column is not read back
    EXPECT_EQ(pccell(10, 31).ch, 'y');
    EXPECT_EQ(tracked(), std::make_pair(31, 10));
}

TEST_F(scr, clear_blanks_the_screen_and_leaves_both_cursors) {
    fillgrid();
    scrgoto(30, 10);
    // The hardware cursor is moved away from the tracked position, so that the checks below can
    // tell the two apart.
    vidcursor(3, 4);
    scrclear();
    for (int r = 0; r < gridrows; ++r) EXPECT_EQ(text(r), "") << r;
    EXPECT_EQ(tracked(), std::make_pair(30, 10));
    EXPECT_EQ(cursor(), std::make_pair(3, 4));
}

TEST_F(scr, clrline_blanks_the_tracked_row_from_column_0) {
    fillgrid();
    scrgoto(40, 5);
    scrclrline();
    EXPECT_EQ(text(5), "");
    EXPECT_EQ(row(4), filled(4));
    EXPECT_EQ(row(6), filled(6));
    // Unlike scrclear, this one moves both positions, to the start of the row it blanked.
    EXPECT_EQ(tracked(), std::make_pair(0, 5));
    EXPECT_EQ(cursor(), std::make_pair(5, 0));
}

TEST_F(scr, clreol_blanks_from_the_hardware_cursor) {
    fillgrid();
    scrgoto(10, 5);
    scrout('!'); // the hardware cursor moves to column 11, the tracked one stays at 10
    scrclreol();
    // Ten letters, the mark and 69 blanks make up the 80 columns. Blanking from the tracked column
    // 10 would have wiped out the mark.
    EXPECT_EQ(row(5), std::string(10, letter(5)) + "!" + std::string(69, ' '));
    EXPECT_EQ(tracked(), std::make_pair(10, 5));
}

TEST_F(scr, scrolls_move_the_text_rows_by_one) {
    fillgrid();
    scrgoto(33, 7);
    scrup();
    EXPECT_EQ(row(0), filled(0));
    // Each text row takes the one below it, so row 1 shows the old row 2 and row 24 comes in
    // blank; row 0, the status line, stays.
    for (int r = 1; r < 24; ++r) EXPECT_EQ(row(r), filled(r + 1)) << r;
    EXPECT_EQ(text(24), "");
    EXPECT_EQ(tracked(), std::make_pair(0, 24));
    EXPECT_EQ(cursor(), std::make_pair(24, 0));

    boot();
    fillgrid();
    scrgoto(33, 7);
    scrdn();
    EXPECT_EQ(row(0), filled(0));
    EXPECT_EQ(text(1), "");
    // The other way round, row 2 shows the old row 1, and what stood on row 24 is lost.
    for (int r = 2; r < 25; ++r) EXPECT_EQ(row(r), filled(r - 1)) << r;
    // Scrolling down leaves both positions on row 0, outside the rows that moved, so a caller that
    // wants to write on the new blank row 1 has to go there first.
    EXPECT_EQ(tracked(), std::make_pair(0, 0));
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

} // namespace
} // namespace vela::test
