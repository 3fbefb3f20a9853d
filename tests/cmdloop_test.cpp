// Command mode: matching the command word, every word of the table and whether it stops the
// recorder, what the loop does after delete, copy and move, the g forms, leaving on F2 and F4
// with the text rows as they were or the moved line on row 1, help, "command not found", the
// question before a loss, and an edit line that cannot be stored on entry. Command lines longer
// than the row reach their command whole, or not at all; the prompt and the screen of edit mode
// are drawn before the journal is written or removed.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "command/cmdloop.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "console/text.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "lineedit/dispatch.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "platform/printer.h"
#include "shell/modes.h"
#include "status/confirm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vela::test {
namespace {

// Runs command mode until it waits for a key that the script does not hold: the next prompt,
// where the test reads the screen.
void runtoprompt() {
    stopatwait();
    EXPECT_THROW(cmdmode(), waiting);
}

struct cells {
    std::vector<cell> all;
    bool operator==(const cells& o) const {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].ch != o.all[i].ch || all[i].attr != o.all[i].attr) return false;
        return all.size() == o.all.size();
    }
};
// Characters and attributes of rows 1 to 24.
cells textrows() {
    cells c;
    for (int r = 1; r <= 24; ++r)
        for (int col = 0; col < gridcols; ++col) c.all.push_back(pccell(r, col));
    return c;
}

bool anyrow(const std::string& s) {
    for (int r = 0; r < gridrows; ++r)
        if (text(r) == s) return true;
    return false;
}

struct cmdloop : fixture {
    void SetUp() override {
        fixture::SetUp();
        setlines(numbered("1-40"));
    }
};

TEST_F(cmdloop, matches_the_word_folded_and_ended) {
    struct matchcase {
        const char* line;
        const char* word;
        int match;
    };
    const matchcase cases[] = {
        {"list", "list", 1},       {"list 1 2", "list", 1},
        {"LIST", "list", 1},       {"List 3", "list", 1},
        {"lIsT", "list", 1},       {"list\t1 2", "list", 1},
        {"lists", "list", 0},      {"listx 1", "list", 0},
        {"list1", "list", 0},      {" list", "list", 0},
        {"\tlist", "list", 0},     {"lis", "list", 0},
        {"", "list", 0},           {"l", "list", 0},
        {"dos", "dos", 1},         {"closewrite", "close", 0},
        {"delname", "delname", 1}, {"DELNAME x", "delname", 1},
        {"[ist", "list", 0}, // '[' is not a letter to fold
    };
    for (const matchcase& c : cases) {
        EXPECT_EQ(cmdmatch(bytes(c.line), c.word), c.match) << '"' << c.line << "\" " << c.word;
    }
}

// Every word of the table (listed in the table's order; no line matches two words, so the order
// itself cannot show) is found, and the recorder is stopped before the command runs or left
// running as the table says. The arguments are chosen so that none of the commands stops the
// recorder itself.
TEST_F(cmdloop, every_word_is_found_and_stops_the_recorder_or_not) {
    struct wordcase {
        const char* line;
        const char* more; // keys the command asks for (a mask), typed after the command line
        bool stops;
        int mode; // 0: command mode goes on
    };
    const wordcase cases[] = {
        {"append a", "", false, 0},   {"change 1 1", "\r", false, 0}, {"clear", "", true, 0},
        {"count 2", "", false, 0},    {"delete 1 1", "", false, 0},   {"dos", "", true, 4},
        {"find", "\r", false, 0},     {"list 1 1", "", false, 0},     {"open a", "", true, 0},
        {"load a", "", true, 0},      {"name o", "", true, 0},        {"write 1", "", true, 0},
        {"rename o", "", true, 0},    {"delname o", "", true, 0},     {"closewrite", "", true, 0},
        {"showtab", "", false, 0},    {"hidetab", "", false, 0},      {"closeread", "", true, 0},
        {"help", "", true, 0},        {"save", "", true, 0},          {"read 1", "", true, 0},
        {"move 1 3 1", "", false, 0}, {"copy 1 3 1", "", false, 0},   {"search 1 1", "\r", true, 0},
        {"tabs 4", "", false, 0},     {"rest", "", true, 0},          {"extract 1 1", "", true, 0},
        {"update", "", true, 0},      {"utf8", "", false, 0},         {"cp437", "", false, 0},
        {"g 2", "", false, 3},        {"bogus", "", true, 0},
    };
    tempdir dir;
    for (const wordcase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        writefile("a", "x\r\n");
        std::remove("o");
        pcprintdest((dir.path + "/p").c_str());
        setlines(numbered("1-5"));
        showat(3, 3);
        startrecording();
        command(c.line);
        type(c.more);
        if (c.mode == 0)
            runtoprompt();
        else
            EXPECT_EQ(cmdmode(), static_cast<mode>(c.mode));
        EXPECT_EQ(recording(), c.stops ? 0 : 1);
        EXPECT_EQ(anyrow("command not found"), std::strcmp(c.line, "bogus") == 0);
        boot(); // closes what the command opened
    }
}

