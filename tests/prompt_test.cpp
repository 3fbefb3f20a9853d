// The prompt line: the blinking mark, the keys that end, erase or are ignored, the limit of
// 78 - col characters, the bytes stored, and the tracked cursor kept on the next character's
// cell while the text is typed. The command prompt: lines longer than the row (what the row
// shows, what the buffer receives, the size never passed), pasted paths, and the idle work run
// once the prompt is drawn.
#include "support/harness.h"

#include "support/waits.h"

#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/video.h"
#include "platform/pcgrid.h"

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
    press(key::newline);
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
    script({"abc", key::newline});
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
        {"backspace erases the last character", {"abc", key::delunder, key::newline}, "ab", " ab"},
        {"left erases the last character",
         {"abc", key::charleft, key::charleft, "x", key::newline},
         "ax",
         " ax"},
        {"erasing nothing does nothing",
         {key::delunder, key::charleft, "q", key::newline},
         "q",
         " q"},
        {"F6 erases the whole text", {"abc", key::undoline, "x", key::newline}, "x", " x"},
        {"F6 then backspace", {"abc", key::undoline, key::delunder, key::newline}, "", ""},
        {"control keys, Esc, F1 and End are ignored",
         {"a", 27, 1, 3, 6, 10, 11, 12, 15, 21, 31, 127, "b", key::newline},
         "ab",
         " ab"},
        {"a tab is one byte and one cell", {"a", key::tab, "b", key::newline}, "a\tb", " a\tb"},
        {"codes of 128 and above are bytes",
         {"a", 128, 200, 209, 255, key::newline},
         "a\x80\xc8\xd1\xff",
         " a\x80\xc8\xd1\xff"},
        {"grey minus and plus after getkey has acted on them",
         {"a", key::record, key::replay, key::newline},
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
    script({"abcd", key::delunder, key::delunder});
    stopatwait();
    byte buf[80];
    EXPECT_THROW(promptline(buf, 5), waiting);
    EXPECT_EQ(text(24), "     >ab");
    EXPECT_EQ(attr(24, 7), 0x0f);
    EXPECT_EQ(cursor(), std::make_pair(24, 8));
    EXPECT_EQ(scrcol(), 8);
}

