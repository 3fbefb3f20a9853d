// The buffer and setting commands called as the command loop calls them: copy and move with their
// interleaving limits and the blocks that reach the end of the text, delete into the pick buffer
// (also a block too large for it), list to a print destination with the pause and stop keys,
// clear with its question, tabs and count.
#include "support/harness.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "command/bufcmds.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "files/filestate.h"
#include "lineedit/editline.h"
#include "platform/printer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vela::test {
namespace {

// A command run with the marks set to top and end, as the marking keys leave them.
void marked(int top, int end, mode (*cmd)(const byte*), const char* line) {
    setmarktop(top);
    setmarkend(end);
    cmd(bytes(line));
}

// Rows 1 to 24 show the text from line `first` on, blank past its end.
void expectshownfrom(int first, int fromrow) {
    std::vector<std::string> now = lines();
    for (int r = fromrow; r <= 24; ++r) {
        std::size_t i = static_cast<std::size_t>(first + r - fromrow - 1);
        EXPECT_EQ(text(r), i < now.size() ? now[i] : "") << "row " << r;
    }
}

// Command mode calls these with the cursor at the start of the bottom row.
struct bufcmds : fixture {
    void SetUp() override {
        fixture::SetUp();
        setlines(numbered("1-20"));
        scrgoto(0, 24);
    }
};

struct blockcase {
    const char* line;
    int top, end, current; // the marks and the current line passed in
    const char* after;     // the text afterwards, as numbered() reads it
    bool refused;          // "interleaving not permitted"
    bool drawn;            // line 1 made current and the text drawn from row 2
};

void runblock(const blockcase& c) {
    SCOPED_TRACE(c.line);
    boot();
    setlines(numbered("1-20"));
    bufseek(c.current);
    scrgoto(0, 24);
    startrecording();
    std::vector<std::string> before = screen();
    if (std::strncmp(c.line, "copy", 4) == 0)
        marked(c.top, c.end, cmdcopy, c.line);
    else
        marked(c.top, c.end, cmdmove, c.line);
    EXPECT_EQ(lines(), numbered(c.after));
    EXPECT_EQ(recording(), c.refused ? 0 : 1);
    if (c.refused) {
        EXPECT_EQ(text(23), "interleaving not permitted");
    }
    if (c.drawn) {
        EXPECT_EQ(curline, 1);
        EXPECT_EQ(text(1), "");
        expectshownfrom(1, 2);
    } else {
        EXPECT_EQ(curline, c.current);
        if (!c.refused) {
            EXPECT_EQ(screen(), before);
        }
    }
}

TEST_F(bufcmds, copy_puts_the_block_in_front_of_the_target) {
    const blockcase cases[] = {
        {"copy 10 10 3", -1, -1, 7, "1-20", false, false},
        {"copy 10 11 3", -1, -1, 7, "1-20", true, false},
        {"copy 10 13 3", -1, -1, 7, "1-20", true, false},
        {"copy 10 14 3", -1, -1, 7, "1-13,10-12,14-20", false, true},
        {"copy 10 9 3", -1, -1, 7, "1-8,10-12,9-20", false, true},
        {"copy 10 2 3", -1, -1, 7, "1,10-12,2-20", false, true},
        {"copy 10 1 3", -1, -1, 7, "10-12,1-20", false, true},
        // A block that reaches the end of the text copies the lines there are.
        {"copy 19 5 5", -1, -1, 7, "1-4,19-20,5-20", false, true},
        {"copy 5 30 2", -1, -1, 7, "1-20,5-6", false, true},
        {"copy 25 3 2", -1, -1, 7, "1-20", false, true},
        {"copy 5 10 0", -1, -1, 7, "1-20", false, true},
        // 65534 wraps to -2, which the text clamps to line 1: the block 1..3 and the target 3.
        {"copy 65534 3 3", -1, -1, 7, "1-20", true, false},
        {"copy 65534 5 3", -1, -1, 7, "1-4,1-3,5-20", false, true},
        // No numbers: the marked block without its last line, in front of the current line.
        {"copy", 5, 9, 20, "1-19,5-8,20", false, true},
        {"copy", 5, 9, 10, "1-9,5-8,10-20", false, true},
        {"copy", 5, 9, 7, "1-20", true, false},
        {"copy", 5, 9, 9, "1-20", true, false},
        {"copy", 5, 5, 12, "1-20", false, true},
        {"copy 3", 5, 9, 20, "1-19,5-8,20", false, true},
        {"copy 3 4", 5, 9, 20, "1-19,5-8,20", false, true},
    };
    for (const blockcase& c : cases) runblock(c);
}

TEST_F(bufcmds, move_never_takes_or_leaves_more_lines_than_it_copied) {
    const blockcase cases[] = {
        {"move 10 10 3", -1, -1, 7, "1-20", false, false},
        {"move 10 11 3", -1, -1, 7, "1-20", true, false},
        {"move 10 13 3", -1, -1, 7, "1-20", true, false},
        {"move 10 14 3", -1, -1, 7, "1-9,13,10-12,14-20", false, true},
        {"move 10 2 3", -1, -1, 7, "1,10-12,2-9,13-20", false, true},
        {"move 2 10 3", -1, -1, 7, "1,5-9,2-4,10-20", false, true},
        {"move 10 1 3", -1, -1, 7, "10-12,1-9,13-20", false, true},
        {"move 18 5 5", -1, -1, 7, "1-4,18-20,5-17", false, true},
        {"move 2 30 3", -1, -1, 7, "1,5-20,2-4", false, true},
        {"move 18 30 5", -1, -1, 7, "1-20", false, true},
        {"move 2 21 3", -1, -1, 7, "1,5-20,2-4", false, true},
        {"move 25 3 2", -1, -1, 7, "1-20", false, true},
        {"move 65534 3 3", -1, -1, 7, "1-20", true, false},
        {"move", 5, 9, 20, "1-4,9-19,5-8,20", false, true},
        {"move", 12, 14, 3, "1-2,12-13,3-11,14-20", false, true},
        {"move", 5, 9, 9, "1-20", true, false},
        {"move", 5, 5, 12, "1-20", false, true},
    };
    for (const blockcase& c : cases) runblock(c);
}

TEST_F(bufcmds, copy_and_move_without_range_stop_quietly) {
    for (const char* line : {"copy", "move", "copy 1 2", "move 1"}) {
        SCOPED_TRACE(line);
        boot();
        setlines(numbered("1-20"));
        bufseek(6);
        scrgoto(0, 24);
        startrecording();
        std::vector<std::string> before = screen();
        if (line[0] == 'c')
            marked(9, 5, cmdcopy, line);
        else
            marked(-1, 4, cmdmove, line);
        EXPECT_EQ(lines(), numbered("1-20"));
        EXPECT_EQ(curline, 6);
        EXPECT_EQ(recording(), 0);
        EXPECT_EQ(screen(), before);
    }
}

// Lines of 80 bytes until fewer than one more such line fits below the ceiling.
// The pick buffer holds the one line, as a pick of it left it.
void holdpick(const std::string& line) {
    setlines({line});
    ASSERT_EQ(pickfill(1, 1), 1);
}

void fillbuffer() {
    std::vector<std::string> text = numbered("1-20");
    int used = 0;
    for (const std::string& s : text) used += static_cast<int>(s.size()) + 1;
    while (used + 81 <= buftextsize) {
        text.push_back(std::string(80, 'f'));
        used += 81;
    }
    setlines(text);
}

TEST_F(bufcmds, move_without_room_removes_nothing) {
    fillbuffer();
    std::vector<std::string> before = lines();
    bufseek(3);
    startrecording();
    press('x'); // the error waits for a key
    marked(-1, -1, cmdmove, "move 30 2 2");
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(recording(), 0);
}

TEST_F(bufcmds, delete_keeps_the_lines_in_the_pick_buffer) {
    struct deletecase {
        const char* line;
        int top, end;
        const char* after;
        const char* picked; // what the pick buffer holds afterwards ("" when as before)
        int current;        // afterwards
    };
    const deletecase cases[] = {
        {"delete 3 5", -1, -1, "1-2,6-20", "3-5", 3},
        {"delete 1 1", -1, -1, "2-20", "1", 1},
        {"delete 18 30", -1, -1, "1-17", "18-20", 18},
        // a line number below 1 means line 1: no more lines go than the range names
        {"delete 0 3", -1, -1, "4-20", "1-3", 1},
        {"delete", 4, 6, "1-3,7-20", "4-6", 4},
        {"delete 5", 2, 3, "1,4-20", "2-3", 2},
        {"delete 5 3", -1, -1, "1-20", "", 7},
        {"delete", 6, 4, "1-20", "", 7},
        {"delete", -1, -1, "1-20", "", 7},
    };
    for (const deletecase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        holdpick("old");
        setlines(numbered("1-20"));
        bufseek(7);
        scrgoto(0, 24);
        std::vector<std::string> before = screen();
        marked(c.top, c.end, cmddelete, c.line);
        EXPECT_EQ(lines(), numbered(c.after));
        EXPECT_EQ(curline, c.current);
        std::string pick(reinterpret_cast<const char*>(pickbuffer().bytes), pickbuffer().size);
        if (c.picked[0] == 0) {
            EXPECT_EQ(pick, "old\r");
            EXPECT_EQ(screen(), before);
        } else {
            std::string want;
            for (const std::string& s : numbered(c.picked)) want += s + '\r';
            EXPECT_EQ(pick, want);
            EXPECT_EQ(pickbuffer().lines, static_cast<int>(numbered(c.picked).size()));
            expectshownfrom(c.current, 1);
        }
    }
}

TEST_F(bufcmds, delete_larger_than_the_pick_buffer_still_deletes) {
    std::vector<std::string> text;
    for (int i = 0; i < 40; ++i) text.push_back(std::string(79, static_cast<char>('a' + i % 26)));
    holdpick("old");
    setlines(text);
    startrecording();
    marked(-1, -1, cmddelete, "delete 1 30"); // 30 lines of 80 bytes with their CRs
    EXPECT_EQ(lines(), std::vector<std::string>(text.begin() + 30, text.end()));
    EXPECT_EQ(message(), "Not picked: no room");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pickbuffer().bytes), pickbuffer().size),
              "old\r");
    EXPECT_EQ(pickbuffer().lines, 1);
    EXPECT_EQ(recording(), 0);
    EXPECT_EQ(curline, 1);
    expectshownfrom(1, 1);
}

