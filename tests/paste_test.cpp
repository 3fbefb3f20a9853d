// Pasted text: inserted at the cursor in edit and insert mode with each line break splitting the
// line, drawn once; cut short with a report where a line or the buffer is full; typed up to its
// first line break at a prompt; never recorded, never a key; a paste ends a replay.
#include "support/bufarea.h"
#include "support/harness.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "shell/modes.h"
#include "status/status.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

struct paste : fixture {};

const strings three = {"alpha beta", "gamma", "delta"};

void pushpaste(const std::string& text, int piece = 0) {
    headlesspaste(text.data(), static_cast<int>(text.size()), piece);
}

// Line 2 of the three on row 2, the cursor in column col.
void start(int col) {
    setlines(three);
    showat(2, 2);
    scrgoto(col, 2);
    lnseekcol(col);
}

// A line as the screen shows it: tabs to the next multiple of 8.
std::string shown(const std::string& line) {
    std::string out;
    for (char ch : line) {
        if (ch != '\t')
            out += ch;
        else
            out.append(8 - out.size() % 8, ' ');
    }
    return out;
}

strings stored() {
    lnstore();
    return lines();
}

struct pastecase {
    const char* name;
    int col;           // the cursor's column on "gamma" (past its end: 5 and more)
    std::string text;  // as the keyboard gives it: each line break a CR
    strings want;      // the lines afterwards
    int line, row, at; // the current line, the cursor's row and column afterwards
};

// The three lines with n empty lines before "gamma".
strings blanksbefore(int n) {
    strings v = three;
    v.insert(v.begin() + 1, static_cast<std::size_t>(n), "");
    return v;
}

const pastecase cases[] = {
    {"one line", 2, "XY", {"alpha beta", "gaXYmma", "delta"}, 2, 2, 4},
    {"lines", 2, "one\rtwo\rthree", {"alpha beta", "gaone", "two", "threemma", "delta"}, 4, 4, 5},
    {"ending in a line break", 2, "x\r", {"alpha beta", "gax", "mma", "delta"}, 3, 3, 0},
    {"only line breaks", 0, "\r\r", blanksbefore(2), 4, 4, 0},
    {"at the end of the line", 5, "!\rnew", {"alpha beta", "gamma!", "new", "delta"}, 3, 3, 3},
    {"past the end: blanks up to the cursor",
     8,
     "Z",
     {"alpha beta", "gamma   Z", "delta"},
     2,
     2,
     9},
    {"past the end, a line break first", 8, "\rZ", {"alpha beta", "gamma", "Z", "delta"}, 3, 3, 1},
    {"a tab and code page 437 bytes",
     0,
     "a\tb\xcd\xcc ",
     {"alpha beta", "a\tb\xcd\xcc gamma", "delta"},
     2,
     2,
     12},
    {"down to the last row", 0, std::string(22, '\r'), blanksbefore(22), 24, 24, 0},
    {"past the last row: the cursor's line in the middle", 0, std::string(30, '\r'),
     blanksbefore(30), 32, 12, 0},
};

TEST_F(paste, goes_in_at_the_cursor_in_both_modes) {
    for (mode (*run)() : {insertmode, editmode}) {
        for (const pastecase& c : cases) {
            std::string name = std::string(c.name) + (run == insertmode ? " (insert)" : " (edit)");
            boot();
            start(c.col);
            pushpaste(c.text);
            press(key::tocommand);
            EXPECT_EQ(run(), mode::command) << name;
            EXPECT_EQ(curline, c.line) << name;
            EXPECT_EQ(cursor(), std::make_pair(c.row, c.at)) << name;
            EXPECT_EQ(text(c.row), shown(edit()))
                << name << ": the cursor's row shows the edit line";
            for (int r = 1; r <= 24; ++r) {
                std::size_t line = static_cast<std::size_t>(curline - c.row + r);
                std::string want = line <= c.want.size() ? c.want[line - 1] : "";
                if (r != c.row) {
                    EXPECT_EQ(text(r), want) << name << ": row " << r;
                }
            }
            EXPECT_EQ(stored(), c.want) << name;
            EXPECT_EQ(bufchanged(), 1) << name;
        }
    }
}

TEST_F(paste, into_an_empty_buffer) {
    setlines({});
    showat(1, 1);
    pushpaste("a\rb\r");
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(curline, 3);
    EXPECT_EQ(cursor(), std::make_pair(3, 0));
    EXPECT_EQ(stored(), (strings{"a", "b", ""}));
}

TEST_F(paste, rows_below_move_down_and_the_status_line_shows_the_new_line) {
    start(2);
    pushpaste("one\rtwo");
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(text(1), "alpha beta");
    EXPECT_EQ(text(2), "gaone");
    EXPECT_EQ(text(3), "twomma");
    EXPECT_EQ(text(4), "delta");
    EXPECT_EQ(text(0).substr(0, 12), "line: 3     ");
}

TEST_F(paste, read_in_pieces_as_in_one) {
    std::string text = "first line\rsecond\t2\rthird";
    start(0);
    pushpaste(text);
    press(key::tocommand);
    insertmode();
    strings whole = stored();
    std::vector<std::string> rows;
    for (int r = 1; r <= 5; ++r) rows.push_back(row(r));
    boot();
    start(0);
    pushpaste(text, 3);
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(stored(), whole);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(row(r), rows[r - 1]) << "row " << r;
}

