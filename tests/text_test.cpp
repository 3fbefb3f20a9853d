// Text on the screen: character widths, tab stops counted from the start of the text, control
// characters in reverse, the cut at the last display column, the line end and the command-row
// messages, and the settings.
#include "support/harness.h"

#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "platform/pcgrid.h"

#include <string>

namespace vela::test {
namespace {

// Most of these tests place the cursor with scrgoto(column, row), write with puttext(text, start
// column), then check the count returned, the row's characters and the attribute of single cells.
// The count is in screen columns, not bytes, so a tab can add several to it.
struct textout : fixture {};

// A tab reaches to the next multiple of the tab width: at column 77 with width 8, 77 % 8 is 5,
// which leaves 3. Codes below 32 other than the tab take one cell on the screen but two in print
// mode, while codes from 32 up take one in both.
TEST_F(textout, widths) {
    const struct {
        int tabs, print, ch, col, width;
    } cases[] = {
        {8, 0, 9, 0, 8},   {8, 0, 9, 5, 3},   {8, 0, 9, 7, 1},   {8, 0, 9, 8, 8},
        {8, 0, 9, 77, 3},  {4, 0, 9, 13, 3},  {1, 0, 9, 0, 1},   {1, 0, 9, 37, 1},
        {8, 1, 9, 5, 3}, // a tab is as wide on the printer
        {8, 0, 1, 3, 1},   {8, 1, 1, 3, 2},   {8, 0, 0, 0, 1},   {8, 1, 0, 0, 2},
        {8, 0, 27, 0, 1},  {8, 1, 31, 0, 2},  {8, 1, 13, 0, 2},  {8, 0, 32, 0, 1},
        {8, 1, 32, 0, 1},  {8, 1, 127, 0, 1}, {8, 1, 128, 0, 1}, {8, 1, 255, 0, 1},
        {8, 0, 'a', 9, 1},
    };
    for (const auto& c : cases) {
        settabs(c.tabs);
        setprint(c.print);
        EXPECT_EQ(chwidth(c.ch, c.col), c.width)
            << "char " << c.ch << " at " << c.col << " tabs " << c.tabs << " print " << c.print;
    }
}

TEST_F(textout, settings) {
    EXPECT_EQ(tabwidth(), 8);
    EXPECT_EQ(showtabs(), 0);
    EXPECT_EQ(printmode(), 0);
    EXPECT_EQ(drawlimit(), 79);
    // Widths below 1 are raised to 1, so the remainder that places a tab stop never divides by
    // zero.
    const struct {
        int width, set;
    } tabs[] = {{5, 5}, {1, 1}, {0, 1}, {-3, 1}, {-32768, 1}, {80, 80}};
    for (const auto& t : tabs) {
        settabs(t.width);
        EXPECT_EQ(tabwidth(), t.set) << t.width;
    }
    // Only the flag 1 turns print mode on; 2 and -1 turn it off. A row with 1 stands before each
    // of the others, so that the off state must come from the call under test.
    const struct {
        int flag, mode, last;
    } prints[] = {{1, 1, 80}, {0, 0, 79}, {1, 1, 80}, {2, 0, 79}, {1, 1, 80}, {-1, 0, 79}};
    for (const auto& p : prints) {
        setprint(p.flag);
        EXPECT_EQ(printmode(), p.mode) << p.flag;
        EXPECT_EQ(drawlimit(), p.last) << p.flag;
    }
    tabshow();
    EXPECT_EQ(showtabs(), 1);
    tabhide();
    EXPECT_EQ(showtabs(), 0);
}

TEST_F(textout, tab_expands_from_the_start_of_the_text) {
    scrgoto(3, 2);
    // The a takes 1 column, the tab 7 (text columns 1 to 7) and b 1, so 9 are written and the
    // cursor ends at 3 + 9 = 12.
    EXPECT_EQ(puttext("a\tb", 3), 9);
    EXPECT_EQ(text(2), "   a       b"); // b at 3 + 8, not at the screen's tab stop 8
    EXPECT_EQ(scrcol(), 12);
    EXPECT_EQ(scrrow(), 2);

    settabs(4);
    scrgoto(0, 3);
    // With width 4 the tabs take 2, 3 and 4 columns: ab ends at 2, c stands at 4, the second tab
    // runs from 5 to 8, the third to 12, and d makes 13.
    EXPECT_EQ(puttext("ab\tc\t\td", 0), 13);
    EXPECT_EQ(text(3), "ab  c   "
                       "    d");
}

TEST_F(textout, control_character_occupies_one_reverse_cell) {
    scrgoto(0, 4);
    // A control code is drawn as the character 64 above it: 1 as A, 27 as [.
    EXPECT_EQ(puttext("abc\x01"
                      "d\x1b",
                      0),
              6);
    EXPECT_EQ(text(4), "abcAd[");
    for (int c : {0, 1, 2, 4}) EXPECT_EQ(attr(4, c), 0x07) << c;
    EXPECT_EQ(attr(4, 3), 0x70);
    EXPECT_EQ(attr(4, 5), 0x70);
    // The reverse attribute belongs to the cell alone; the current one is back afterwards.
    EXPECT_EQ(curattr(), 0x07);
    EXPECT_EQ(scrcol(), 6);
}

TEST_F(textout, control_character_in_bold_text_stays_bold) {
    vidattr(attrbold);
    scrgoto(0, 4);
    puttext("a\x02"
            "b",
            0);
    EXPECT_EQ(text(4), "aBb");
    EXPECT_EQ(attr(4, 0), 0x0f);
    // Reverse of bold keeps the intensity bit: 0x70 with 0x08 gives 0x78.
    EXPECT_EQ(attr(4, 1), 0x78);
    EXPECT_EQ(attr(4, 2), 0x0f);
    EXPECT_EQ(curattr(), 0x0f);
}

TEST_F(textout, nul_and_cr_end_the_text) {
    // The bytes after the 0 would show up in the row if the text were read past its end.
    const byte withnul[] = {'a', 'b', 0, 'c', 'd', 0};
    scrgoto(0, 5);
    EXPECT_EQ(puttext(withnul, 0), 2);
    EXPECT_EQ(text(5), "ab");
    scrgoto(0, 6);
    EXPECT_EQ(puttext("ab\rcd", 0), 2);
    EXPECT_EQ(text(6), "ab");
    scrgoto(0, 7);
    EXPECT_EQ(puttext("", 0), 0);
    EXPECT_EQ(text(7), "");
}

TEST_F(textout, tabs_shown_in_reverse_on_the_screen) {
    tabshow();
    scrgoto(0, 8);
    puttext("a\tb", 0);
    EXPECT_EQ(attr(8, 0), 0x07);
    for (int c = 1; c < 8; ++c) EXPECT_EQ(attr(8, c), 0x70) << c;
    EXPECT_EQ(attr(8, 8), 0x07);

    vidattr(attrbold);
    scrgoto(0, 9);
    puttext("\tb", 0);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(attr(9, c), 0x78) << c;
    EXPECT_EQ(attr(9, 8), 0x0f);

    tabhide();
    // Bold stays on from one puttext to the next, so it has to be switched off before plain cells
    // can be expected.
    vidattr(attrunbold);
    scrgoto(0, 10);
    puttext("\tb", 0);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(attr(10, c), 0x07) << c;
}

// The start is both the cursor's column and the column given to puttext. The count written is in
// columns: 71 x, a tab of one column (71 % 8 is 7) and y make 73.
struct cutcase {
    std::string text;
    int start;
    int written;
    std::string drawn; // what the row shows from the start column on
};

TEST_F(textout, cut_at_the_last_display_column) {
    const std::string msg20 = "Not picked: no room!";
    // The limit of 79 is exclusive, so column 78 is the last one drawn. After 75 x a tab would
    // need 5 columns and end at 80, so it is dropped whole.
    const cutcase cases[] = {
        {msg20.substr(0, 19), 60, 19, msg20.substr(0, 19)}, // fills 60 to 78 exactly
        {msg20, 60, 19, msg20.substr(0, 19)},               // loses its last character
        {std::string(79, 'x'), 0, 79, std::string(79, 'x')},
        {std::string(85, 'x'), 0, 79, std::string(79, 'x')},
        // a tab that would cross the limit is not drawn, nor anything after it
        {std::string(75, 'x') + "\ty", 0, 75, std::string(75, 'x')},
        {std::string(76, 'x') + "\ty", 0, 76, std::string(76, 'x')},
        {std::string(71, 'x') + "\ty", 0, 73, std::string(71, 'x') + " y"},
        {"abc\tde", 73, 3, "abc"},
        {std::string(78, 'x') + "\x01", 0, 79, std::string(78, 'x') + "A"},
        {"\x01"
         "a",
         78, 1, "A"},
    };
    for (const cutcase& c : cases) {
        boot();
        // Here the row comes first, the other way round from scrgoto.
        pcsetcursor(12, 79);
        pcwritechar('#', 0x07, 1); // column 79 must keep its mark
        scrgoto(c.start, 12);
        EXPECT_EQ(puttext(c.text.c_str(), c.start), c.written) << c.text << " from " << c.start;
        std::string want = std::string(c.start, ' ') + c.drawn;
        // The start plus the drawn text must not exceed 79 columns, or this unsigned subtraction
        // wraps round.
        want += std::string(79 - want.size(), ' ') + "#";
        EXPECT_EQ(row(12), want) << c.text << " from " << c.start;
        EXPECT_EQ(scrcol(), c.start + c.written) << c.text;
    }
}

TEST_F(textout, start_column_sets_only_the_cut) {
    // The cursor stands at column 0, the text is cut as if it started at 70.
    scrgoto(0, 13);
    // The cut leaves 79 - 70 = 9 characters, though the row has room for all 14.
    EXPECT_EQ(puttext("abcdefghijklmn", 70), 9);
    EXPECT_EQ(text(13), "abcdefghi");
}

TEST_F(textout, newline_scrolls_the_whole_screen_from_the_bottom_row) {
    // Each row gets its own letter, A on row 0 to Y on row 24, so that a row's content tells where
    // it came from.
    for (int r = 0; r < gridrows; ++r) {
        pcsetcursor(r, 0);
        pcwritechar(static_cast<std::uint8_t>('A' + r), 0x07, 5);
    }
    // The cursor starts in the middle of the screen to show that the scroll and the move to row 24
    // do not depend on where it stands.
    scrgoto(40, 7);
    putnl();
    EXPECT_EQ(text(0), "BBBBB"); // the status row goes with the rest
    EXPECT_EQ(text(23), "YYYYY");
    EXPECT_EQ(text(24), "");
    EXPECT_EQ(scrcol(), 0);
    EXPECT_EQ(scrrow(), 24);
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
}

TEST_F(textout, cmdsay_writes_bold_and_starts_a_new_line) {
    scrgoto(0, 24);
    cmdsay("bad argument");
    // The message was written on row 24; the new line after it moved it up to row 23.
    EXPECT_EQ(text(23), "bad argument");
    EXPECT_EQ(attr(23, 0), 0x0f);
    EXPECT_EQ(attr(23, 11), 0x0f);
    // The message fills columns 0 to 11, so this is the first cell past it, which bold must not
    // reach.
    EXPECT_EQ(attr(23, 12), 0x07);
    EXPECT_EQ(text(24), "");
    EXPECT_EQ(attr(24, 0), 0x0f); // the new bottom row is blanked while bold is still on
    EXPECT_EQ(curattr(), 0x07);
    EXPECT_EQ(scrcol(), 0);
    EXPECT_EQ(scrrow(), 24);
}

TEST_F(textout, cmdsay_of_an_empty_message_only_scrolls) {
    pcsetcursor(24, 0);
    pcwritechar('z', 0x07, 3);
    pcsetcursor(0, 0);
    pcwritechar('s', 0x07, 3);
    scrgoto(0, 24);
    cmdsay("");
    // The mark from row 24 is one row higher, so the screen scrolled exactly once; the mark on row
    // 0 has gone off the top.
    EXPECT_EQ(text(23), "zzz");
    EXPECT_EQ(text(24), "");
    EXPECT_EQ(text(0), "");
    for (int r = 1; r < 23; ++r) EXPECT_EQ(text(r), "") << r;
}

} // namespace
} // namespace vela::test