TEST_F(bufcmds, delete_just_fits_the_pick_buffer) {
    // 25 lines of 79 bytes and their CRs are exactly 2000 bytes.
    std::vector<std::string> text;
    for (int i = 0; i < 30; ++i) text.push_back(std::string(79, static_cast<char>('a' + i % 26)));
    setlines(text);
    marked(-1, -1, cmddelete, "delete 2 26");
    EXPECT_EQ(pickbuffer().size, 2000);
    EXPECT_EQ(pickbuffer().lines, 25);
    EXPECT_EQ(lines().size(), 5u);
}

struct bufcmdslist : bufcmds {
    tempdir dir;
    std::string dest = dir.path + "/p";
    void SetUp() override {
        bufcmds::SetUp();
        pcprintdest(dest.c_str());
    }
};

TEST_F(bufcmdslist, prints_the_expanded_lines_with_crlf) {
    std::string full(80, 'z');
    setlines({"a\tb", "x\x01y\x1b", "", "\t\t\t\t\t\t\t\t\t\t\t", full, "not listed"});
    bufseek(4);
    std::vector<std::string> before = screen();
    cmdlist(bytes("list 1 5"));
    EXPECT_EQ(readfile("p"), "a       b\r\n"
                             "x^Ay^[\r\n"
                             "\r\n" +
                                 std::string(80, ' ') + "\r\n" + full + "\r\n");
    EXPECT_EQ(curline, 4);
    EXPECT_EQ(printmode(), 0);
    EXPECT_EQ(drawlimit(), 79);
    EXPECT_EQ(screen(), before); // nothing of the listing reaches the screen
}