TEST_F(cmdloop, what_the_words_not_found_say) {
    for (const char* line : {"xyz", "", " list 1 2", "lists", "list1", "cop 1 2 3", "\tdos"}) {
        SCOPED_TRACE(line);
        boot();
        setlines(numbered("1-40"));
        showat(7, 7);
        startrecording();
        command(line);
        runtoprompt();
        EXPECT_EQ(text(22), "command not found");
        EXPECT_EQ(text(23), "");
        EXPECT_EQ(text(24), ">");
        EXPECT_EQ(recording(), 0);
        EXPECT_EQ(curline, 7);
        EXPECT_EQ(lines(), numbered("1-40"));
    }
}

TEST_F(cmdloop, the_prompt_and_the_status_line) {
    showat(7, 7);
    command("count 2");
    runtoprompt();
    // The echoed line, its mark blanked, moved up by its own new line and the next prompt's.
    EXPECT_EQ(text(22), " count 2");
    EXPECT_EQ(text(23), "");
    EXPECT_EQ(text(24), ">");
    EXPECT_EQ(message(), "command:");
    EXPECT_EQ(text(0).substr(0, 11), "line: 7    ");
    EXPECT_EQ(text(0).substr(60), "command:");
    EXPECT_EQ(cursor(), std::make_pair(24, 1));
}

TEST_F(cmdloop, g_forms_goto_a_line_in_edit_mode) {
    struct gcase {
        const char* line;
        int after;
    };
    const gcase cases[] = {
        {"g 12", 12}, {"G12", 12}, {"g   12", 12}, {"G 12", 12}, {"g12x", 12}, {"g 12 30", 12},
        {"g 1", 1},   {"g 0", 1},  {"g 40", 40},   {"g 99", 40}, {"g", 20},    {"g  ", 20},
    };
    for (const gcase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        setlines(numbered("1-40"));
        showat(20, 10);
        startrecording();
        command(c.line);
        EXPECT_EQ(cmdmode(), mode::edit);
        EXPECT_EQ(curline, c.after);
        EXPECT_EQ(text(1), "l" + std::to_string(c.after));
        EXPECT_EQ(cursor(), std::make_pair(1, 0));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(lnbuf), lnlen),
                  "l" + std::to_string(c.after));
        EXPECT_EQ(recording(), 1);
    }
}

TEST_F(cmdloop, g_with_anything_but_digits_is_a_bad_line_number) {
    for (const char* line : {"go 12", "g x", "g\t12", "g -3", "gx"}) {
        SCOPED_TRACE(line);
        boot();
        setlines(numbered("1-40"));
        showat(20, 10);
        startrecording();
        command(line);
        runtoprompt();
        EXPECT_EQ(text(22), "bad line number");
        EXPECT_EQ(curline, 20);
        EXPECT_EQ(recording(), 1);
    }
}

TEST_F(cmdloop, g_alone_goes_back_to_the_entry_line) {
    showat(20, 10);
    command("copy 1 30 2"); // leaves line 1 current
    command("g");
    EXPECT_EQ(cmdmode(), mode::edit);
    EXPECT_EQ(curline, 20);
    EXPECT_EQ(text(1), "l20");
}

