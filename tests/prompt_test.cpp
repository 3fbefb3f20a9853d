// The prompt line: the blinking mark, the keys that end, erase or are ignored, the limit of
// 78 - col characters, the bytes stored, and the tracked cursor kept on the next character's
// cell while the text is typed.
#include "support/harness.h"

#include "support/waits.h"

#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/video.h"
#include "platform/screen.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

struct prompt : fixture {};

constexpr byte unwritten = 0xee;

TEST_F(prompt, enter_at_once_yields_an_empty_text) {
    byte buf[80];
    std::fill(std::begin(buf), std::end(buf), unwritten);
    scrgoto(0, 24);
    press(key::enter);
    promptline(buf, 0);
    EXPECT_EQ(buf[0], NUL);
    EXPECT_EQ(buf[1], unwritten);
    EXPECT_EQ(text(24), "");
    EXPECT_EQ(attr(24, 0), 0x07);
    EXPECT_EQ(curattr(), 0x07);
}

TEST_F(prompt, mark_and_text_while_typing) {
    pcsetcursor(24, 0);
    pcwritechar('#', 0x07, gridcols);
    scrgoto(3, 24);
    type("abc");
    stopatwait();
    byte buf[80];
    EXPECT_THROW(promptline(buf, 15), waiting);
    EXPECT_EQ(text(24), std::string(15, '#') + ">abc"); // cleared from the mark on
    EXPECT_EQ(attr(24, 14), 0x07);
    EXPECT_EQ(attr(24, 15), 0x8f);                                   // bright and blinking
    for (int c = 16; c < 19; ++c) EXPECT_EQ(attr(24, c), 0x0f) << c; // bright and steady
    EXPECT_EQ(cursor(), std::make_pair(24, 19));
    EXPECT_EQ(scrcol(), 19);
    EXPECT_EQ(scrrow(), 24);
}

TEST_F(prompt, enter_keeps_the_text_and_blanks_the_mark) {
    scrgoto(0, 24);
    script({"abc", key::enter});
    byte buf[80];
    promptline(buf, 0);
    EXPECT_EQ(str(buf), "abc");
    EXPECT_EQ(row(24).substr(0, 5), " abc ");
    EXPECT_EQ(attr(24, 0), 0x07);
    EXPECT_EQ(attr(24, 1), 0x0f);
    EXPECT_EQ(curattr(), 0x07);
}

TEST_F(prompt, keys) {
    const struct {
        const char* what;
        std::initializer_list<keystep> keys;
        std::string text;
        std::string shown; // the row from the mark's column on, after Enter
    } cases[] = {
        {"backspace erases the last character", {"abc", key::bksp, key::enter}, "ab", " ab"},
        {"left erases the last character",
         {"abc", key::left, key::left, "x", key::enter},
         "ax",
         " ax"},
        {"erasing nothing does nothing", {key::bksp, key::left, "q", key::enter}, "q", " q"},
        {"F6 erases the whole text", {"abc", key::undo, "x", key::enter}, "x", " x"},
        {"F6 then backspace", {"abc", key::undo, key::bksp, key::enter}, "", ""},
        {"control keys, Esc, F1 and End are ignored",
         {"a", 27, 1, 3, 6, 10, 11, 12, 15, 21, 31, 127, "b", key::enter},
         "ab",
         " ab"},
        {"a tab is one byte and one cell", {"a", key::tab, "b", key::enter}, "a\tb", " a\tb"},
        {"codes of 128 and above are bytes",
         {"a", 128, 200, 209, 255, key::enter},
         "a\x80\xc8\xd1\xff",
         " a\x80\xc8\xd1\xff"},
        {"grey minus and plus after getkey has acted on them",
         {"a", key::record, key::replay, key::enter},
         "a\xcc\xcd",
         " a\xcc\xcd"},
    };
    for (const auto& c : cases) {
        boot();
        scrgoto(0, 24);
        script(c.keys);
        byte buf[80];
        std::fill(std::begin(buf), std::end(buf), unwritten);
        promptline(buf, 10);
        EXPECT_EQ(str(buf), c.text) << c.what;
        EXPECT_EQ(row(24).substr(10), c.shown + std::string(70 - c.shown.size(), ' ')) << c.what;
        EXPECT_EQ(headlesspending(), 0) << c.what;
    }
}

