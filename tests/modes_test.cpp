// Edit mode and insert mode: the mode each code returns, text overtyped or inserted, Enter, the
// kill and search prefixes with a second code that is a command, the messages of each mode, and
// the codes that change nothing (unknown keys, the recorder's keys, the 0 at a replay's end).
#include "support/harness.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "shell/modes.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

// The tests that run a mode queue all their keys first and then call the mode function, which
// reads them until one makes it return. Each key list therefore ends with a code that leaves the
// mode: Esc in either mode, F4 or Ins in edit mode, F2 in insert mode. Most expected values are
// worked out for the cursor on the first m of "gamma", where start(2, 2) puts it.
struct modes : fixture {};

const std::vector<std::string> three = {"alpha beta", "gamma", "delta"};

// Line `line` of the three on its own row, the cursor in column col.
void start(int line, int col) {
    setlines(three);
    showat(line, line);
    // The screen cursor and the index in the edit line are set separately and must agree. The
    // three lines hold no tabs, so column and index are the same number here.
    scrgoto(col, line);
    lnseekcol(col);
    // Cleared last, so that pcrowwrites() later counts what the mode writes and not this
    // preparation.
    pcresetwrites();
}

// Takes its own copy of the lines, so `three` stays as it is for the next case. Lines are numbered
// from 1: at = 2 replaces v[1].
std::vector<std::string> changed(std::vector<std::string> v, int at, const std::string& line) {
    v[static_cast<std::size_t>(at - 1)] = line;
    return v;
}

// What one run must leave behind. Line and row are equal throughout the tables because start()
// puts line n on row n and texts this short never scroll.
struct modecase {
    const char* name;
    std::vector<int> keys;
    mode next;
    std::vector<std::string> lines;
    int line, row, col;
    std::string message;
};

// Lines as the line buffer holds them after the mode: the edit line is stored for the check.
std::vector<std::string> stored() {
    // A change to the current line may still be only in the edit line when the mode returns;
    // without the store, lines() would give the text from before it.
    lnstore();
    return lines();
}

// Runs one case from a fresh boot, so that no text, message or key is carried over from the case
// before.
void runmode(mode (*run)(), const modecase& c) {
    boot();
    start(2, 2); // on the first m of "gamma"
    for (int k : c.keys) press(k);
    EXPECT_EQ(run(), c.next) << c.name;
    EXPECT_EQ(stored(), c.lines) << c.name;
    EXPECT_EQ(curline, c.line) << c.name;
    EXPECT_EQ(cursor(), std::make_pair(c.row, c.col)) << c.name;
    EXPECT_EQ(scrcol(), c.col) << c.name;
    EXPECT_EQ(message(), c.message) << c.name;
    EXPECT_EQ(text(c.row), edit()) << c.name << ": the cursor's row shows the edit line";
    // Shows that the mode went on to the last key. If F4 after the kill prefix switched modes, for
    // example, the run would end early and the Esc behind it would still be queued.
    EXPECT_EQ(headlesspending(), 0) << c.name;
}

TEST_F(modes, editmode_handles_each_code_of_its_own) {
    // Edit mode keeps its entry message to the end, also after a kill or search prefix; insert
    // mode replaces its own with "Insert: kill" or "Insert: search".
    const std::string ed = "edit:\t ";
    // After a prefix the second code is either text to look for or a command. Esc, Enter, F2 and
    // F4 then only cancel the prefix: the mode goes on, so "kill then Esc" needs a second Esc to
    // leave. Ins and Right are still carried out, but Ins opens its line without the change to
    // insert mode that it makes on its own. Enter without a prefix goes to the start of the next
    // line and adds none.
    const modecase cases[] = {
        {"Esc", {key::tocommand}, mode::command, three, 2, 2, 2, ed},
        {"F4", {key::toinsert}, mode::insert, three, 2, 2, 2, ed},
        {"F2", {key::toedit, key::tocommand}, mode::command, three, 2, 2, 2, ed},
        {"Ins", {key::openline}, mode::insert, with(three, 2, ""), 2, 2, 0, ed},
        {"Enter", {key::newline, key::tocommand}, mode::command, three, 3, 3, 0, ed},
        {"kill",
         {key::kill, 'm', key::tocommand},
         mode::command,
         changed(three, 2, "gama"),
         2,
         2,
         2,
         ed},
        {"kill then Esc",
         {key::kill, key::tocommand, key::tocommand},
         mode::command,
         three,
         2,
         2,
         2,
         ed},
        {"kill then Enter",
         {key::kill, key::newline, key::tocommand},
         mode::command,
         three,
         2,
         2,
         2,
         ed},
        {"kill then Ins",
         {key::kill, key::openline, key::tocommand},
         mode::command,
         with(three, 2, ""),
         2,
         2,
         0,
         ed},
        {"kill then F4",
         {key::kill, key::toinsert, key::tocommand},
         mode::command,
         three,
         2,
         2,
         2,
         ed},
        {"kill then Right",
         {key::kill, key::charright, key::tocommand},
         mode::command,
         three,
         2,
         2,
         3,
         ed},
        {"kill then 255",
         {key::kill, key::unknown, key::tocommand},
         mode::command,
         three,
         2,
         2,
         2,
         ed},
        {"search", {key::search, 'a', key::tocommand}, mode::command, three, 2, 2, 4, ed},
        {"search then F2",
         {key::search, key::toedit, key::tocommand},
         mode::command,
         three,
         2,
         2,
         2,
         ed},
        {"text", {'x', key::tocommand}, mode::command, changed(three, 2, "gaxma"), 2, 2, 3, ed},
        {"a shared command", {key::charleft, key::tocommand}, mode::command, three, 2, 2, 1, ed},
        {"255", {key::unknown, key::tocommand}, mode::command, three, 2, 2, 2, ed},
        {"130", {130, key::tocommand}, mode::command, three, 2, 2, 2, ed},
        {"Ctrl-C", {3, key::tocommand}, mode::command, three, 2, 2, 2, ed},
    };
    for (const modecase& c : cases) runmode(editmode, c);
}