TEST_F(cmdloop, leaving_with_no_line_moved_restores_the_text_rows) {
    struct leavecase {
        int line, row; // where command mode is entered
        int code, mode;
    };
    const leavecase cases[] = {
        {20, 10, key::toedit, 3},   {20, 10, key::toinsert, 2}, {1, 1, key::toedit, 3},
        {40, 24, key::toedit, 3},   {40, 3, key::toinsert, 2},  {24, 24, key::toedit, 3},
        {13, 13, key::toinsert, 2},
    };
    for (const leavecase& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " row " << c.row);
        boot();
        setlines(numbered("1-40"));
        showat(c.line, c.row);
        lnsetcur(2);
        scrgoto(2, c.row);
        cells before = textrows();
        command("count 3");
        command("help");
        command("list 5 2");
        press(c.code);
        EXPECT_EQ(cmdmode(), static_cast<mode>(c.mode));
        EXPECT_TRUE(textrows() == before);
        EXPECT_EQ(cursor(), std::make_pair(c.row, 0));
        EXPECT_EQ(scrrow(), c.row);
        EXPECT_EQ(scrcol(), 0);
        EXPECT_EQ(lncur, 0);
        EXPECT_EQ(curline, c.line);
    }
}

TEST_F(cmdloop, leaving_right_away_restores_the_text_rows) {
    showat(30, 17);
    cells before = textrows();
    press(key::toinsert);
    EXPECT_EQ(cmdmode(), mode::insert);
    EXPECT_TRUE(textrows() == before);
    EXPECT_EQ(cursor(), std::make_pair(17, 0));
}

TEST_F(cmdloop, leaving_after_a_moved_line_shows_it_on_row_one) {
    struct movedcase {
        const char* line;
        int code, mode;
        int current;       // afterwards
        const char* first; // its text
    };
    const movedcase cases[] = {
        {"delete 5 6", key::toinsert, 2, 5, "l7"},
        {"copy 1 40 2", key::toedit, 3, 1, "l1"},
        {"move 30 2 1", key::toedit, 3, 1, "l1"},
        {"delete 38 40", key::toedit, 3, 37, "l37"}, // the end position: the last line instead
    };
    for (const movedcase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        setlines(numbered("1-40"));
        showat(20, 10);
        command(c.line);
        press(c.code);
        EXPECT_EQ(cmdmode(), static_cast<mode>(c.mode));
        EXPECT_EQ(curline, c.current);
        EXPECT_EQ(text(1), c.first);
        EXPECT_EQ(cursor(), std::make_pair(1, 0));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(lnbuf), lnlen), c.first);
    }
}

TEST_F(cmdloop, entry_stores_the_changed_edit_line) {
    showat(12, 12);
    lnput(0, 'X');
    lnsetdirty(1);
    press(key::toedit);
    EXPECT_EQ(cmdmode(), mode::edit);
    EXPECT_EQ(lines()[11], "X12");
    EXPECT_EQ(bufchanged(), 1);
    EXPECT_EQ(text(12), "X12");
    EXPECT_EQ(lndirty, 0);
}

TEST_F(cmdloop, an_edit_line_that_cannot_be_stored_keeps_edit_mode) {
    std::vector<std::string> all = {"a"};
    for (int used = 2; used + 81 <= buftextsize; used += 81) all.push_back(std::string(80, 'f'));
    setlines(all);
    showat(1, 1);
    cells before = textrows();
    lnset(bytes(std::string(80, 'x').c_str()), 80);
    lnsetdirty(1);
    press('k'); // the error waits for one key
    EXPECT_EQ(cmdmode(), mode::edit);
    EXPECT_EQ(lines()[0], "a");
    EXPECT_EQ(lnlen, 80);
    EXPECT_EQ(lndirty, 1);
    EXPECT_TRUE(textrows() == before); // no prompt was shown
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
}

// After delete the loop sets picked and clears the marks, whatever the command did; after copy
// and move it clears the marks.
TEST_F(cmdloop, marks_and_picked_after_the_commands) {
    struct aftercase {
        const char* line;
        int top, end;
        std::vector<std::string> after;
        bool picked;
    };
    const aftercase cases[] = {
        {"delete", -1, -1, numbered("1-40"), true},
        {"delete 5 3", 2, 4, numbered("1-40"), true},
        {"delete 2 3", -1, -1, numbered("1,4-40"), true},
        {"copy 10 11 3", 2, 4, numbered("1-40"), false},
        {"copy", 5, 9, numbered("1-19,5-8,20-40"), false},
        {"move", 5, 9, numbered("1-4,9-19,5-8,20-40"), false},
        {"move", 9, 5, numbered("1-40"), false},
        {"count 2", 5, 9, numbered("1-40"), false},
    };
    for (const aftercase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        setlines(numbered("1-40"));
        showat(20, 10);
        setmarktop(c.top);
        setmarkend(c.end);
        setpicked(false);
        command(c.line);
        press(key::toedit);
        EXPECT_EQ(cmdmode(), mode::edit);
        EXPECT_EQ(lines(), c.after);
        EXPECT_EQ(pickbuffer().picked, c.picked);
        bool kept = std::strncmp(c.line, "count", 5) == 0;
        EXPECT_EQ(marktop, kept ? c.top : -1);
        EXPECT_EQ(markend, kept ? c.end : -1);
    }
}

