// Undo and redo through the keys and the command words, with the editor's own modes running on
// scripted keys: one row per kind of step (the text before and after, after undo and after redo,
// the current line and the marks), the commands that start the history afresh, the bounds of the
// history area, where the changed line is shown, and a model of the text that random sequences
// of every kind of step, undo and redo are checked against.
#include "support/bufarea.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/screenrule.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "buffer/undo.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "files/filestate.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "platform/scancodes.h"
#include "platform/termkeys.h"
#include "shell/shell.h"

#include <random>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace vela::test {
namespace {

struct undo : fixture {
    tempdir dir;
};

const strings five = {"one", "two", "three", "four", "five"};

constexpr keypair delkey{scan::del, 0};        // Del, which gives the code of Ctrl-Z
constexpr keypair altbksp{scan::backspace, 0}; // Alt-Backspace

// One key of a script: text typed, a key code, a keystroke pair, or (key::paste) the row's
// pasted text.
using stroke = std::variant<std::string, int, keypair>;

void queue(const std::vector<stroke>& keys, const std::string& pasted = "") {
    for (const stroke& k : keys) {
        if (const int* code = std::get_if<int>(&k); code && *code == key::paste)
            headlesspaste(pasted.data(), static_cast<int>(pasted.size()));
        else if (code)
            press(*code);
        else if (const keypair* p = std::get_if<keypair>(&k))
            headlesspush(*p);
        else
            type(std::get<std::string>(k).c_str());
    }
}

// The editor runs from the mode on the keys queued, until it waits for a key that is not there.
void run(mode first = mode::edit) {
    stopatwait();
    try {
        modeloop(first);
        ADD_FAILURE() << "the editor left";
    } catch (const waiting&) {
    }
    headlessonempty(nullptr);
}

void keys(const std::vector<stroke>& k, const std::string& pasted = "") {
    queue(k, pasted);
    run();
}

// The keys from command mode, entered anew where the cursor is.
void cmdkeys(const std::vector<stroke>& k) {
    queue(k);
    run(mode::command);
}

// How many text rows show the text.
int shows(const std::string& said) {
    int n = 0;
    for (int r = 1; r <= 24; ++r) n += text(r) == said;
    return n;
}

std::string num(int n) {
    return std::to_string(n);
}

std::pair<int, int> marks() {
    return {marktop, markend};
}

// The first text row that breaks the screen rule (row r shows line curline + (r - scrrow), the
// cursor's row the edit line), or 0.
int rulebroken() {
    strings all = lines();
    for (int r = 1; r <= 24; ++r) {
        int n = curline + (r - scrrow());
        std::string want = r == scrrow() ? edit()
                           : n >= 1 && n <= static_cast<int>(all.size())
                               ? all[static_cast<std::size_t>(n - 1)]
                               : "";
        if (text(r) != onscreen(want) || looks(r) != looksof(want)) return r;
    }
    return cursor() == std::make_pair(scrrow(), scrcol()) ? 0 : -1;
}

struct stepcase {
    const char* name;
    std::vector<stroke> keys; // from line 2 on row 2, column 0, marks on lines 4 and 5
    strings after;
    int undoline, redoline;        // current after undo and after redo
    std::pair<int, int> undomarks; // the marks after undo
    std::pair<int, int> redomarks; // and after redo
    std::string pasted = "";       // what key::paste pastes
    strings before = five;         // the text the keys start from
    void (*setup)() = nullptr;     // run before the keys, after the text is set
};

const std::pair<int, int> kept{4, 5}, none{-1, -1};

// A recording of Del, made before the row's keys; each replay pass deletes one line.
void recorddel() {
    keys({key::record, key::delline, key::record});
    setcount(3);
    undoclear();
}

// A full text area: 59,818 bytes of text, the most it holds. Clear asks because it has changed.
void fulltext() {
    fillto(1);
    bufseek(2);
    lnload();
    touch();
}

void changed() {
    touch();
}

strings fullarea() {
    boot();
    fillto(1);
    return lines();
}

TEST_F(undo, each_kind_of_step_goes_back_and_forth_whole) {
    writefile("ap", "x\ny\n");
    const strings eight = numbered("line ", 8);
    const strings full = fullarea();
    const strings twoaway = {"one", "three", "four", "five"};
    // clang-format off
    const stepcase cases[] = {
        {"a stored edit line", {"X", key::linedown}, {"one", "Xwo", "three", "four", "five"},
         2, 2, kept, kept},
        {"Ins", {key::openline}, {"one", "", "two", "three", "four", "five"}, 2, 2, kept, kept},
        {"Enter in insert mode", {key::toinsert, key::newline, key::toedit},
         {"one", "two", "", "three", "four", "five"}, 3, 3, kept, kept},
        {"Alt-1", {key::charright, key::split}, {"one", "t", "wo", "three", "four", "five"},
         2, 2, kept, kept},
        {"Alt-2", {key::linedown, key::join}, {"one", "twothree", "four", "five"}, 2, 2, kept, {4, -1}},
        {"Del", {delkey}, twoaway, 2, 2, kept, {4, -1}},
        {"Ctrl-Z", {key::delline}, twoaway, 2, 2, kept, {4, -1}},
        {"F10", {key::linedown, key::linedown, key::marktop, key::linedown, key::markend, key::pick,
                 key::lineup, key::lineup, key::lineup, key::put},
         {"one", "four", "five", "two", "three", "four", "five"}, 2, 2, none, none},
        {"a paste of two lines", {key::paste}, {"one", "p", "qtwo", "three", "four", "five"},
         2, 2, kept, kept, "p\rq"},
        {"delete", {key::tocommand, "delete 2 3\r", key::toedit}, {"one", "four", "five"},
         2, 2, none, none},
        {"move", {key::tocommand, "move 4 2 2\r", key::toedit}, {"one", "four", "five", "two", "three"},
         2, 2, none, none},
        {"copy", {key::tocommand, "copy 1 6 2\r", key::toedit},
         {"one", "two", "three", "four", "five", "one", "two"}, 6, 6, none, none},
        {"change", {key::tocommand, "change 1 5\ro\r0\r", key::toedit},
         {"0ne", "tw0", "three", "f0ur", "five"}, 1, 1, kept, kept},
        {"append", {key::linedown, key::tocommand, "append ap\r", key::toedit},
         {"one", "two", "x", "y", "three", "four", "five"}, 3, 3, kept, kept},
        {"clear answered y", {key::tocommand, "clear\ry", key::toedit}, {}, 1, 1, kept, none,
         "", five, changed},
        {"a replay with count 3", {key::replay}, {"line 1", "line 6", "line 7", "line 8"},
         2, 2, kept, {4, -1}, "", eight, recorddel},
        {"clear of a full text area", {key::tocommand, "clear\ry", key::toedit}, {}, 1, 1, kept, none,
         "", full, fulltext},
    };
    // clang-format on
    for (const stepcase& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        setlines(c.before);
        showat(2, 2);
        if (c.setup) c.setup();
        strings before = lines();
        setmarktop(4);
        setmarkend(5);
        keys(c.keys, c.pasted);
        ASSERT_EQ(lines(), c.after);

        keys({key::undostep});
        EXPECT_EQ(lines(), before) << "after undo";
        EXPECT_EQ(curline, c.undoline) << "after undo";
        EXPECT_EQ(marks(), c.undomarks) << "after undo";
        EXPECT_EQ(bufchanged(), 1) << "after undo";
        EXPECT_EQ(lndirty, 0);
        EXPECT_EQ(rulebroken(), 0) << "after undo";

        keys({key::redostep});
        EXPECT_EQ(lines(), c.after) << "after redo";
        EXPECT_EQ(curline, c.redoline) << "after redo";
        EXPECT_EQ(marks(), c.redomarks) << "after redo";
        EXPECT_EQ(rulebroken(), 0) << "after redo";

        keys({key::undostep, key::undostep});
        EXPECT_EQ(lines(), before) << "one step only";
        EXPECT_EQ(message(), "nothing to undo");
    }
}

TEST_F(undo, alt_backspace_is_a_twin_of_alt_u_and_both_work_in_insert_mode) {
    setlines(five);
    showat(2, 2);
    keys({key::toinsert, "ab", key::newline, "cd", key::linedown});
    ASSERT_EQ(lines(), (strings{"one", "abtwo", "cd", "three", "four", "five"}));
    // The stored "cd", the Enter, the stored "ab": three steps, taken back in insert mode.
    keys({key::toinsert, altbksp});
    EXPECT_EQ(lines(), (strings{"one", "abtwo", "", "three", "four", "five"}));
    keys({key::toinsert, key::undostep, altbksp});
    EXPECT_EQ(lines(), five);
    EXPECT_EQ(edit(), "two");
    keys({key::toinsert, key::redostep, key::redostep, key::redostep});
    EXPECT_EQ(lines(), (strings{"one", "abtwo", "cd", "three", "four", "five"}));
    EXPECT_EQ(curline, 3);
}

TEST_F(undo, unstored_changes_of_the_edit_line_are_the_newest_step) {
    setlines(five);
    showat(2, 2);
    keys({"XY"}); // overtyped, not stored
    ASSERT_EQ(edit(), "XYo");
    keys({key::undostep});
    EXPECT_EQ(edit(), "two");
    EXPECT_EQ(lines(), five);
    EXPECT_EQ(text(2), "two");
    keys({key::redostep});
    EXPECT_EQ(edit(), "XYo");
    EXPECT_EQ(lines()[1], "XYo");

    // A change typed after an undo is a new change: it is stored, and nothing is left to redo.
    keys({key::undostep, "Q", key::redostep});
    EXPECT_EQ(lines()[1], "Qwo");
    EXPECT_EQ(message(), "nothing to redo");
    EXPECT_EQ(undosteps().forward, 0);
}

TEST_F(undo, del_on_a_changed_line_comes_back_as_typed_then_as_stored) {
    setlines(five);
    showat(2, 2);
    keys({"XY", delkey});
    ASSERT_EQ(lines(), (strings{"one", "three", "four", "five"}));
    keys({key::undostep});
    EXPECT_EQ(lines(), (strings{"one", "XYo", "three", "four", "five"}));
    keys({key::undostep});
    EXPECT_EQ(lines(), five);
}

TEST_F(undo, del_on_a_changed_line_without_room_for_the_changes_comes_back_as_stored) {
    setlines({"a", "b"});
    leave(2); // two bytes more do not fit
    showat(1, 1);
    keys({"abc", key::delline}); // no report of a full buffer waits for a key
    ASSERT_EQ(lines()[0], "b");
    keys({key::undostep});
    EXPECT_EQ(lines()[0], "a");
}

TEST_F(undo, a_split_after_typing_is_a_step_of_its_own) {
    setlines(five);
    showat(2, 2);
    keys({"XY", key::split});
    ASSERT_EQ(lines(), (strings{"one", "XY", "o", "three", "four", "five"}));
    keys({key::undostep});
    EXPECT_EQ(lines(), (strings{"one", "XYo", "three", "four", "five"}));
    keys({key::undostep});
    EXPECT_EQ(lines(), five);
}

TEST_F(undo, a_paste_is_one_step_apart_from_what_was_typed_before_it) {
    setlines(five);
    showat(2, 2);
    keys({"X", key::paste, "Y", key::linedown}, "p\rq\rr");
    ASSERT_EQ(lines(), (strings{"one", "Xp", "q", "rYo", "three", "four", "five"}));
    keys({key::undostep}); // the Y, stored by the Down
    EXPECT_EQ(lines(), (strings{"one", "Xp", "q", "rwo", "three", "four", "five"}));
    keys({key::undostep}); // the paste
    EXPECT_EQ(lines(), (strings{"one", "Xwo", "three", "four", "five"}));
    keys({key::undostep}); // the X
    EXPECT_EQ(lines(), five);
}

TEST_F(undo, a_paste_within_one_line_is_a_step) {
    setlines(five);
    showat(2, 2);
    keys({key::paste, key::undostep}, "ab");
    EXPECT_EQ(lines(), five);
    EXPECT_EQ(edit(), "two");
    keys({key::redostep});
    EXPECT_EQ(lines()[1], "abtwo");
}

TEST_F(undo, the_command_words_take_a_number) {
    setlines(five);
    showat(1, 1);
    keys({key::delline, key::delline, key::delline});
    ASSERT_EQ(lines(), (strings{"four", "five"}));
    cmdkeys({"undo 2\r"});
    EXPECT_EQ(lines(), (strings{"two", "three", "four", "five"}));
    cmdkeys({"redo\r"});
    EXPECT_EQ(lines(), (strings{"three", "four", "five"}));
    cmdkeys({"undo 9\r"});
    EXPECT_EQ(lines(), five);
    EXPECT_EQ(shows("nothing to undo"), 1);
    cmdkeys({"redo 9\r"});
    EXPECT_EQ(lines(), (strings{"four", "five"}));
    EXPECT_EQ(shows("nothing to redo"), 1);
    cmdkeys({"undo 0\r"});
    EXPECT_EQ(lines(), (strings{"four", "five"}));
    EXPECT_EQ(shows("nothing to undo"), 0);
    cmdkeys({"UNDO x\r"});
    EXPECT_EQ(lines(), (strings{"four", "five"}));
    EXPECT_EQ(shows("bad argument"), 1);
}

TEST_F(undo, in_command_mode_the_rows_are_drawn_from_the_line_changed_first) {
    setlines(numbered("line ", 40));
    showat(30, 10);
    keys({key::tocommand, "delete 5 6\r", "undo\r"});
    EXPECT_EQ(curline, 5);
    // Drawn from the current line on row 1, as delete draws them, then moved up by the prompt.
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(text(r), "line " + num(r + 5)) << "row " << r;
    boot();
    setlines(numbered("line ", 40));
    showat(30, 10);
    keys({key::tocommand, "delete 5 6\r", "undo\r", key::toedit});
    EXPECT_EQ(curline, 5);
    EXPECT_EQ(scrrow(), 1);
    EXPECT_EQ(rulebroken(), 0);
}

TEST_F(undo, nothing_to_undo_or_redo_is_said_and_ends_a_replay) {
    setlines(five);
    showat(2, 2);
    keys({key::undostep});
    EXPECT_EQ(message(), "nothing to undo");
    keys({key::redostep});
    EXPECT_EQ(message(), "nothing to redo");
    EXPECT_EQ(lines(), five);
    EXPECT_EQ(bufchanged(), 0);

    keys({key::record, key::delline, key::undostep, key::record});
    ASSERT_EQ(lines(), five);
    setcount(5); // each pass deletes a line and takes it back; the second undo finds nothing
    keys({key::tocommand, "undo\r", key::toedit, key::replay});
    EXPECT_EQ(lines(), five);
    EXPECT_EQ(recorderstate().replaying, 0);
}

// Where the line changed first is shown: on its row when it is on the screen (the rows above
// it are not drawn again), else on the middle row with the text around it.
TEST_F(undo, the_changed_line_is_shown_where_the_screen_rule_allows) {
    const struct {
        const char* name;
        int changed, goline, gorow; // the line changed, then where the cursor goes before undo
        int row;                    // the changed line's row after undo
    } cases[] = {
        {"on the screen, below the cursor", 15, 10, 5, 10},
        {"on the screen, above the cursor", 15, 20, 20, 15},
        {"far below", 15, 60, 1, 12},
        {"far above", 60, 15, 24, 12},
        {"near the top of the text", 5, 60, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        setlines(numbered("line ", 100));
        showat(c.changed, 10);
        keys({key::delline});
        showat(c.goline, c.gorow);
        pcresetwrites();
        keys({key::undostep});
        EXPECT_EQ(curline, c.changed);
        EXPECT_EQ(scrrow(), c.row);
        EXPECT_EQ(scrcol(), 0);
        EXPECT_EQ(rulebroken(), 0);
        int top = c.goline - c.gorow + 1;
        bool shown = c.changed >= top && c.changed < top + 24;
        for (int r : drawnrows()) EXPECT_TRUE(!shown || r == 0 || r >= c.row) << "row " << r;
    }
}

TEST_F(undo, marks_that_name_no_line_are_cleared) {
    setlines(five);
    showat(5, 5);
    keys({key::paste}, "x\ry\rz");
    ASSERT_EQ(lastline, 7);
    setmarktop(2);
    setmarkend(7);
    keys({key::undostep});
    EXPECT_EQ(marks(), std::make_pair(2, -1));
    setmarkend(5);
    keys({key::redostep});
    EXPECT_EQ(marks(), std::make_pair(2, 5));
}

TEST_F(undo, the_recorder_records_and_replays_the_undo_and_redo_keys) {
    setlines(five);
    showat(1, 1);
    keys({key::delline, key::record, key::undostep, key::redostep, key::undostep, key::record});
    EXPECT_EQ(recorded(), (std::vector<int>{key::undostep, key::redostep, key::undostep}));
    ASSERT_EQ(lines(), five);
    keys({key::delline,
          key::delline}); // two steps: the replay takes the second back and does it again
    keys({key::replay});
    EXPECT_EQ(lines(), (strings{"two", "three", "four", "five"}));
}

TEST_F(undo, the_prompt_takes_no_byte_for_the_undo_and_redo_keys) {
    scrgoto(0, 24);
    script({"a", key::undostep, "b", key::redostep, key::newline});
    byte line[80];
    promptline(line, 0);
    EXPECT_EQ(str(line), "ab");
}

TEST_F(undo, a_question_answered_with_alt_u_is_a_no_and_shows_no_character) {
    setlines(five);
    showat(1, 1);
    touch();
    keys({key::tocommand, "clear\r", key::undostep});
    EXPECT_EQ(lines(), five);
    EXPECT_EQ(shows("Buffer not saved.  Proceed  ?"), 1);
    EXPECT_EQ(shows("cancelled"), 1);
}

TEST_F(undo, the_second_key_of_a_kill_may_be_undo) {
    setlines(five);
    showat(2, 2);
    keys({key::delline, key::kill, key::undostep});
    EXPECT_EQ(lines(), five);
}

// The terminal sends Alt as Esc before the key, whatever TERM says; the decoder gives the PC's
// pairs, and the keyboard the codes.
TEST_F(undo, the_terminal_decoder_gives_the_pc_pairs_of_alt_u_alt_r_and_alt_backspace) {
    const struct {
        const char* sent;
        std::uint8_t scan;
        int code;
    } cases[] = {
        {"\033u", scan::u, key::undostep}, {"\033U", scan::u, key::undostep},
        {"\033r", scan::r, key::redostep}, {"\033R", scan::r, key::redostep},
        {"\033\x7f", 0x0E, key::undostep}, {"\033\x08", 0x0E, key::undostep},
    };
    for (bool linuxconsole : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.sent + 1) + (linuxconsole ? " on the Linux console" : ""));
            int fd[2];
            ASSERT_EQ(pipe(fd), 0);
            tkstart(linuxconsole);
            ASSERT_EQ(write(fd[1], c.sent, 2), 2);
            ASSERT_EQ(tkfeed(fd[0]), 2);
            keypair k{};
            ASSERT_EQ(tkdecode(&k, true), 1);
            EXPECT_EQ(k.scan, c.scan);
            EXPECT_EQ(k.ch, 0);
            headlesspush(k);
            EXPECT_EQ(kbdread(), c.code);
            tkstop();
            close(fd[0]);
            close(fd[1]);
        }
    }
}