TEST_F(prompt, erasing_redraws_and_keeps_the_cursor_on_the_next_cell) {
    scrgoto(0, 24);
    script({"abcd", key::bksp, key::bksp});
    stopatwait();
    byte buf[80];
    EXPECT_THROW(promptline(buf, 5), waiting);
    EXPECT_EQ(text(24), "     >ab");
    EXPECT_EQ(attr(24, 7), 0x0f);
    EXPECT_EQ(cursor(), std::make_pair(24, 8));
    EXPECT_EQ(scrcol(), 8);
}

TEST_F(prompt, exit_codes_leave_the_code_in_the_first_byte) {
    for (int code : {key::edit, key::insert}) {
        boot();
        scrgoto(0, 24);
        script({"abc", code});
        byte buf[80];
        std::fill(std::begin(buf), std::end(buf), unwritten);
        promptline(buf, 0);
        EXPECT_EQ(buf[0], code);
        EXPECT_EQ(buf[1], 'b') << "nothing else is written";
        EXPECT_EQ(buf[2], 'c');
        EXPECT_EQ(buf[3], unwritten) << "no NUL is stored";
        EXPECT_EQ(text(24), ">abc"); // the row is left as it is
        EXPECT_EQ(curattr(), 0x07) << "bright is off";
    }
    boot();
    scrgoto(0, 24);
    press(key::insert);
    byte buf[80];
    promptline(buf, 0);
    EXPECT_EQ(buf[0], key::insert);
    EXPECT_EQ(text(24), ">");
}

TEST_F(prompt, at_most_78_minus_col_characters) {
    const struct { int col, limit; } cases[] = {{0, 78}, {15, 63}, {66, 12}, {77, 1}};
    for (const auto& c : cases) {
        boot();
        scrgoto(0, 24);
        std::string typed;
        for (int i = 0; i <= c.limit; ++i) typed += static_cast<char>('a' + i % 26);
        type(typed.c_str());
        press(key::enter);
        byte buf[80];
        promptline(buf, c.col);
        EXPECT_EQ(str(buf), typed.substr(0, c.limit)) << "col " << c.col;
        EXPECT_EQ(pccell(24, 78).ch, static_cast<byte>(typed[c.limit - 1])) << "col " << c.col;
        EXPECT_EQ(pccell(24, 79).ch, ' ') << "col " << c.col;
    }
}

TEST_F(prompt, a_full_line) {
    // A full line takes no more, but a character erased makes room for one.
    scrgoto(0, 24);
    script({"abcdefghijklm", key::bksp, "xy", key::enter});
    byte buf[13];
    promptline(buf, 66);
    EXPECT_EQ(str(buf), "abcdefghijkx");
}

TEST_F(prompt, stays_on_the_cursors_row) {
    scrgoto(3, 7);
    script({"hi", key::enter});
    byte buf[80];
    promptline(buf, 15);
    EXPECT_EQ(text(7), std::string(16, ' ') + "hi");
    EXPECT_EQ(scrrow(), 7);
    EXPECT_EQ(text(24), "");
}

TEST_F(prompt, a_status_redraw_during_the_input_puts_the_cursor_back_on_the_next_cell) {
    // Grey minus starts a recording, and its message redraws row 0 while the input goes on.
    scrgoto(0, 24);
    script({"ab", key::record, "c", key::enter});
    byte buf[80];
    promptline(buf, 0);
    EXPECT_EQ(str(buf), "ab\xcc"
                        "c");
    EXPECT_EQ(text(24), " ab\xcc"
                        "c");
    EXPECT_EQ(row(0).substr(12, 11), "column: 3  ");
    EXPECT_EQ(text(0).substr(60), "record");
}

TEST_F(prompt, the_replays_pass_mark_is_ignored) {
    press({key::record, 'h', 'i', key::record, key::replay});
    for (int i = 0; i < 5; ++i) getkey();
    ASSERT_EQ(recorderstate().replaying, 1);
    scrgoto(0, 24);
    press(key::enter); // after the replayed h, i and the 0 of the pass end
    byte buf[80];
    promptline(buf, 0);
    EXPECT_EQ(str(buf), "hi");
    EXPECT_EQ(text(24), " hi");
}

TEST_F(prompt, a_line_typed_while_recording_is_recorded) {
    press(key::record);
    getkey();
    scrgoto(0, 24);
    script({"ab", key::bksp, key::enter});
    byte buf[80];
    promptline(buf, 0);
    const std::uint16_t* rec = recorderstate().recbuf;
    EXPECT_EQ(std::vector<int>(rec, rec + 5), (std::vector<int>{'a', 'b', 8, 13, 0}));
}

} // namespace
} // namespace vela::test