TEST_F(cmdloop, a_deleted_block_can_be_put_elsewhere) {
    showat(10, 10);
    setmarktop(4);
    setmarkend(6);
    command("delete");
    command("g 10");
    EXPECT_EQ(cmdmode(), mode::edit);
    EXPECT_EQ(curline, 10);
    EXPECT_EQ(dokey(key::put), 1);
    EXPECT_EQ(lines(), numbered("1-3,7-12,4-6,13-40"));
}

TEST_F(cmdloop, help_clears_the_screen_and_shows_seven_lines) {
    showat(10, 10);
    command("help");
    runtoprompt();
    const char* help[] = {
        "open <f/n> | name <f/n> | rename <f/n> | delname <f/n>",
        "load <f/n> | append <f/n> | rest | read <n> | write <n> | save",
        "extract [<f t>] | closeread | closewrite",
        "clear | delete [<f t>] | move [<f t n>] | copy [<f t n>]",
        "find | search [<f t>] | change [<f t>] | list [<f t>]",
        "tabs <n> | showtab | hidetab | help | dos | g <n> | count <n>",
        "update | utf8 | cp437 | undo [<n>] | redo [<n>]",
    };
    // Everything above the seven lines was blanked (the echoed command and the text rows with
    // it); the next prompt has moved them up one row and drawn the status line again.
    for (int r = 1; r <= 15; ++r) EXPECT_EQ(text(r), "") << "row " << r;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(text(16 + i), help[i]);
        EXPECT_EQ(attr(16 + i, 0), 0x0f);
    }
    EXPECT_EQ(text(23), "");
    EXPECT_EQ(text(24), ">");
    EXPECT_EQ(text(0).substr(60), "command:");
    EXPECT_EQ(text(0).substr(0, 6), "line: ");
}

TEST_F(cmdloop, confirmloss_answers) {
    EXPECT_EQ(confirmloss(), 1); // unchanged: no question, no key taken
    bufseek(3);
    bufdelete();
    struct answer {
        int key;
        int result;
    };
    for (const answer& a : {answer{'y', 1}, answer{'Y', 1}, answer{'n', 0}, answer{'N', 0},
                            answer{key::newline, 0}, answer{key::tocommand, 0}, answer{'x', 0}}) {
        SCOPED_TRACE(a.key);
        scrgoto(0, 24);
        press(a.key);
        EXPECT_EQ(confirmloss(), a.result);
        int question = a.result ? 23 : 22;
        EXPECT_EQ(row(question).substr(0, 30), "Buffer not saved.  Proceed  ? ");
        if (a.key > ' ') {
            EXPECT_EQ(text(question), "Buffer not saved.  Proceed  ? " + std::string(1, a.key));
        }
        EXPECT_EQ(attr(question, 0), 0x0f);
        if (a.result == 0) {
            EXPECT_EQ(text(23), "cancelled");
        }
        EXPECT_EQ(bufchanged(), 1);
    }
}

TEST_F(cmdloop, dos_asks_about_a_changed_text_and_closes_the_write_file) {
    tempdir dir;
    showat(3, 3);
    command("name out");
    command("dos");
    EXPECT_EQ(cmdmode(), mode::exit);
    EXPECT_EQ(wrthandle, -1);

    setlines(numbered("1-3"));
    bufseek(2);
    bufdelete();
    showat(1, 1);
    command("name out2");
    command("dos");
    press('n');
    command("dos");
    press('y');
    EXPECT_EQ(cmdmode(), mode::exit);
    EXPECT_EQ(wrthandle, -1);
}

// --- command lines longer than the row
// ------------------------------------------------------------