// load, open, rest, read and write with a count move text between the buffer and a file: the
// history starts afresh, and says so once when there was history to lose. save and extract keep
// it, and so does a command that ends before it changes the text.
TEST_F(undo, the_file_commands_that_start_the_history_afresh) {
    const struct {
        const char* name;
        std::vector<stroke> before; // command mode: a read or write file made ready
        std::vector<stroke> keys;   // the command, with what it asks answered
        bool afresh;
    } cases[] = {
        {"load", {}, {"load in\r", "y"}, true},
        {"open", {}, {"open in\r", "y"}, true},
        {"rest", {"open in\r"}, {"rest\r"}, true},
        {"read", {"open in\r"}, {"read 1\r"}, true},
        {"write with a count", {"name out\r"}, {"write 2\r"}, true},
        {"save", {"name out\r"}, {"save\r"}, false},
        {"extract", {"name out\r"}, {"extract 1 2\r"}, false},
        {"load answered n", {}, {"load in\r", "n"}, false},
        {"open of no file", {}, {"open nofile\r"}, false},
        {"read with no number", {"open in\r"}, {"read\r"}, false},
        {"write 0", {"name out\r"}, {"write 0\r"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        writefile("in", unixtext({"i1", "i2", "i3"}));
        unlink("out");
        setlines(five);
        showat(1, 1);
        std::vector<stroke> before = c.before;
        before.push_back(key::toedit);
        cmdkeys(before);
        // A step to lose: a line opened (the text stays unchanged in the line buffer's eyes
        // when it is empty at the end) or deleted.
        keys({bufbeyond() ? key::openline : key::delline});
        ASSERT_EQ(undosteps().back, 1);
        cmdkeys(c.keys);
        EXPECT_EQ(shows("undo history cleared"), c.afresh ? 1 : 0);
        EXPECT_EQ(undosteps().back, c.afresh ? 0 : 1);
        if (!c.afresh) continue;
        cmdkeys({"load in\r", "y"});
        EXPECT_EQ(shows("undo history cleared"), 0) << "nothing more to lose";
    }
}

TEST_F(undo, a_load_with_no_history_says_nothing_of_it) {
    writefile("in", unixtext({"i1"}));
    keys({key::tocommand, "load in\r", "load in\ry"});
    for (int r = 1; r <= 24; ++r) EXPECT_NE(text(r), "undo history cleared") << "row " << r;
    keys({key::toedit});
}

// Five changes of the whole of a full text area do not fit the history: the oldest are dropped,
// and what is left goes back and forth exactly.
TEST_F(undo, a_history_that_overflows_drops_the_oldest_steps) {
    fillto(1);
    showat(1, 1);
    std::vector<strings> texts{lines()};
    const char* masks[][2] = {{"f", "g"}, {"g", "h"}, {"h", "i"}, {"i", "j"}, {"j", "k"}};
    for (auto& m : masks) {
        keys({key::tocommand, "change 1 32000\r", m[0], "\r", m[1], "\r", key::toedit});
        texts.push_back(lines());
        ASSERT_NE(texts.back(), texts[texts.size() - 2]);
    }
    int kept = undosteps().back;
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 5);
    for (int i = 1; i <= kept; ++i) {
        keys({key::undostep});
        EXPECT_EQ(lines(), texts[static_cast<std::size_t>(5 - i)]) << "undo " << i;
    }
    keys({key::undostep});
    EXPECT_EQ(message(), "nothing to undo");
    for (int i = kept - 1; i >= 0; --i) keys({key::redostep});
    EXPECT_EQ(lines(), texts[5]);
}

// With an area of 100 bytes: a Del of one short line is a step; a delete of 20 lines is not.
TEST_F(undo, a_step_too_large_for_the_area_clears_the_history) {
    setlines(numbered("line ", 30));
    showat(1, 1);
    undolimit(100);
    keys({key::delline});
    ASSERT_EQ(undosteps().back, 1);
    keys({key::tocommand, "delete 1 20\r"});
    EXPECT_EQ(message(), "too large to undo: undo history cleared");
    EXPECT_EQ(undosteps().back, 0);
    cmdkeys({"undo\r"});
    EXPECT_EQ(shows("nothing to undo"), 1);
    EXPECT_EQ(lastline, 9);
    // The next change is a step again.
    cmdkeys({key::toedit, key::delline});
    EXPECT_EQ(lastline, 8);
    keys({key::undostep});
    EXPECT_EQ(lastline, 9);
}

// Undo of a step needs room on the redo side for the lines it takes out; when the area cannot
// hold them, the step is still taken back, and what could be redone is given up.
TEST_F(undo, a_redo_too_large_for_the_area_is_given_up) {
    setlines({"a"});
    showat(1, 1);
    undolimit(60); // the 2 bytes of "a" fit, the 62 of the line pasted into it do not
    keys({key::paste}, std::string(60, 'x'));
    ASSERT_EQ(lines(), strings{std::string(60, 'x') + "a"});
    ASSERT_EQ(undosteps().back, 1);
    keys({key::undostep});
    EXPECT_EQ(lines(), strings{"a"});
    EXPECT_EQ(message(), "too large to redo: redo history cleared");
    EXPECT_EQ(undosteps().forward, 0);
}

// ---------------------------------------------------------------------------------------------
// The model: the text after every step, and where undo and redo stand among them.

struct rng {
    std::mt19937 gen;
    explicit rng(unsigned seed) : gen(seed) {}
    int below(int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    std::string word(int most) {
        static const char letters[] = "aeiouxyz ";
        std::string s(static_cast<std::size_t>(below(most + 1)), 'a');
        for (char& ch : s) ch = letters[below(9)];
        return s;
    }
};

struct history {
    std::vector<strings> texts; // the text after each step, texts[0] the start
    int at = 0;                 // where undo and redo stand
    int floor = 0;              // the oldest text undo can reach (the area drops steps)
};

// A line number of the text or just past it.
int someline(rng& r) {
    return r.between(1, lastline + 1);
}

// Goes to line n with F3 (in edit mode).
std::vector<stroke> go(int n) {
    return {key::toedit, key::gotoline, num(n) + "\r"};
}

// The keys of one random step from edit mode, all of it the keys of edit mode (so that it can
// be recorded and replayed), or with command words when `commands`.
struct action {
    std::vector<stroke> keys;
    std::string pasted;
    int kind = 0;
};

// How often the sequences reached what they are there to test: a step of each kind of action,
// replays that changed the text, old steps dropped for room, a step too large for the area, a
// redo given up for room.
struct {
    int kinds[17];
    int dropped, toolarge, redolost;
} reached;
constexpr int replaykind = 16;

action randomstep(rng& r, bool commands) {
    action a;
    auto at = [&](std::vector<stroke> k) {
        a.keys = go(someline(r));
        if (r.below(2)) a.keys.push_back(key::charright);
        a.keys.insert(a.keys.end(), k.begin(), k.end());
    };
    int kind = r.below(commands ? 16 : 9);
    a.kind = kind;
    switch (kind) {
    case 0: at({r.word(3) + "q", r.below(2) ? key::linedown : key::lineup}); break;
    case 1: at({key::openline}); break;
    case 2: at({key::toinsert, key::newline}); break;
    case 3: at({key::split}); break;
    case 4: at({key::join}); break;
    case 5: at({r.below(2) ? stroke{key::delline} : stroke{delkey}}); break;
    case 6: {
        int t = someline(r), e = t + r.below(3);
        a.keys = go(t);
        a.keys.push_back(key::marktop);
        std::vector<stroke> g = go(e);
        a.keys.insert(a.keys.end(), g.begin(), g.end());
        a.keys.insert(a.keys.end(), {key::markend, key::pick});
        g = go(someline(r));
        a.keys.insert(a.keys.end(), g.begin(), g.end());
        a.keys.push_back(key::put);
        break;
    }
    case 7:
    case 8: {
        // A paste that fits its line: the lines are kept short.
        a.keys = go(someline(r));
        a.keys.push_back(key::paste);
        for (int i = r.below(4); i >= 0; --i) a.pasted += r.word(8) + (i > 0 ? "\r" : "");
        break;
    }
    default: {
        int f = someline(r), t = f + r.below(4), n = r.below(4);
        std::string cmd;
        switch (kind) {
        case 9: cmd = "delete " + num(f) + " " + num(t) + "\r"; break;
        case 10: cmd = "move " + num(f) + " " + num(someline(r)) + " " + num(n) + "\r"; break;
        case 11: cmd = "copy " + num(f) + " " + num(someline(r)) + " " + num(n) + "\r"; break;
        case 12:
            cmd = "change " + num(f) + " " + num(t) + "\r" + (r.below(2) ? "a" : "?") + "\r" +
                  (r.below(2) ? "Z" : "?y") + "\r";
            break;
        case 13: cmd = "append ap\r"; break;
        case 14: cmd = std::string("clear\r") + (bufchanged() ? "y" : ""); break;
        default: cmd = "count " + num(r.between(1, 3)) + "\r"; break;
        }
        a.keys = {key::toedit, key::tocommand, cmd, key::toedit};
        break;
    }
    }
    return a;
}

// Runs one change and fits it into the model: a change of the text is one new step, and what
// could be redone is gone; a step that changes nothing may be kept as one too.
std::string describe(const action& a) {
    std::string d;
    for (const stroke& k : a.keys) {
        if (const std::string* t = std::get_if<std::string>(&k))
            d += "\"" + *t + "\" ";
        else if (const int* c = std::get_if<int>(&k))
            d += (*c == key::paste ? "paste(" + a.pasted + ")" : num(*c)) + " ";
        else
            d += "pair(" + num(std::get<keypair>(k).scan) + ") ";
    }
    return d;
}

void step(history& h, const action& a) {
    SCOPED_TRACE(describe(a));
    undocounts was = undosteps();
    keys(a.keys, a.pasted);
    ASSERT_EQ(lndirty, 0) << "every step ends with the edit line stored";
    undocounts now = undosteps();
    strings t = lines();
    if (now.begun == was.begun) {
        ASSERT_EQ(t, h.texts[static_cast<std::size_t>(h.at)]) << "a change that is no step";
        ASSERT_EQ(now.back, was.back);
        ASSERT_EQ(now.forward, was.forward);
        return;
    }
    ASSERT_EQ(now.begun, was.begun + 1) << "one step";
    ASSERT_EQ(now.forward, 0) << "a new change drops what could be redone";
    ++reached.kinds[a.kind];
    h.texts.resize(static_cast<std::size_t>(h.at + 1));
    h.texts.push_back(t);
    ++h.at;
    // The area may have dropped old steps, or cleared the history for a step too large.
    ASSERT_LE(now.back, h.at - h.floor);
    if (now.back == 0) ++reached.toolarge;
    if (now.back > 0 && now.back < h.at - h.floor) ++reached.dropped;
    h.floor = h.at - now.back;
}

// Undo or redo, n times, by a key or a command word; the text must be the model's. With a small
// area a move may drop old steps to make room, so there it moves one step at a time.
void turn(history& h, rng& r, bool back, bool small) {
    int n = small ? 1 : r.between(1, 3);
    undocounts was = undosteps();
    bool bykey = r.below(2) == 1;
    if (!bykey) {
        std::string cmd = std::string(back ? "undo " : "redo ") + num(n) + "\r";
        keys({key::toedit, key::tocommand, cmd, key::toedit});
    } else {
        std::vector<stroke> k{key::toedit};
        for (int i = 0; i < n; ++i)
            k.push_back(back ? (r.below(2) ? stroke{key::undostep} : stroke{altbksp})
                             : stroke{key::redostep});
        keys(k);
    }
    int can = back ? was.back : was.forward;
    int moved = n < can ? n : can;
    h.at += back ? -moved : moved;
    ASSERT_EQ(lines(), h.texts[static_cast<std::size_t>(h.at)]) << (back ? "undo" : "redo");
    if (bykey && moved < n) {
        ASSERT_EQ(message(), back ? "nothing to undo" : "nothing to redo");
    }
    ASSERT_EQ(rulebroken(), 0) << "the screen after " << (back ? "undo" : "redo");
    undocounts now = undosteps();
    int steps = back ? was.back - moved : was.back + moved;
    if (small) {
        ASSERT_LE(now.back, steps);
        if (back && now.forward < was.forward + moved) ++reached.redolost;
    } else {
        ASSERT_EQ(now.back, steps);
        ASSERT_EQ(now.forward, (back ? was.forward + moved : was.forward - moved));
    }
    // Redo keeps what undo took back, unless the area had to drop some of it.
    ASSERT_LE(h.at + now.forward, static_cast<int>(h.texts.size()) - 1);
    h.floor = h.at - now.back;
}

void modelrun(unsigned seed, long area, int steps) {
    SCOPED_TRACE("seed " + num(static_cast<int>(seed)) + ", area " + num(static_cast<int>(area)));
    rng r(seed);
    boot();
    undolimit(area);
    writefile("ap", unixtext({"ap one", "ap two"}));
    strings start;
    for (int i = r.between(0, 12); i > 0; --i) start.push_back(r.word(10));
    setlines(start);
    showat(1, 1);
    history h;
    h.texts.push_back(lines());
    int recorded = -1; // about how many codes a running recording holds; -1: none runs
    for (int i = 0; i < steps && !::testing::Test::HasFatalFailure(); ++i) {
        SCOPED_TRACE("step " + num(i));
        int what = r.below(20);
        if (what < 4 && recorded < 0) {
            turn(h, r, what < 3, area < undosize);
        } else if (what == 4 && recorded < 0) {
            keys({key::toedit, key::record});
            recorded = 0;
        } else if (what == 5 && recorded >= 0) {
            keys({key::toedit, key::record});
            recorded = -1;
        } else if (what == 6 && recorded < 0) {
            step(h, action{{key::toedit, key::replay}, "", replaykind});
        } else {
            bool recording = recorded >= 0 && recorderstate().recording == 1;
            if (recorded >= 0 && !recording) recorded = -1; // a failure ended it
            action a = randomstep(r, lastline < 40 && recorded < 0);
            if (lastline > 60) { // copies and puts grow the text: a Del keeps it small
                a = action{go(1), "", 5};
                a.keys.push_back(key::delline);
            }
            if (recorded >= 0 && recorded + 30 > 150) { // an action records at most 30 codes
                keys({key::toedit, key::record});
                recorded = -1;
            }
            step(h, a);
            if (recorded >= 0) recorded += 30;
        }
    }
    if (::testing::Test::HasFatalFailure()) return;
    if (recorderstate().recording) keys({key::toedit, key::record});
    // Everything back to the oldest text the history holds, then forward to the newest.
    while (h.at > h.floor) {
        keys({key::toedit, key::undostep});
        --h.at;
        ASSERT_EQ(lines(), h.texts[static_cast<std::size_t>(h.at)]) << "undo all";
    }
    keys({key::toedit, key::undostep});
    ASSERT_EQ(message(), "nothing to undo");
    if (area == undosize) {
        ASSERT_EQ(lines(), h.texts[0]) << "the text it started from";
    }
    int newest = h.at + undosteps().forward;
    while (undosteps().forward > 0) keys({key::toedit, key::redostep});
    ASSERT_EQ(lines(), h.texts[static_cast<std::size_t>(newest)]) << "redo all";
    if (area == undosize) {
        ASSERT_EQ(newest, static_cast<int>(h.texts.size()) - 1) << "the final text";
    }
}

TEST_F(undo, random_steps_against_the_model_of_the_text) {
    reached = {};
    for (unsigned seed = 1; seed <= 6; ++seed) modelrun(seed, undosize, 250);
    // Every kind but 15 (count, which changes no text) made steps.
    for (int k = 0; k <= replaykind; ++k)
        EXPECT_TRUE(k == 15 || reached.kinds[k] > 0) << "steps of kind " << k;
    EXPECT_EQ(reached.dropped + reached.toolarge, 0) << "the whole area holds every step";
}

TEST_F(undo, random_steps_against_the_model_with_a_small_history_area) {
    reached = {};
    for (unsigned seed = 11; seed <= 16; ++seed) modelrun(seed, 700, 250);
    for (unsigned seed = 21; seed <= 24; ++seed) modelrun(seed, 160, 150);
    EXPECT_GT(reached.dropped, 0);
    EXPECT_GT(reached.toolarge, 0);
    EXPECT_GT(reached.redolost, 0);
}

} // namespace
} // namespace vela::test
