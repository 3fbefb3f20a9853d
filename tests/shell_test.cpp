// The editor from start-up to dos: the banner and the status line at the first prompt, the file
// named on the command line (also a missing one), the state start-up sets whatever it was
// before, the mode loop with its fallback for a bad mode, and the screen left after leaving.
#include "support/harness.h"

#include "support/waits.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "files/filestate.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "shell/shell.h"
#include "status/status.h"

#include <cstring>
#include <string>
#include <vector>

namespace vela::test {
namespace {

// Row 0 as the status line draws it.
std::string statusrow(const std::string& line, const std::string& col, const std::string& rd,
                      const std::string& wrt, const std::string& msg) {
    std::string s(gridcols, ' ');
    s.replace(0, 6 + line.size(), "line: " + line);
    s.replace(12, 8 + col.size(), "column: " + col);
    s.replace(25, rd.size(), rd);
    s.replace(40, wrt.size(), wrt);
    s.replace(60, msg.size(), msg);
    return s;
}

void expectblankscreen() {
    for (int r = 0; r < gridrows; ++r)
        for (int c = 0; c < gridcols; ++c) {
            cell k = pccell(r, c);
            if (k.ch != ' ' || k.attr != 0x07) {
                ADD_FAILURE() << "cell " << r << "," << c << " is '" << char(k.ch) << "' in "
                              << int(k.attr);
                return;
            }
        }
}

const char* const banner[] = {
    "vela 1.0.0 - a full-screen text editor",
    "F1/Esc: commands   F2: edit mode   F4: insert mode   help: the command words",
};

struct shell : fixture {};

TEST_F(shell, banner_lines) {
    EXPECT_STREQ(banner1, banner[0]);
    EXPECT_STREQ(banner2, banner[1]);
}

TEST_F(shell, start_up_screen_at_the_first_prompt) {
    // Whatever the settings held before, the load values (boot, as the process entry does) and
    // start-up set them afresh; start-up itself sets the screen and the recorder.
    settabs(3);
    tabshow();
    setprint(1);
    setmarktop(4);
    setmarkend(6);
    setpicked(true);
    setlines({"old", "text"});
    boot();
    pcsetcursor(0, 0);
    for (int r = 0; r < gridrows; ++r) {
        pcsetcursor(r, 0);
        pcwritechar('#', 0x70, gridcols);
    }
    vidattr(attrreverse);
    setcount(9);
    const char* words[] = {""};
    stopatwait();
    EXPECT_THROW(edmain(1, words), waiting);
    // The banner stood on rows 22 and 23; the first prompt's new line has moved it up a row.
    EXPECT_EQ(text(21), banner[0]);
    EXPECT_EQ(text(22), banner[1]);
    for (int c = 0; c < static_cast<int>(std::strlen(banner[1])); ++c) EXPECT_EQ(attr(22, c), 0x0f);
    EXPECT_EQ(attr(21, 0), 0x0f);
    EXPECT_EQ(attr(21, 79), 0x07);
    EXPECT_EQ(text(23), "");
    EXPECT_EQ(text(24), ">");
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(row(r), std::string(gridcols, ' ')) << r;
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(attr(r, 40), 0x07) << r;
    EXPECT_EQ(row(0), statusrow("1", "0", "no rdfile", "no wrtfile", "command:"));
    for (int c : {0, 6, 12, 20, 25, 40, 60}) EXPECT_EQ(attr(0, c), 0x0f) << c;
    EXPECT_EQ(cursor(), std::make_pair(24, 1));

    EXPECT_EQ(curline, 1);
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(tabwidth(), 8);
    EXPECT_EQ(showtabs(), 0);
    EXPECT_EQ(printmode(), 0);
    EXPECT_EQ(drawlimit(), 79);
    EXPECT_EQ(recorderstate().replaycount, 1);
    EXPECT_EQ(marktop, -1);
    EXPECT_EQ(markend, -1);
    EXPECT_FALSE(pickbuffer().picked);
    EXPECT_EQ(lnlen, 0);
}

// What the modules show of their state through their views.
struct views {
    int tabs, shown, print, top, end, picksize, picklines;
    bool picked;
    int recording, replaycount, scrcol, scrrow, curline, lastline, lnlen, saying;
    std::string msg, prompt;
    bool operator==(const views&) const = default;
};

views look() {
    views v{tabwidth(),
            showtabs(),
            printmode(),
            marktop,
            markend,
            pickbuffer().size,
            pickbuffer().lines,
            pickbuffer().picked,
            recording(),
            recorderstate().replaycount,
            scrcol(),
            scrrow(),
            curline,
            lastline,
            lnlen,
            sayrows(),
            message(),
            ""};
    showunlessleft("command:"); // what the next prompt shows
    v.prompt = message();
    return v;
}

TEST_F(shell, boot_leaves_nothing_of_an_earlier_session) {
    views fresh = look();
    boot();
    // A command that left a message in the status line, one stopped at its question, settings,
    // marks, a pick, a recording, and a command open.
    setlines(std::vector<std::string>(40, std::string(79, 'x')));
    const char* none[] = {""};
    command("delete 1 30"); // more than the pick buffer holds: said in the status line
    command("clear");
    stopatwait();
    EXPECT_THROW(edmain(1, none), waiting);
    ASSERT_EQ(message(), "Not picked: no room");
    sayopen(); // a command that boot interrupts, its message covered
    cmdsay("said");
    saycovered();
    settabs(3);
    tabshow();
    setprint(1);
    setmarktop(2);
    setmarkend(3);
    ASSERT_EQ(pickfill(1, 2), 1);
    setpicked(true);
    setcount(4);
    startrecording();
    boot();
    EXPECT_EQ(look(), fresh);
}

TEST_F(shell, the_first_word_is_loaded_and_the_rest_ignored) {
    tempdir dir;
    writefile("a.txt", "one\r\ntwo\r\n");
    writefile("b.txt", "other\r\n");
    const char* words[] = {"", "a.txt", "b.txt"};
    stopatwait();
    EXPECT_THROW(edmain(3, words), waiting);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(edit(), "one");
    EXPECT_EQ(text(1), "one");
    EXPECT_EQ(text(2), "two");
    EXPECT_EQ(text(24), ">");
    EXPECT_EQ(rdhandle, -1); // read to its end and closed
}

TEST_F(shell, the_loaded_first_line_is_the_edit_line) {
    tempdir dir;
    writefile("a", "one\r\ntwo\r\n");
    const char* words[] = {"", "a"};
    press(key::toedit);
    type("X");
    press(key::tocommand);
    command("dos");
    press('y');
    EXPECT_EQ(edmain(2, words), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Xne", "two"}));
}

TEST_F(shell, a_missing_file_says_so_and_starts_empty) {
    tempdir dir;
    const char* words[] = {"", "nofile"};
    stopatwait();
    EXPECT_THROW(edmain(2, words), waiting);
    EXPECT_EQ(text(19), banner[0]);
    EXPECT_EQ(text(20), banner[1]);
    EXPECT_EQ(text(21), "file not found");
    EXPECT_EQ(text(22), "no read file");
    EXPECT_EQ(attr(21, 0), 0x0f);
    EXPECT_EQ(text(23), "");
    EXPECT_EQ(text(24), ">");
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(rdname[0], NUL);
    EXPECT_EQ(row(0), statusrow("1", "0", "no rdfile", "no wrtfile", "command:"));
}

TEST_F(shell, dos_leaves_a_blank_screen) {
    const char* words[] = {""};
    command("dos");
    EXPECT_EQ(edmain(1, words), 0);
    expectblankscreen();
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_EQ(curattr(), 0x07);
}

TEST_F(shell, dos_after_a_change_asks_first) {
    tempdir dir;
    const char* words[] = {""};
    command("name out");
    press(key::toinsert);
    type("hello");
    press(key::tocommand);
    command("dos");
    press('n');
    stopatwait();
    EXPECT_THROW(edmain(1, words), waiting);
    EXPECT_EQ(text(20), " dos");
    EXPECT_EQ(text(21), "Buffer not saved.  Proceed  ? n");
    EXPECT_EQ(text(22), "cancelled");
    EXPECT_EQ(text(24), ">");
    EXPECT_NE(wrthandle, -1); // the write file stays open when the user declines
}

TEST_F(shell, dos_after_a_change_leaves_with_yes) {
    tempdir dir;
    const char* words[] = {""};
    command("name out");
    press(key::toinsert);
    type("hello");
    press(key::tocommand);
    command("dos");
    press('x');
    command("dos");
    press('Y');
    EXPECT_EQ(edmain(1, words), 0); // unsaved changes do not change the result
    expectblankscreen();
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_EQ(wrthandle, -1);
    EXPECT_EQ(lines(), std::vector<std::string>{"hello"});
}

TEST_F(shell, the_modeloop_goes_where_each_mode_sends) {
    setlines({"xyz"});
    lnload();
    scrgoto(0, 1);
    press(key::toedit); // command mode to edit mode
    type("A");
    press(key::toinsert); // to insert mode
    type("B");
    press(key::toedit); // to edit mode
    type("C");
    press(key::tocommand); // to command mode
    press(key::toinsert);
    type("D");
    press(key::tocommand);
    command("dos");
    press('y');
    modeloop(mode::command);
    EXPECT_EQ(lines(), std::vector<std::string>{"DABCz"});
    expectblankscreen();
}

TEST_F(shell, a_bad_mode_is_reported_and_edit_mode_follows) {
    for (int bad : {0, 5, -1, 7}) {
        SCOPED_TRACE(bad);
        boot();
        setlines({"abc"});
        lnload();
        scrgoto(0, 1);
        stopatwait();
        EXPECT_THROW(modeloop(static_cast<mode>(bad)), waiting);
        EXPECT_EQ(text(0), "line: 1     column: 0  system error: main: no mode");
        EXPECT_EQ(attr(0, 23), 0x8f); // bold and blinking
    }
    boot();
    setlines({"abc"});
    lnload();
    scrgoto(0, 1);
    press('k'); // taken by the error report
    type("Q");  // edit mode overtypes
    press(key::tocommand);
    command("dos");
    press('y');
    modeloop(static_cast<mode>(9));
    EXPECT_EQ(lines(), std::vector<std::string>{"Qbc"});
}

TEST_F(shell, scrinit_and_scrdone) {
    pcsetmode(7);
    vidgetmode();
    vidattr(attrbold);
    pcsetcursor(5, 5);
    pcwritechar('#', 0x70, 10);
    setcount(4);
    press(key::record);
    getkey();
    scrinit();
    int cols = 0, page = -1;
    EXPECT_EQ(pcgetmode(&cols, &page), 3);
    EXPECT_EQ(cols, 80);
    EXPECT_EQ(curattr(), 0x07);
    expectblankscreen();
    recstate rs = recorderstate();
    EXPECT_EQ(rs.recording, 0);
    EXPECT_EQ(rs.replaying, 0);
    EXPECT_EQ(rs.replaycount, 1);
    EXPECT_EQ(rs.recbuf[0], 0);

    scrgoto(7, 12);
    vidattr(attrreverse);
    vidattr(attrbold);
    vidattr(attrblink);
    pcwritechar('#', curattr(), 10);
    scrdone();
    expectblankscreen();
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_EQ(curattr(), 0x07);
    EXPECT_EQ(scrcol(), 7); // the tracked cursor is left alone
    EXPECT_EQ(scrrow(), 12);
}

} // namespace
} // namespace vela::test