TEST_F(bufcmdslist, follows_the_tab_width_and_cuts_a_control_character_at_column_80) {
    settabs(4);
    setlines({"a\tb", std::string(79, 'c') + "\x02"});
    cmdlist(bytes("list 1 2"));
    EXPECT_EQ(readfile("p"), "a   b\r\n" + std::string(79, 'c') + "\r\n");
}

TEST_F(bufcmdslist, takes_the_marked_block_and_stops_at_the_end_of_the_text) {
    startrecording();
    marked(18, 19, cmdlist, "list");
    EXPECT_EQ(readfile("p"), "l18\r\nl19\r\n");
    EXPECT_EQ(recording(), 1);
    cmdlist(bytes("list 19 40"));
    EXPECT_EQ(readfile("p"), "l18\r\nl19\r\nl19\r\nl20\r\n");
    EXPECT_EQ(recording(), 0);
    EXPECT_EQ(curline, 1);
}

TEST_F(bufcmdslist, a_line_number_below_one_means_line_one) {
    cmdlist(bytes("list 0 2"));
    EXPECT_EQ(readfile("p"), "l1\r\nl2\r\n"); // line 1 once, not twice
}

TEST_F(bufcmdslist, nothing_to_list) {
    for (const char* line : {"list 5 3", "list 30 40"}) {
        SCOPED_TRACE(line);
        scrgoto(0, 24);
        std::vector<std::string> before = screen();
        cmdlist(bytes(line));
        EXPECT_EQ(readfile("p"), "");
        EXPECT_EQ(screen(), before);
    }
    startrecording();
    cmdlist(bytes("list"));
    EXPECT_EQ(recording(), 0);
    EXPECT_EQ(readfile("p"), "");
}