TEST_F(paste, is_drawn_once_and_not_per_character) {
    start(0);
    pcresetwrites();
    pushpaste(std::string(60, 'x'));
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(edit(), std::string(60, 'x') + "gamma");
    // One draw of the row is 80 cells; a draw for each character would be thousands.
    EXPECT_LE(pcrowwrites(2), 2 * 80);
    for (int r = 3; r <= 24; ++r) EXPECT_EQ(pcrowwrites(r), 0) << "row " << r;
}

struct cutcase {
    const char* name;
    std::string text;
    strings want; // the lines when the report waits, the edit line stored
    std::string report;
};

TEST_F(paste, text_that_does_not_fit_stops_the_paste_and_says_how_far_it_went) {
    const std::string x90(90, 'x'), x74(74, 'x');
    const cutcase cuts[] = {
        {"79 columns",
         x90,
         {"alpha beta", "ga" + x74 + "mma", "delta"},
         "error: paste cut in line 1 of 1: line full"},
        {"the second of three lines",
         "a\r" + x90 + "\rc\r",
         {"alpha beta", "gaa", std::string(76, 'x') + "mma", "delta"},
         "error: paste cut in line 2 of 3: line full"},
        {"79 columns with a tab",
         "\t\t\t\t\t\t\t\t\t\t",
         {"alpha beta", "ga\t\t\t\t\t\t\t\t\tmma", "delta"},
         "error: paste cut in line 1 of 1: line full"},
    };
    for (const cutcase& c : cuts) {
        boot();
        start(2);
        pushpaste(c.text);
        EXPECT_EQ(firstreport([] { insertmode(); }), c.report) << c.name;
        EXPECT_EQ(stored(), c.want) << c.name;
    }
}

TEST_F(paste, a_full_buffer_stops_the_paste_at_the_line_break) {
    setlines({"top"});
    fillto(10);
    bufseek(1);
    lnload();
    scrgoto(3, 1);
    lnsetcur(3);
    pushpaste("12345\rabcdefgh\rnever");
    std::string report = firstreport([] { insertmode(); });
    EXPECT_EQ(report, "error: paste cut in line 2 of 3: buffer full");
    strings got = stored();
    EXPECT_EQ(got[0], "top12345");
    EXPECT_EQ(got[1].substr(0, 3), "abc");
    EXPECT_EQ(got[1].find('n'), std::string::npos);
}

TEST_F(paste, at_a_prompt_only_the_first_line_is_typed) {
    const struct {
        const char* name;
        std::string text;
        int col;
        std::string want;
    } prompts[] = {
        {"two lines", "load x\rdos\r", 0, "load x"},
        {"a tab and high bytes kept", "a\tb\xcd", 0, "a\tb\xcd"},
        {"cut at the end of the row", std::string(20, '9'), 66, std::string(12, '9')},
        {"a line break first", "\rdos", 0, ""},
    };
    for (const auto& p : prompts) {
        boot();
        scrgoto(0, 24);
        pushpaste(p.text);
        press(key::newline);
        byte buf[80] = {};
        promptline(buf, p.col);
        EXPECT_EQ(str(buf), p.want) << p.name;
        EXPECT_EQ(headlesspending(), 0) << p.name << ": Enter, not the paste, ended the prompt";
    }
}

TEST_F(paste, typed_after_text_at_a_prompt_and_before_more) {
    scrgoto(0, 24);
    type("ab");
    pushpaste("cd\ref");
    type("g");
    press(key::newline);
    byte buf[80] = {};
    promptline(buf, 0);
    EXPECT_EQ(str(buf), "abcdg");
    EXPECT_EQ(text(24), " abcdg");
}

TEST_F(paste, is_neither_recorded_nor_a_key) {
    start(2);
    startrecording();
    pushpaste("\xcd\xcc"); // the recorder's own keys as pasted text
    press({'k', key::tocommand});
    insertmode();
    EXPECT_EQ(recording(), 1);
    EXPECT_EQ(recorded(), (std::vector<int>{'k', 0x1b}));
    EXPECT_EQ(stored()[1], "ga\xcd\xcckmma");
}

TEST_F(paste, ends_a_replay_as_a_key_does_and_goes_in) {
    start(0);
    press({key::record, 'r', key::record});
    press(key::replay);
    headlesspaste("P", 1, 0, 0); // waiting when the replay looks for a key
    press(key::tocommand);
    setcount(50);
    insertmode();
    EXPECT_EQ(recorderstate().replaying, 0);
    EXPECT_EQ(stored()[1], "rPgamma");
}

TEST_F(paste, dropped_where_any_key_is_the_answer) {
    start(0);
    pushpaste("y");
    press('n');
    EXPECT_EQ(getkey(), 'n');
    EXPECT_EQ(headlesspasted(), 0);
    pushpaste("text", 0);
    press('x');
    usererr("some error"); // the report is dismissed by the key, not by the paste
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(headlesspasted(), 0);
}

TEST_F(paste, stops_a_long_operation_and_its_text_is_dropped) {
    headlesspaste("abc", 3, 0, 0);
    press('q');
    EXPECT_EQ(keystop(), 1);
    EXPECT_EQ(getkey(), 'q');
    EXPECT_EQ(headlesspasted(), 0);
}

} // namespace
} // namespace vela::test