// A relative path of exactly len characters (at least 2), its directories made: names of up to
// 200 characters, as a file system takes them.
std::string pathof(std::size_t len) {
    std::string path;
    while (len - path.size() > 201) {
        path += std::string(200, static_cast<char>('a' + path.size() / 201 % 26));
        ::mkdir(path.c_str(), 0700);
        path += '/';
    }
    return path + std::string(len - path.size(), 'f');
}

TEST_F(cmdloop, a_command_takes_the_whole_line) {
    for (std::size_t n : {10, 78, 79, 200, 4000}) {
        SCOPED_TRACE(n);
        tempdir dir;
        boot();
        setlines(numbered("1-3"));
        const std::string line = "name " + pathof(n - 5);
        command(line);
        runtoprompt();
        EXPECT_EQ(str(wrtname), line.substr(5)) << "the whole name";
        struct stat st;
        EXPECT_EQ(::stat(line.substr(5).c_str(), &st), 0) << "the file of the whole name";
        const std::string echo = " " + (n <= 78 ? line : "<" + line.substr(n - 77));
        EXPECT_EQ(text(22), echo);
        EXPECT_EQ(text(24), ">");
    }
}

TEST_F(cmdloop, a_line_too_long_is_not_run) {
    tempdir dir;
    // With blanks before the name, the name is short enough to be taken although the line is cut.
    const std::string line = "name" + std::string(cmdlinesize - 10, ' ') + "cutname";
    startrecording();
    command(line);
    runtoprompt();
    EXPECT_EQ(text(22), "command line too long");
    EXPECT_EQ(str(wrtname), "");
    EXPECT_EQ(wrthandle, -1);
    struct stat st;
    EXPECT_NE(::stat("cutna", &st), 0) << "no file of the name cut short";
    EXPECT_EQ(recording(), 0);
}

// --- the screen before the journal ---------------------------------------------------------------

struct shownidle {
    std::string row24;
    std::string cursorrow; // the row of the cursor
    bool written;          // the journal existed
};
std::vector<shownidle> idles;
std::string journalfile;

bool isfile(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

// The journal is written in idle time, after the screen is brought up to date: what the screen
// holds at each idle is what the terminal would show before the journal is written.
struct idleorder : cmdloop {
    tempdir dir;
    void SetUp() override {
        cmdloop::SetUp();
        setenv("XDG_STATE_HOME", (dir.path + "/state").c_str(), 1);
        journalon(1);
        writefile("notes", "one\ntwo\nthree\n");
        loadcmd("load notes");
        journalfile = dir.path + "/.notes.vela-journal";
        idles.clear();
        headlessonidle([] { idles.push_back({text(24), text(scrrow()), isfile(journalfile)}); });
    }
    void TearDown() override {
        journalon(0);
        unsetenv("XDG_STATE_HOME");
        cmdloop::TearDown();
    }
};

TEST_F(idleorder, the_prompt_after_a_change_is_drawn_before_the_journal_is_written) {
    command("delete 1 1");
    runtoprompt();
    ASSERT_FALSE(idles.empty());
    EXPECT_EQ(idles.back().row24, ">");
    EXPECT_FALSE(idles.back().written);
    EXPECT_TRUE(isfile(journalfile)) << "written at the prompt";
}

TEST_F(idleorder, f1_after_a_change_shows_the_prompt_before_the_journal_is_written) {
    showat(1, 1);
    press('X');
    typeahead(key::tocommand); // comes while the journal waits for its moment
    EXPECT_EQ(editmode(), mode::command);
    ASSERT_EQ(idles.size(), 1u);
    EXPECT_EQ(idles[0].cursorrow, "Xne") << "the key's drawing first";
    EXPECT_FALSE(isfile(journalfile)) << "a key came first";
    runtoprompt();
    ASSERT_EQ(idles.size(), 2u);
    EXPECT_EQ(idles[1].row24, ">");
    EXPECT_FALSE(idles[1].written);
    EXPECT_TRUE(isfile(journalfile));
}

TEST_F(idleorder, the_screen_is_drawn_before_a_saved_texts_journal_is_removed) {
    command("delete 1 1");
    command("delname notes");
    command("save");
    runtoprompt();
    ASSERT_FALSE(isfile(journalfile)) << "saved: removed";
    ASSERT_FALSE(idles.empty());
    EXPECT_EQ(idles.back().row24, ">");
    EXPECT_TRUE(idles.back().written) << "the prompt was drawn while the journal still existed";
}

} // namespace
} // namespace vela::test