TEST_F(prompt, exit_codes_leave_the_code_in_the_first_byte) {
    for (int code : {key::toedit, key::toinsert}) {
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
    press(key::toinsert);
    byte buf[80];
    promptline(buf, 0);
    EXPECT_EQ(buf[0], key::toinsert);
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
        press(key::newline);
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
    script({"abcdefghijklm", key::delunder, "xy", key::newline});
    byte buf[13];
    promptline(buf, 66);
    EXPECT_EQ(str(buf), "abcdefghijkx");
}

TEST_F(prompt, stays_on_the_cursors_row) {
    scrgoto(3, 7);
    script({"hi", key::newline});
    byte buf[80];
    promptline(buf, 15);
    EXPECT_EQ(text(7), std::string(16, ' ') + "hi");
    EXPECT_EQ(scrrow(), 7);
    EXPECT_EQ(text(24), "");
}

TEST_F(prompt, a_status_redraw_during_the_input_puts_the_cursor_back_on_the_next_cell) {
    // Grey minus starts a recording, and its message redraws row 0 while the input goes on.
    scrgoto(0, 24);
    script({"ab", key::record, "c", key::newline});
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
    press(key::newline); // after the replayed h, i and the 0 of the pass end
    byte buf[80];
    promptline(buf, 0);
    EXPECT_EQ(str(buf), "hi");
    EXPECT_EQ(text(24), " hi");
}

TEST_F(prompt, a_line_typed_while_recording_is_recorded) {
    press(key::record);
    getkey();
    scrgoto(0, 24);
    script({"ab", key::delunder, key::newline});
    byte buf[80];
    promptline(buf, 0);
    EXPECT_EQ(recorded(), (std::vector<int>{'a', 'b', 8, 13}));
    EXPECT_EQ(recorderstate().recbuf[4], 0);
}

// --- the command prompt: a line longer than the row ---------------------------------------------

// n characters that tell their places apart: the digits of each index's last place, with a letter
// at every tenth.
std::string longtext(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i % 10 == 9 ? static_cast<char>('a' + i / 10 % 26) : '0' + i % 10;
    return s;
}

// What row 24 shows from column 1 on for a line of the text: the whole line when it fits in
// columns 1 to 78, else the marker and the line's last 77 characters.
std::string shown(const std::string& t) {
    return t.size() <= 78 ? t : "<" + t.substr(t.size() - 77);
}

struct cmdprompt : prompt {
    byte line[cmdlinesize + 8];
    void SetUp() override {
        prompt::SetUp();
        std::fill(std::begin(line), std::end(line), unwritten);
        scrgoto(0, 24);
    }
    int run(int size = cmdlinesize) { return promptcommand(line, size, nullptr); }
    // Runs the prompt until it waits for a key the script does not hold.
    void runtowait() {
        stopatwait();
        EXPECT_THROW(run(), waiting);
    }
};

TEST_F(cmdprompt, typed_lines_of_any_length) {
    for (int n : {10, 78, 79, 200, 4000}) {
        SCOPED_TRACE(n);
        boot();
        scrgoto(0, 24);
        const std::string t = longtext(n);
        type(t.c_str());
        runtowait();
        EXPECT_EQ(text(24), ">" + shown(t));
        EXPECT_EQ(cursor(), std::make_pair(24, n < 78 ? 1 + n : 79));
        EXPECT_EQ(scrcol(), n < 78 ? 1 + n : 79);
        EXPECT_EQ(attr(24, 1), n > 78 ? 0x78 : 0x0f) << "the marker in reverse";
        EXPECT_EQ(attr(24, 2), 0x0f);
        EXPECT_EQ(pccell(24, 79).ch, ' ') << "column 79 is never written";

        boot();
        scrgoto(0, 24);
        type(t.c_str());
        press(key::newline);
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(str(line), t) << "the whole line";
        EXPECT_EQ(text(24), " " + shown(t)) << "the line stays on the row";
        EXPECT_EQ(curattr(), 0x07);
    }
}

TEST_F(cmdprompt, erasing_a_long_line) {
    const std::string t = longtext(80);
    const struct {
        const char* what;
        std::vector<keystep> keys;
        std::string text;
    } cases[] = {
        {"backspace, still longer than the row", {key::delunder}, t.substr(0, 79)},
        {"backspace and left, back on the row", {key::delunder, key::charleft}, t.substr(0, 78)},
        {"and one more", {key::delunder, key::charleft, key::delunder}, t.substr(0, 77)},
        {"F6 erases the whole line", {key::undoline}, ""},
        {"F6, then typed from the start", {key::undoline, "xy"}, "xy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        scrgoto(0, 24);
        type(t.c_str());
        script(c.keys);
        runtowait();
        EXPECT_EQ(text(24), ">" + shown(c.text));
        EXPECT_EQ(cursor(), std::make_pair(24, std::min<int>(1 + c.text.size(), 79)));
        EXPECT_EQ(attr(24, 1), c.text.size() > 78 ? 0x78 : 0x0f);
        boot();
        scrgoto(0, 24);
        type(t.c_str());
        script(c.keys);
        press(key::newline);
        run();
        EXPECT_EQ(str(line), c.text);
    }
}

TEST_F(cmdprompt, the_line_never_passes_the_size_given) {
    // 99 characters fit in 100 bytes; the rest is dropped and said.
    type(longtext(120).c_str());
    press(key::newline);
    EXPECT_EQ(run(100), -1);
    EXPECT_EQ(str(line), longtext(99));
    EXPECT_EQ(line[100], unwritten);

    // The whole command line: a path of PATH_MAX bytes after the longest word and a blank.
    boot();
    scrgoto(0, 24);
    type(longtext(cmdlinesize).c_str());
    press(key::newline);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(str(line), longtext(cmdlinesize - 1));
    EXPECT_EQ(line[cmdlinesize], unwritten);

    // A size beyond what the prompt holds is taken as what it holds.
    boot();
    scrgoto(0, 24);
    type(longtext(cmdlinesize).c_str());
    press(key::newline);
    EXPECT_EQ(promptcommand(line, sizeof line, nullptr), -1);
    EXPECT_EQ(str(line).size(), static_cast<std::size_t>(cmdlinesize - 1));

    // Erasing does not make a cut line whole; F6 starts a new one.
    boot();
    scrgoto(0, 24);
    type(longtext(110).c_str());
    script({key::delunder, "x", key::newline});
    EXPECT_EQ(run(100), -1);
    boot();
    scrgoto(0, 24);
    type(longtext(110).c_str());
    script({key::undoline, "x", key::newline});
    EXPECT_EQ(run(100), 1);
    EXPECT_EQ(str(line), "x");
}

TEST_F(cmdprompt, a_pasted_line_is_typed_whole) {
    const std::string path = "/srv/" + longtext(3995);
    headlesspaste(path.data(), static_cast<int>(path.size()), 100);
    runtowait();
    EXPECT_EQ(text(24), ">" + shown(path));
    EXPECT_EQ(cursor(), std::make_pair(24, 79));
    EXPECT_EQ(headlesspasted(), 4000);

    boot();
    scrgoto(0, 24);
    type("name ");
    const std::string pasted = path + "\rdos\r";
    headlesspaste(pasted.data(), static_cast<int>(pasted.size()));
    press(key::newline);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(str(line), "name " + path) << "up to the first line break";

    boot();
    scrgoto(0, 24);
    const std::string toolong = longtext(cmdlinesize + 50);
    headlesspaste(toolong.data(), static_cast<int>(toolong.size()));
    press(key::newline);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(str(line), toolong.substr(0, cmdlinesize - 1));
}

std::string idlerow;
int idlecalls;

TEST_F(cmdprompt, idle_work_runs_once_the_prompt_is_drawn) {
    idlerow.clear();
    idlecalls = 0;
    pcsetcursor(24, 0);
    pcwritechar('#', 0x07, gridcols);
    script({"ab", key::delunder, "c", key::newline});
    promptcommand(line, cmdlinesize, [] {
        idlerow = text(24);
        ++idlecalls;
        EXPECT_EQ(headlesspending(), 5) << "before the first key is taken";
        EXPECT_EQ(cursor(), std::make_pair(24, 1));
        vidattr(attrunbold); // as a status-line redraw leaves it
    });
    EXPECT_EQ(idlecalls, 1);
    EXPECT_EQ(idlerow, ">");
    EXPECT_EQ(str(line), "ac");
    EXPECT_EQ(attr(24, 1), 0x0f) << "the text is bright after the idle work too";
    EXPECT_EQ(attr(24, 2), 0x0f);
}

} // namespace
} // namespace vela::test