TEST_F(bufcmdslist, a_blank_pauses_and_a_blank_goes_on) {
    typeahead(' ', 1); // seen before the second line
    press(' ');
    cmdlist(bytes("list 1 3"));
    EXPECT_EQ(readfile("p"), "l1\r\nl2\r\nl3\r\n");
    // The pause showed the status line on the screen, not on the printer.
    EXPECT_EQ(text(0).substr(0, 7), "line: 1");
}

TEST_F(bufcmdslist, a_key_stops_the_listing) {
    struct stopcase {
        const char* name;
        int first, second; // the key a poll sees, and the key taken after a blank (0: none)
    };
    for (const stopcase& c :
         {stopcase{"a key", 'q', 0}, stopcase{"a blank, then a key", ' ', 'q'}}) {
        SCOPED_TRACE(c.name);
        boot();
        setlines(numbered("1-20"));
        pcprintdest(dest.c_str());
        std::remove(dest.c_str());
        bufseek(9);
        typeahead(c.first, 1);
        if (c.second) press(c.second);
        cmdlist(bytes("list 1 3"));
        EXPECT_EQ(readfile("p"), "l1\r\n");
        EXPECT_EQ(curline, 9);
        EXPECT_EQ(printmode(), 0);
    }
}

TEST_F(bufcmdslist, a_destination_that_fails_is_reported) {
    for (const char* d : {"/nonexistent-vela/dir/p", "|exit 3", "|cat >/dev/null; exit 1"}) {
        SCOPED_TRACE(d);
        boot();
        setlines(numbered("1-3"));
        pcprintdest(d);
        scrgoto(0, 24);
        startrecording();
        cmdlist(bytes("list 1 3"));
        EXPECT_EQ(text(23), "printer not ready");
        EXPECT_EQ(recording(), 0);
        EXPECT_EQ(printmode(), 0);
    }
}

TEST_F(bufcmdslist, a_pipe_destination_gets_the_listing) {
    pcprintdest(("|cat >" + dest).c_str());
    cmdlist(bytes("list 2 3"));
    EXPECT_EQ(readfile("p"), "l2\r\nl3\r\n");
    EXPECT_NE(text(23), "printer not ready");
}

TEST_F(bufcmds, clear_asks_only_about_a_changed_text) {
    setmarktop(3);
    setmarkend(5);
    namedwrite(bytes("out"));
    cmdclear(bytes("clear")); // unchanged: no question
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(text(23), "buffer cleared");
    for (int r = 0; r < 23; ++r) EXPECT_EQ(text(r), "") << r;
    EXPECT_EQ(marktop, 3);
    EXPECT_EQ(markend, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wrtname)), "out");

    setlines(numbered("1-4"));
    bufseek(2);
    bufdelete(); // changed now
    scrgoto(0, 24);
    press('n');
    cmdclear(bytes("clear"));
    EXPECT_EQ(lines(), numbered("1,3-4"));
    EXPECT_EQ(text(22), "Buffer not saved.  Proceed  ? n");
    EXPECT_EQ(text(23), "cancelled");

    press('Y');
    cmdclear(bytes("clear"));
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(text(23), "buffer cleared");
}

TEST_F(bufcmds, tabs_and_count) {
    struct settingcase {
        const char* line;
        int tabwidth, replaycount; // afterwards, from 8 and 1
        bool stopped;
        bool bad; // "bad argument"
    };
    const settingcase cases[] = {
        {"tabs 4", 4, 1, false, false},       {"tabs 0", 1, 1, false, false},
        {"tabs 4 9", 4, 1, false, false},     {"tabs 3x", 3, 1, false, false},
        {"tabs  12", 12, 1, false, false},    {"tabs", 8, 1, true, false},
        {"tabs x", 8, 1, true, true},         {"tabs\t4", 8, 1, true, false},
        {"count 0", 8, 0, false, false},      {"count 7 2", 8, 7, false, false},
        {"count 65535", 8, -1, false, false}, {"count", 8, 1, false, false},
        {"count x", 8, 1, false, true},
    };
    for (const settingcase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        setlines({"a\tb"});
        scrgoto(0, 24);
        startrecording();
        std::vector<std::string> before = screen();
        if (c.line[0] == 't')
            cmdtabs(bytes(c.line));
        else
            cmdcount(bytes(c.line));
        EXPECT_EQ(tabwidth(), c.tabwidth);
        EXPECT_EQ(recorderstate().replaycount, c.replaycount);
        EXPECT_EQ(recording(), c.stopped ? 0 : 1);
        if (c.bad)
            EXPECT_EQ(text(23), "bad argument");
        else
            EXPECT_EQ(screen(), before); // nothing is redrawn
    }
}

} // namespace
} // namespace vela::test