// Kill removes from the cursor up to, but not including, the next match after the cursor's own
// character. From column 2 of "gamma", kill m finds the m in column 3 and leaves "gama"; kill a
// finds the a in column 4 and leaves "gaa".
TEST_F(modes, editmode_changes_the_line_as_its_keys_go) {
    struct textcase {
        std::vector<int> keys;
        std::string line;
    };
    const textcase cases[] = {
        {{'x', 'y', key::tocommand}, "gaxya"},
        {{key::kill, 'm', key::tocommand}, "gama"},
        {{key::kill, 'a', key::tocommand}, "gaa"},
        {{key::kill, key::tocommand, key::tocommand}, "gamma"},
        {{key::kill, key::newline, key::tocommand}, "gamma"},
        {{'\t', key::tocommand}, "ga\tma"},
        {{key::unknown, 130, key::record, key::replay, key::tocommand}, "gamma"},
    };
    for (const textcase& c : cases) {
        boot();
        start(2, 2);
        for (int k : c.keys) press(k);
        editmode();
        // Read before any store, so this checks the edit line itself.
        EXPECT_EQ(edit(), c.line);
    }
}

// Unlike in edit mode, Enter adds an empty line below, Ins opens a line and stays in the mode, F2
// is the code that returns mode::edit, and F4 does nothing.
TEST_F(modes, insertmode_handles_each_code_of_its_own) {
    const modecase cases[] = {
        {"Esc", {key::tocommand}, mode::command, three, 2, 2, 2, "insert"},
        {"F2", {key::toedit}, mode::edit, three, 2, 2, 2, "insert"},
        {"F4", {key::toinsert, key::tocommand}, mode::command, three, 2, 2, 2, "insert"},
        {"Ins",
         {key::openline, key::tocommand},
         mode::command,
         with(three, 2, ""),
         2,
         2,
         0,
         "insert"},
        {"Enter",
         {key::newline, key::tocommand},
         mode::command,
         with(three, 3, ""),
         3,
         3,
         0,
         "insert"},
        {"kill",
         {key::kill, 'm', key::tocommand},
         mode::command,
         changed(three, 2, "gama"),
         2,
         2,
         2,
         "Insert: kill"},
        {"kill then Esc",
         {key::kill, key::tocommand, key::tocommand},
         mode::command,
         three,
         2,
         2,
         2,
         "Insert: kill"},
        {"kill then Ins",
         {key::kill, key::openline, key::tocommand},
         mode::command,
         with(three, 2, ""),
         2,
         2,
         0,
         "Insert: kill"},
        {"kill then Down",
         {key::kill, key::linedown, key::tocommand},
         mode::command,
         three,
         3,
         3,
         2,
         "Insert: kill"},
        {"search",
         {key::search, 'a', key::tocommand},
         mode::command,
         three,
         2,
         2,
         4,
         "Insert: search"},
        {"search then Enter",
         {key::search, key::newline, key::tocommand},
         mode::command,
         three,
         2,
         2,
         2,
         "Insert: search"},
        {"text",
         {'x', key::tocommand},
         mode::command,
         changed(three, 2, "gaxmma"),
         2,
         2,
         3,
         "insert"},
        {"a shared command",
         {key::lineend, key::tocommand},
         mode::command,
         three,
         2,
         2,
         5,
         "insert"},
        {"255", {key::unknown, key::tocommand}, mode::command, three, 2, 2, 2, "insert"},
        {"130", {130, key::tocommand}, mode::command, three, 2, 2, 2, "insert"},
        {"Ctrl-C", {3, key::tocommand}, mode::command, three, 2, 2, 2, "insert"},
    };
    for (const modecase& c : cases) runmode(insertmode, c);
}

