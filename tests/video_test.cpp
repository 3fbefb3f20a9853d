// The video primitives: the attribute arithmetic, the teletype writer at the right edge and on
// the bottom row, blanking and window scrolls, the modes.
#include "support/harness.h"

#include "support/grid.h"
#include "support/utf8.h"

#include "common/charset.h"
#include "console/text.h"
#include "console/video.h"
#include "platform/pcgrid.h"

#include <algorithm>
#include <string>

namespace vela::test {
namespace {

struct video : fixture {};

std::string blanks() {
    return std::string(gridcols, ' ');
}

// The ways of reaching each attribute from the plain 07h of start-up.
const struct {
    std::uint8_t attr;
    std::initializer_list<int> modes;
} paths[] = {
    {0x07, {}},  {0x0f, {2}},    {0x70, {1}},    {0x78, {1, 2}},
    {0x87, {4}}, {0x8f, {4, 2}}, {0xf0, {4, 1}}, {0xf8, {4, 1, 2}},
};

void reach(std::uint8_t attr) {
    for (const auto& p : paths) {
        if (p.attr != attr) continue;
        for (int m : p.modes) vidattr(m);
        ASSERT_EQ(curattr(), attr);
        return;
    }
    FAIL() << "no path to " << int(attr);
}

TEST_F(video, attribute_modes) {
    const struct {
        std::uint8_t from;
        int mode;
        std::uint8_t to;
    } cases[] = {
        // normal keeps bright and blink
        {0x07, 0, 0x07},
        {0x70, 0, 0x07},
        {0x78, 0, 0x0f},
        {0xf8, 0, 0x8f},
        {0xf0, 0, 0x87},
        // reverse keeps bright and blink
        {0x07, 1, 0x70},
        {0x0f, 1, 0x78},
        {0x87, 1, 0xf0},
        {0x8f, 1, 0xf8},
        {0x70, 1, 0x70},
        // bold on sets one bit
        {0x07, 2, 0x0f},
        {0x0f, 2, 0x0f},
        {0x70, 2, 0x78},
        {0x87, 2, 0x8f},
        {0xf0, 2, 0xf8},
        // bold off clears it
        {0x0f, 3, 0x07},
        {0x07, 3, 0x07},
        {0x78, 3, 0x70},
        {0x8f, 3, 0x87},
        {0xf8, 3, 0xf0},
        // blink on keeps only bright: reverse is dropped
        {0x07, 4, 0x87},
        {0x70, 4, 0x87},
        {0x78, 4, 0x8f},
        {0x0f, 4, 0x8f},
        {0xf0, 4, 0x87},
        // blink off keeps only bright
        {0x87, 5, 0x07},
        {0x8f, 5, 0x0f},
        {0xf0, 5, 0x07},
        {0xf8, 5, 0x0f},
        {0x70, 5, 0x07},
        // any other mode changes nothing
        {0x78, 6, 0x78},
        {0x87, 7, 0x87},
        {0x0f, 255, 0x0f},
        {0xf8, -1, 0xf8},
        {0x07, 256, 0x07},
    };
    for (const auto& c : cases) {
        boot();
        reach(c.from);
        vidattr(c.mode);
        EXPECT_EQ(curattr(), c.to) << "mode " << c.mode << " from " << int(c.from);
    }
}

TEST_F(video, bold_modes_set_and_clear_a_bit_and_count_nothing) {
    vidattr(attrbold);
    vidattr(attrbold);
    vidattr(attrunbold);
    EXPECT_EQ(curattr(), 0x07);
}

TEST_F(video, normal_then_bold_off_then_blink_off_is_plain_from_any_attribute) {
    for (const auto& p : paths) {
        boot();
        reach(p.attr);
        vidattr(attrnormal);
        vidattr(attrunbold);
        vidattr(attrunblink);
        EXPECT_EQ(curattr(), 0x07) << "from " << int(p.attr);
    }
}

TEST_F(video, setting_a_mode_blanks_the_screen_and_makes_the_attribute_plain) {
    fillgrid();
    vidattr(attrblink);
    vidattr(attrreverse);
    EXPECT_EQ(vidsetmode(3), 3);
    EXPECT_EQ(curattr(), 0x07);
    EXPECT_EQ(vidcols(), 80);
    for (int r = 0; r < gridrows; ++r) {
        EXPECT_EQ(row(r), blanks()) << r;
        EXPECT_EQ(attr(r, 40), 0x07) << r;
    }
}

TEST_F(video, graphics_modes_give_attribute_zero) {
    const struct {
        int mode;
        std::uint8_t attr;
    } cases[] = {{0, 0x07}, {2, 0x07}, {3, 0x07}, {4, 0x00}, {6, 0x00}, {7, 0x07}, {13, 0x00}};
    for (const auto& c : cases) {
        vidattr(attrbold);
        EXPECT_EQ(vidsetmode(c.mode), c.mode);
        EXPECT_EQ(curattr(), c.attr) << "mode " << c.mode;
    }
}

TEST_F(video, printable_character_in_column_79_stays_there) {
    vidattr(attrbold);
    vidcursor(5, 78);
    EXPECT_EQ(vidputc('x'), 'x');
    EXPECT_EQ(cursor(), std::make_pair(5, 79));
    vidputc('y');
    EXPECT_EQ(cursor(), std::make_pair(5, 79));
    vidputc('z'); // overwrites column 79: no wrap to the next row
    EXPECT_EQ(cursor(), std::make_pair(5, 79));
    EXPECT_EQ(text(5), std::string(78, ' ') + "xz");
    EXPECT_EQ(attr(5, 79), 0x0f);
    EXPECT_EQ(row(6), blanks());
}

TEST_F(video, control_bytes_other_than_the_four_are_drawn) {
    vidcursor(3, 10);
    for (int b : {0, 1, 9, 12, 27, 127, 255}) vidputc(b);
    const std::uint8_t want[] = {0, 1, 9, 12, 27, 127, 255};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pccell(3, 10 + i).ch, want[i]) << i;
    EXPECT_EQ(cursor(), std::make_pair(3, 17));
}

TEST_F(video, cursor_keys_of_the_writer) {
    const struct {
        int row, col, ch;
        int endrow, endcol;
    } cases[] = {
        {7, 10, 8, 7, 9},   // backspace: one left, nothing erased
        {7, 0, 8, 7, 0},    // backspace at column 0 stays
        {7, 40, 13, 7, 0},  // carriage return
        {0, 40, 10, 1, 40}, // line feed below the status row
        {23, 5, 10, 24, 5}, // line feed on row 23 does not scroll
        {7, 40, 7, 7, 40},  // bell: nothing
        {24, 79, 7, 24, 79},
    };
    for (const auto& c : cases) {
        boot();
        fillgrid();
        vidcursor(c.row, c.col);
        EXPECT_EQ(vidputc(c.ch), c.ch);
        EXPECT_EQ(cursor(), std::make_pair(c.endrow, c.endcol)) << c.ch << " at " << c.col;
        for (int r = 0; r < gridrows; ++r) EXPECT_EQ(row(r), filled(r)) << c.ch << " row " << r;
        EXPECT_EQ(attr(c.row, c.col), marker);
    }
}

TEST_F(video, line_feed_on_row_24_scrolls_the_whole_screen) {
    fillgrid();
    vidattr(attrreverse);
    vidcursor(24, 37);
    EXPECT_EQ(vidputc(10), 10);
    EXPECT_EQ(cursor(), std::make_pair(24, 37));
    for (int r = 0; r < 24; ++r) EXPECT_EQ(row(r), filled(r + 1)) << r; // row 0 scrolled too
    EXPECT_EQ(row(24), blanks());
    for (int c = 0; c < gridcols; ++c) EXPECT_EQ(attr(24, c), 0x70) << c;
}

TEST_F(video, a_column_beyond_79_counts_as_79) {
    vidcursor(4, 85);
    vidputc(8);
    EXPECT_EQ(cursor(), std::make_pair(4, 78));
    vidcursor(4, 90);
    vidputc('q');
    EXPECT_EQ(cursor(), std::make_pair(4, 79));
    // the bell and the line feed on row 24 set no cursor at all
    vidcursor(4, 85);
    vidputc(7);
    EXPECT_EQ(cursor(), std::make_pair(4, 85));
    vidcursor(24, 85);
    vidputc(10);
    EXPECT_EQ(cursor(), std::make_pair(24, 85));
}

// The ground both run writers are tried on: row 6 filled, a wide character in columns 20 and 21
// and one in 77 and 78, the attribute reverse and the cursor at column col.
void runground(int col) {
    boot();
    fillgrid();
    vidcursor(6, 20);
    vidputuni(U'\u65e5', 2);
    vidcursor(6, 77);
    vidputuni(U'\u672c', 2);
    vidattr(attrreverse);
    vidcursor(6, col);
}

// Row 6 and the cursor after a writer, with what the writer took of its text.
struct rowshot {
    cell cells[gridcols];
    std::pair<int, int> at;
    int used = 0, cols = 0;
};

rowshot shootrow(int used = 0, int cols = 0) {
    rowshot s;
    for (int c = 0; c < gridcols; ++c) s.cells[c] = pccell(6, c);
    s.at = cursor();
    s.used = used;
    s.cols = cols;
    return s;
}

void expectsame(const rowshot& run, const rowshot& one, const std::string& what) {
    EXPECT_EQ(run.used, one.used) << what;
    EXPECT_EQ(run.cols, one.cols) << what;
    EXPECT_EQ(run.at, one.at) << what;
    for (int c = 0; c < gridcols; ++c)
        EXPECT_EQ(cellword(run.cells[c]), cellword(one.cells[c])) << what << ": column " << c;
}

// The writer of a run of bytes leaves the grid and the cursor as that many calls of the
// teletype writer do: from any column, at the right edge and past it, over the halves of wide
// characters.
TEST_F(video, a_run_of_bytes_is_written_as_its_bytes_one_by_one) {
    const std::uint8_t run[] = "abcdefghij";
    auto draw = [&](int col, int n, bool whole) {
        runground(col);
        if (whole)
            vidputs(run, n);
        else
            for (int i = 0; i < n; ++i) vidputc(run[i]);
        return shootrow();
    };
    for (int col : {0, 19, 20, 21, 40, 70, 75, 76, 77, 78, 79, 80, 90})
        for (int n : {1, 2, 3, 4, 10})
            expectsame(draw(col, n, true), draw(col, n, false),
                       std::to_string(n) + " bytes from column " + std::to_string(col));
}

// The writer of a run of a UTF-8 text takes the characters that show as they are and fit in the
// room given, short of column 79, and leaves the grid and the cursor as the writers of one
// character do for them: from any column, at the right edge and past it, over the halves of wide
// characters; for ASCII, for characters of one column and for a mix with wide ones.
struct videoutf8 : utf8fixture {};

TEST_F(videoutf8, a_run_of_characters_is_written_as_its_characters_one_by_one) {
    const char* const texts[] = {"abcdefghij",
                                 "\u00e9\u03b1\u0436\u2500\u00fc\u00e8\u03b2\u0437\u2502\u00e0",
                                 "\u65e5a\u00e9\u672c\U0001F600 \u0436\u8a9ez\u4e2d"};
    // One by one: each character whose columns still fit in the room and short of column 79.
    auto bychar = [&](const byte* text, int col, int room) {
        runground(col);
        int used = 0, cols = 0;
        int limit = col < lastcol ? std::min(room, lastcol - col) : 0;
        for (char32_t u; text[used] != NUL;) {
            int len = utf8seq(text + used, 4, &u), w = u < 0x80 ? 1 : pcwidth(u);
            if (cols + w > limit) break;
            if (u < 0x80)
                vidputc(static_cast<int>(u));
            else
                vidputuni(u, w);
            used += len;
            cols += w;
        }
        return shootrow(used, cols);
    };
    auto byrun = [&](const byte* text, int col, int room) {
        runground(col);
        int cols = 0;
        int used = vidpututf8(text, room, &cols);
        return shootrow(used, cols);
    };
    for (const char* t : texts)
        for (int col : {0, 19, 20, 21, 40, 70, 75, 76, 77, 78, 79, 80, 90})
            for (int room : {1, 2, 3, 4, 10, 80})
                expectsame(byrun(bytes(t), col, room), bychar(bytes(t), col, room),
                           std::string(t) + " from column " + std::to_string(col) + " in " +
                               std::to_string(room) + " columns");
}

// It stops before anything that is not drawn as it is, and before a wide character that the room
// cannot hold; the bytes before it are written.
TEST_F(videoutf8, a_run_of_characters_stops_before_what_does_not_show_as_it_is) {
    const struct {
        const char* text;
        int room;
        int used;
        int cols;
    } cases[] = {
        {"ab\x01z", 80, 2, 2},                       // a control byte
        {"ab\tz", 80, 2, 2},                         // a tab
        {"ab\xc2\x85z", 80, 2, 2},                   // a C1 control
        {"ab\xcc\x81z", 80, 2, 2},                   // a combining mark, of no width
        {"ab\xe2\x80\x8bz", 80, 2, 2},               // a zero-width space
        {"ab\xffz", 80, 2, 2},                       // a byte that starts no sequence
        {"ab\xc0\xafz", 80, 2, 2},                   // an overlong sequence
        {"ab\xe0\x80\xafz", 80, 2, 2},               // and one of three bytes
        {"ab\xed\xa0\x80z", 80, 2, 2},               // a surrogate
        {"ab\xf4\x90\x80\x80z", 80, 2, 2},           // beyond U+10FFFF
        {"ab\xe6\x97", 80, 2, 2},                    // a sequence cut by the end of the text
        {"ab\xe6\x97\xa5z", 3, 2, 2},                // a wide character one column short
        {"ab\xe6\x97\xa5z", 4, 5, 4},                // and one that fits
        {"\xc2\xa0\x7f\xf0\x9f\x98\x80z", 80, 8, 5}, // U+00A0, DEL as its byte, an emoji
    };
    for (const auto& c : cases) {
        boot();
        vidcursor(3, 0);
        int cols = -1;
        EXPECT_EQ(vidpututf8(bytes(c.text), c.room, &cols), c.used) << c.text;
        EXPECT_EQ(cols, c.cols) << c.text;
        EXPECT_EQ(cursor(), std::make_pair(3, c.cols)) << c.text;
    }
}

TEST_F(video, cls_blanks_the_whole_screen_in_curattr_and_leaves_the_cursor) {
    fillgrid();
    vidattr(attrblink);
    vidcursor(12, 34);
    vidcls();
    EXPECT_EQ(cursor(), std::make_pair(12, 34));
    for (int r = 0; r < gridrows; ++r) {
        EXPECT_EQ(row(r), blanks()) << r;
        EXPECT_EQ(attr(r, 0), 0x87) << r;
        EXPECT_EQ(attr(r, 79), 0x87) << r;
    }
}

TEST_F(video, eol_blanks_from_the_cursor_to_the_end_of_its_row) {
    const struct {
        int col;
        int blanked;
    } cases[] = {{0, 80}, {30, 50}, {79, 1}};
    for (const auto& c : cases) {
        boot();
        fillgrid();
        vidattr(attrreverse);
        vidcursor(9, c.col);
        videol();
        EXPECT_EQ(cursor(), std::make_pair(9, c.col));
        EXPECT_EQ(row(9), std::string(c.col, letter(9)) + std::string(c.blanked, ' '));
        EXPECT_EQ(attr(9, 79), 0x70);
        if (c.col > 0) {
            EXPECT_EQ(attr(9, c.col - 1), marker);
        }
        EXPECT_EQ(row(10), filled(10)) << "no wrap into the next row";
        EXPECT_EQ(row(8), filled(8));
    }
}

TEST_F(video, text_rows_scroll_without_the_status_row) {
    fillgrid();
    vidattr(attrbold);
    vidtextup();
    EXPECT_EQ(row(0), filled(0));
    for (int r = 1; r < 24; ++r) EXPECT_EQ(row(r), filled(r + 1)) << r;
    EXPECT_EQ(row(24), blanks());
    EXPECT_EQ(attr(24, 0), 0x0f);

    boot();
    fillgrid();
    vidtextdn();
    EXPECT_EQ(row(0), filled(0));
    EXPECT_EQ(row(1), blanks());
    for (int r = 2; r < 25; ++r) EXPECT_EQ(row(r), filled(r - 1)) << r;
}

TEST_F(video, window_scrolls_move_only_the_window) {
    fillgrid();
    vidwinup(2, 5, 10, 9, 19);
    EXPECT_EQ(row(4), filled(4));
    EXPECT_EQ(row(5), std::string(10, 'F') + std::string(10, 'H') + std::string(60, 'F'));
    EXPECT_EQ(row(7), std::string(10, 'H') + std::string(10, 'J') + std::string(60, 'H'));
    EXPECT_EQ(row(8), std::string(10, 'I') + std::string(10, ' ') + std::string(60, 'I'));
    EXPECT_EQ(row(9), std::string(10, 'J') + std::string(10, ' ') + std::string(60, 'J'));
    EXPECT_EQ(row(10), filled(10));

    boot();
    fillgrid();
    vidwindn(1, 5, 0, 9, 79);
    EXPECT_EQ(row(5), blanks());
    EXPECT_EQ(row(6), filled(5));
    EXPECT_EQ(row(9), filled(8));
    EXPECT_EQ(row(10), filled(10));
}

} // namespace
} // namespace vela::test