TEST_F(modes, insertmode_changes_the_line_as_its_keys_go) {
    struct textcase {
        std::vector<int> keys;
        std::string line;
        std::string message;
    };
    // In the search case the cursor goes to the a in column 4 and the x is inserted in front of
    // it: "gamm" + "x" + "a".
    const textcase cases[] = {
        {{'x', 'y', key::tocommand}, "gaxymma", "insert"},
        {{key::kill, 'm', key::tocommand}, "gama", "Insert: kill"},
        {{key::kill, 'm', 'x', 'y', key::tocommand}, "gaxyma", "Insert: kill"}, // the message stays
        {{key::search, 'a', 'x', key::tocommand}, "gammxa", "Insert: search"},
        {{key::kill, key::newline, key::tocommand}, "gamma", "Insert: kill"},
        {{key::unknown, 130, key::toinsert, key::tocommand}, "gamma", "insert"},
    };
    for (const textcase& c : cases) {
        boot();
        start(2, 2);
        for (int k : c.keys) press(k);
        insertmode();
        EXPECT_EQ(edit(), c.line);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(stored(), changed(three, 2, c.line));
    }
}

TEST_F(modes, insertmode_enter_leaves_the_text_after_the_cursor_on_its_line) {
    start(2, 2);
    press({key::newline, 'n', 'e', 'w', key::tocommand});
    insertmode();
    EXPECT_EQ(stored(), (std::vector<std::string>{"alpha beta", "gamma", "new", "delta"}));
    EXPECT_EQ(cursor(), std::make_pair(3, 3));
}

// Edit mode refreshes the column field after a code that dokey declined; insert mode does not.
TEST_F(modes, a_declined_code_refreshes_the_column_field_only_in_edit) {
    struct fieldcase {
        mode (*run)();
        int code;
        long extra; // cells of row 0 written beyond what the mode writes anyway
    };
    const fieldcase cases[] = {
        {editmode, key::unknown, 11},  {editmode, key::toedit, 11},    {editmode, 3, 11},
        {insertmode, key::unknown, 0}, {insertmode, key::toinsert, 0}, {insertmode, 3, 0},
    };
    // Each case runs twice from the same start, first with Esc alone. That count of row 0 cells
    // covers the mode's message and whatever else it always writes, so the difference is due to
    // the extra code.
    for (const fieldcase& c : cases) {
        boot();
        start(2, 2);
        press(key::tocommand);
        c.run();
        long plain = pcrowwrites(0);
        boot();
        start(2, 2);
        press({c.code, key::tocommand});
        c.run();
        EXPECT_EQ(pcrowwrites(0) - plain, c.extra) << "code " << c.code;
    }
}

TEST_F(modes, the_zero_at_the_end_of_a_replay_is_ignored) {
    start(2, 2);
    // Record an x, end the recording and replay it once: the replay gives x, then 0.
    press({key::record, 'x', key::record, key::replay, key::tocommand});
    // The typed x overtypes column 2, giving "gaxma", and the replayed one column 3, giving
    // "gaxxa" with the cursor in column 4. The closing 0 must neither change the text nor end the
    // mode before the Esc is read.
    EXPECT_EQ(editmode(), mode::command);
    EXPECT_EQ(edit(), "gaxxa");
    EXPECT_EQ(scrcol(), 4);
    EXPECT_EQ(recorderstate().replaying, 0);
}

TEST_F(modes, enter_in_edit_mode_on_the_last_line_stays_and_ends_the_recording) {
    start(3, 3);
    press({key::record, key::newline, key::tocommand});
    EXPECT_EQ(editmode(), mode::command);
    EXPECT_EQ(curline, 3);
    EXPECT_EQ(cursor(), std::make_pair(3, 0));
    EXPECT_EQ(recorderstate().recording, 0);

    boot();
    start(1, 3);
    press({key::record, key::newline, key::tocommand});
    editmode();
    EXPECT_EQ(curline, 2);
    EXPECT_EQ(recorderstate().recording, 1) << "a line further down: the recording goes on";
}

// Compares eight cells of the message field at column 60, blanks included. The second mode runs
// without a new boot, so its message has to cover the first one.
TEST_F(modes, each_mode_shows_its_message_on_entry) {
    start(2, 2);
    press(key::tocommand);
    editmode();
    EXPECT_EQ(row(0).substr(60, 8), "edit:   ");
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(row(0).substr(60, 8), "insert  ");
}

TEST_F(modes, only_tab_and_the_printable_codes_are_text) {
    for (int code = 0; code < 256; ++code) {
        // 0 stands for text and 1 for a command: 'A' (65) gives 0, while 127 and everything above
        // it give 1.
        int want = code == 9 || (code >= 32 && code <= 126) ? 0 : 1;
        EXPECT_EQ(iscmdkey(code), want) << code;
        // Just the low byte decides: 0x341 is judged like 0x41, the letter A.
        EXPECT_EQ(iscmdkey(code + 0x300), want) << code << " with a high byte";
    }
}

} // namespace
} // namespace vela::test
