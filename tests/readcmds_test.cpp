// The reading commands on files in a temporary directory: open, load, rest, read, append and
// closeread with their messages and questions, the read file's life from open to its end, the
// 80-byte cut, file names, and files larger than the text area brought in in portions without
// losing a line.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "files/filestate.h"
#include "files/readcmds.h"
#include "files/writecmds.h"
#include "status/status.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vela::test {
namespace {

// GoogleTest builds a new fixture for each test, and dir with it. Files outlast boot(), though:
// tests that boot several times write their input once and go on using it in later rounds.
struct readcmds : fixture {
    tempdir dir;
};

// The commands as the command loop runs them.
void opencmd(const char* line) {
    // The message rows expected by the tests, such as 22 and 23, count on prompt() having run
    // before the command. A test that calls a command function directly and checks its messages
    // calls prompt() itself.
    prompt();
    cmdopen(bytes(line));
}
void restcmd() {
    prompt();
    cmdrest(bytes("rest"));
}
void readcmd(const char* line) {
    docmd(cmdread, line);
}
void appendcmd(const char* line) {
    docmd(cmdappend, line);
}

// The screen as it stood when the editor first waited for a key that the script did not hold;
// the run is abandoned there. Empty when it never waited.
strings seen;
// Takes no argument and returns nothing, so the screen leaves it through seen, which screenatwait
// reads once the run has been cut.
void grab() {
    seen = screen();
}
strings screenatwait(const std::function<void()>& op) {
    // Cleared first, so that a run that never waits gives an empty result and not the screen of an
    // earlier call. Callers assert 25 rows before they index into it.
    seen.clear();
    cutatwait(op, grab);
    return seen;
}

TEST_F(readcmds, loads_a_file_that_fits) {
    strings file = numbered("line ", 30);
    writefile("in", dos(file));
    setlines({"old"});
    loadcmd("load in");
    EXPECT_EQ(lines(), file);
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(str(rdname), "");
    EXPECT_EQ(rdfield(), "no rdfile");
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(text(r), file[r - 2]) << "row " << r;
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(bufchanged(), 1);
}

TEST_F(readcmds, the_changed_flag_after_a_load_comes_from_non_empty_lines) {
    // One non-empty line anywhere is enough to set the flag, even a last line without a line end,
    // as in the fifth case. Blank lines alone leave it at 0, however many there are.
    const std::pair<const char*, int> cases[] = {
        {"a\r\n", 1}, {"\r\n\r\n\r\n", 0}, {"", 0}, {"\n\n", 0}, {"\r\nb", 1}};
    for (const auto& [content, changed] : cases) {
        SCOPED_TRACE(content);
        // A fresh start for each case: the flag left at 1 by the first would make the next load
        // stop at its question, and no key is waiting to answer it.
        boot();
        writefile("in", content);
        loadcmd("load in");
        EXPECT_EQ(bufchanged(), changed);
        EXPECT_EQ(rdhandle, -1);
    }
}

TEST_F(readcmds, open_empties_the_buffer_and_reads_nothing) {
    writefile("in", dos({"a", "b"}));
    setlines({"old"});
    opencmd("open in");
    EXPECT_EQ(lastline, 0);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_GT(rdhandle, 0);
    EXPECT_EQ(str(rdname), "in");
    EXPECT_EQ(rdfield(), "in");
    EXPECT_EQ(text(23), "") << "nothing said";
    // The buffer is empty and unchanged after open, so rest asks nothing, reads both lines and
    // closes the file on reaching its end.
    restcmd();
    EXPECT_EQ(lines(), (strings{"a", "b"}));
    EXPECT_EQ(rdhandle, -1);
}

// A file without read permission is refused as well, also when the tests run as root.
TEST_F(readcmds, refuses_a_name_it_cannot_read) {
    mkdir("sub", 0755);
    makesocket("sock");
    writefile("locked", "x\r\n");
    chmod("locked", 0);
    permissionsheld held;
    // Without held permissions "locked" could be opened by root and its case would fail for the
    // wrong reason, so the test ends here instead.
    ASSERT_TRUE(held.ok) << "permissions cannot be made to hold";
    struct refusal {
        const char* name;
        const char* said;
    };
    // Each name carries its own leading blank because it is joined straight to the command word:
    // "open" and " sub" give "open sub". A directory, a socket and a locked file get the same
    // message as a missing one.
    const refusal cases[] = {{"", "no file name"},           {"   ", "no file name"},
                             {" nothere", "file not found"}, {" sub", "file not found"},
                             {" sock", "file not found"},    {" locked", "file not found"}};
    const std::pair<const char*, void (*)(const char*)> commands[] = {
        {"open", opencmd}, {"load", loadcmd}, {"append", appendcmd}};
    for (const refusal& c : cases) {
        for (const auto& [word, cmd] : commands) {
            std::string line = std::string(word) + c.name;
            SCOPED_TRACE(line);
            boot();
            setlines({"keep"});
            cmd(line.c_str());
            // load gives two messages where the others give one: after the refused open, rest
            // finds nothing to read. The refusal therefore stands one row higher, on 22.
            if (cmd == loadcmd) {
                EXPECT_EQ(text(22), c.said);
                EXPECT_EQ(text(23), "no read file") << "load goes on to rest";
            } else {
                EXPECT_EQ(text(23), c.said);
            }
            EXPECT_EQ(rdhandle, -1);
            EXPECT_EQ(str(rdname), "");
            EXPECT_EQ(lines(), strings{"keep"});
            EXPECT_EQ(bufchanged(), 0);
        }
    }
}

TEST_F(readcmds, an_open_read_file_refuses_another_and_load_goes_on_reading_it) {
    writefile("a", dos({"a1", "a2"}));
    writefile("b", dos({"b1"}));
    opencmd("open a");
    opencmd("open b");
    EXPECT_EQ(text(23), "read file still open");
    EXPECT_EQ(str(rdname), "a");
    EXPECT_EQ(lastline, 0);

    // load runs its open step, which is refused because a is still open, and then its rest step,
    // which reads whatever file is open. So the lines of a arrive, not those of b.
    loadcmd("load b");
    EXPECT_EQ(lines(), (strings{"a1", "a2"})) << "the open file was read";
    EXPECT_EQ(rdhandle, -1);
}

TEST_F(readcmds, load_while_open_asks_whether_the_changed_buffer_may_be_cleared) {
    writefile("a", dos({"a1", "a2"}));
    writefile("b", dos({"b1"}));
    // The order matters: open empties the buffer, so the text is set after it, and setlines leaves
    // the buffer unchanged, so touch() is needed to bring up the question.
    auto scenario = [] {
        opencmd("open a");
        setlines({"typed"});
        touch();
        loadcmd("load b");
    };
    // No key is queued for this run, so it stops at the question. The loop below queues the answer
    // before it runs the same steps to their end.
    strings s = screenatwait(scenario);
    ASSERT_EQ(s.size(), 25u);
    EXPECT_EQ(s[23], "read file still open");
    // The grid still stands as it was at the wait: the question with its trailing blank.
    EXPECT_EQ(row(24).substr(0, 25), "buffer not saved. clear? ");
    EXPECT_EQ(cursor().first, 24);

    // Either case of y clears the text before reading. With n the typed line stays and the lines
    // of the file follow it.
    const std::pair<int, strings> answers[] = {
        {'y', {"a1", "a2"}}, {'Y', {"a1", "a2"}}, {'n', {"typed", "a1", "a2"}}};
    for (const auto& [key, want] : answers) {
        SCOPED_TRACE(static_cast<char>(key));
        boot();
        press(key);
        scenario();
        EXPECT_EQ(lines(), want);
        EXPECT_EQ(rdhandle, -1);
        EXPECT_EQ(curline, 1);
    }
}

TEST_F(readcmds, a_second_load_asks_before_throwing_the_changed_text_away) {
    writefile("a", dos({"a1", "a2"}));
    writefile("b", dos({"b1"}));
    loadcmd("load a");
    ASSERT_EQ(bufchanged(), 1);
    // This question comes from the open step and is worded differently from the one rest asks.
    // Answering n cancels the open, yet load still goes on to rest, which gives the third message.
    press('n');
    loadcmd("load b");
    EXPECT_EQ(text(21), "Buffer not saved.  Proceed  ? n");
    EXPECT_EQ(text(22), "cancelled");
    EXPECT_EQ(text(23), "no read file");
    EXPECT_EQ(lines(), (strings{"a1", "a2"}));
    EXPECT_EQ(bufchanged(), 1);

    // One key is enough: once open has emptied the buffer, rest has nothing changed to ask about.
    press('y');
    loadcmd("load b");
    EXPECT_EQ(lines(), strings{"b1"});
}

TEST_F(readcmds, rest_clears_or_keeps_the_buffer) {
    writefile("f", dos({"f1", "f2", "f3"}));
    struct restcase {
        const char* what;
        bool changed;
        int key; // 0: no question
        strings want;
    };
    // Only y clears a changed buffer; x and Enter both count as a no and keep the old line in
    // front of the file's lines.
    const restcase cases[] = {
        {"unchanged: cleared at once", false, 0, {"f1", "f2", "f3"}},
        {"changed, y: cleared", true, 'y', {"f1", "f2", "f3"}},
        {"changed, other key: read after the text", true, 'x', {"old", "f1", "f2", "f3"}},
        {"changed, enter: read after the text", true, key::newline, {"old", "f1", "f2", "f3"}},
    };
    for (const restcase& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        opencmd("open f");
        setlines({"old"});
        if (c.changed) touch();
        if (c.key) press(c.key);
        restcmd();
        EXPECT_EQ(lines(), c.want);
        EXPECT_EQ(rdhandle, -1);
        EXPECT_EQ(curline, 1);
        EXPECT_EQ(text(2), c.want[0]);
    }

    boot();
    setlines({"keep"});
    restcmd();
    EXPECT_EQ(text(23), "no read file");
    EXPECT_EQ(lines(), strings{"keep"});
}

TEST_F(readcmds, read_adds_lines_at_the_end_and_closes_the_file_at_its_end) {
    writefile("f", dos(numbered("f", 5)));
    opencmd("open f");
    setlines({"x", "y"});
    touch(); // no question is asked all the same
    bufseek(2);

    for (const char* line : {"read", "read 0", "read   "}) {
        SCOPED_TRACE(line);
        prompt();
        strings before = screen();
        cmdread(bytes(line));
        EXPECT_EQ(lines(), (strings{"x", "y"}));
        EXPECT_EQ(curline, 2);
        strings after = screen();
        // Starts at row 1, so the status line on row 0 is not compared.
        for (int r = 1; r <= 24; ++r)
            EXPECT_EQ(after[r], before[r]) << "nothing drawn on row " << r;
    }
    readcmd("read x");
    EXPECT_EQ(text(23), "bad argument");
    EXPECT_EQ(lines(), (strings{"x", "y"}));

    readcmd("read 2");
    EXPECT_EQ(lines(), (strings{"x", "y", "f1", "f2"}));
    EXPECT_GT(rdhandle, 0);
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(text(2), "x");
    EXPECT_EQ(text(5), "f2");

    // Five lines are asked for and three are left: those three are added, the end is met and the
    // file is closed, so the next read has no file.
    readcmd("read 5");
    EXPECT_EQ(lines(), (strings{"x", "y", "f1", "f2", "f3", "f4", "f5"}));
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(rdfield(), "no rdfile");

    readcmd("read 1");
    EXPECT_EQ(text(23), "no read file");
}

TEST_F(readcmds, reading_exactly_the_lines_left_leaves_the_file_open_until_its_end_is_seen) {
    writefile("f", dos(numbered("f", 3)));
    opencmd("open f");
    // The count runs out with the third line, before the end of the file has been met. The next
    // read finds the end at once, adds nothing and closes the file.
    readcmd("read 3");
    EXPECT_EQ(lastline, 3);
    EXPECT_GT(rdhandle, 0);
    readcmd("read 1");
    EXPECT_EQ(lastline, 3);
    EXPECT_EQ(rdhandle, -1);
}

TEST_F(readcmds, append_inserts_before_the_current_line_and_leaves_both_files_alone) {
    writefile("r", dos({"r1", "r2"}));
    writefile("ap", dos({"p1", "p2"}));
    opencmd("open r");
    setlines({"a", "b", "c"});
    namecmd("name w");
    // Both handles are noted because append reads through a file of its own: afterwards the read
    // file and the write file must still have the same handles, names and contents.
    int rd = rdhandle, wrt = wrthandle;
    ASSERT_GT(wrt, 0);
    bufseek(2);

    appendcmd("append ap");
    EXPECT_EQ(lines(), (strings{"a", "p1", "p2", "b", "c"}));
    EXPECT_EQ(curline, 1);
    EXPECT_EQ(rdhandle, rd);
    EXPECT_EQ(wrthandle, wrt);
    EXPECT_EQ(str(rdname), "r");
    EXPECT_EQ(str(wrtname), "w");
    EXPECT_EQ(str(rdshown()), "r") << "the status line keeps both names";
    EXPECT_EQ(str(wrtshown()), "w");
    EXPECT_EQ(readfile("w"), "");

    // The appended lines have changed the buffer, so rest asks; n keeps the text and puts r1 and
    // r2 after it.
    press('n');
    restcmd();
    EXPECT_EQ(lines(), (strings{"a", "p1", "p2", "b", "c", "r1", "r2"}))
        << "the read file goes on where it was";
}

TEST_F(readcmds, append_shows_the_text_from_twenty_three_lines_above_the_line_that_follows) {
    writefile("ap", dos({"p1", "p2"}));
    setlines(numbered("L", 40));
    bufseek(30);
    appendcmd("append ap");
    EXPECT_EQ(lastline, 42);
    EXPECT_EQ(curline, 9);
    for (int r = 2; r <= 22; ++r) EXPECT_EQ(text(r), "L" + std::to_string(r + 7)) << r;
    EXPECT_EQ(text(23), "p1");
    EXPECT_EQ(text(24), "p2");
}

TEST_F(readcmds, append_stops_at_a_full_buffer) {
    // 738 lines of 80 bytes leave room below the ceiling for one line of 39 bytes.
    writefile("ap", dos({std::string(39, 'p'), "q", "r"}));
    auto scenario = [] {
        setlines(strings(738, std::string(80, 'f')));
        // A number far beyond the 738 lines moves past the last one, so append adds at the end, as
        // l.back() confirms below.
        bufseek(32000);
        appendcmd("append ap");
    };
    strings s = screenatwait(scenario);
    ASSERT_EQ(s.size(), 25u);
    EXPECT_EQ(s[0].substr(23), "error: main buffer is full");

    boot();
    // Answers the wait at the full-buffer error, where the first run was cut. The run can then
    // finish with 738 + 1 = 739 lines, leaving q and r unread.
    press(key::tocommand);
    scenario();
    EXPECT_EQ(lastline, 739);
    strings l = lines();
    EXPECT_EQ(l.back(), std::string(39, 'p')) << "the rest of the file is not read";
    EXPECT_EQ(rdhandle, -1);
}

TEST_F(readcmds, long_lines_are_cut_to_eighty_bytes) {
    // Said once for all the lines cut, after the lines are drawn, so that it stays in view.
    strings file;
    // A different letter for each line, a to w, so that a lost or swapped line would show in the
    // comparison.
    for (int i = 0; i < 23; ++i) file.push_back(std::string(100, static_cast<char>('a' + i)));
    writefile("long", dos(file));
    strings cut;
    for (const std::string& l : file) cut.push_back(l.substr(0, 80));
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"load", [] { loadcmd("load long"); }},
        {"read",
         [] {
             opencmd("open long");
             // More than the 23 lines there are, so that the one read command meets the end of the
             // file.
             readcmd("read 30");
         }},
        {"append", [] { appendcmd("append long"); }},
    };
    for (const auto& [what, run] : commands) {
        SCOPED_TRACE(what);
        boot();
        run();
        EXPECT_EQ(lines(), cut);
        EXPECT_EQ(text(23), "line truncated: 23 lines cut to 80 bytes");
        EXPECT_EQ(text(24), "");
    }

    // One byte over the limit is enough to be cut, and a single cut line is reported without a
    // count.
    writefile("long", dos({"first", std::string(81, 'x'), "third"}));
    boot();
    loadcmd("load long");
    EXPECT_EQ(text(22), "buffer cleared") << "said again along with the warning, in its order";
    EXPECT_EQ(text(23), "line truncated");
    EXPECT_EQ(text(2), "first") << "drawn where the prompt moves it to row 1";
}

TEST_F(readcmds, closeread_closes_only_an_open_file) {
    writefile("f", dos({"f1"}));
    strings before = screen();
    cmdcloseread(bytes("closeread"));
    EXPECT_EQ(screen(), before) << "nothing said, nothing drawn";
    EXPECT_EQ(rdhandle, -1);

    opencmd("open f");
    cmdcloseread(bytes("closeread"));
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(str(rdname), "");
    EXPECT_EQ(rdfield(), "no rdfile");
    restcmd();
    EXPECT_EQ(text(23), "no read file");
    // A second open succeeds only because closeread gave up the first file; otherwise it would be
    // refused as still open.
    opencmd("open f");
    EXPECT_GT(rdhandle, 0);
}

TEST_F(readcmds, file_names_are_taken_whole_and_keep_their_inner_blanks) {
    writefile("abcdefghijklmnopqrst", dos({"whole"}));
    opencmd("open abcdefghijklmnopqrst");
    EXPECT_EQ(str(rdname), "abcdefghijklmnopqrst");
    // The status field shows a long name by its end: a "<" and the last 13 of the 20 letters.
    EXPECT_EQ(rdfield(), "<hijklmnopqrst");
    restcmd();
    EXPECT_EQ(lines(), strings{"whole"});

    writefile("my file", dos({"blank"}));
    // Marks the loaded text as saved, so the next load replaces it without a question.
    bufsaved();
    loadcmd("load    my file");
    EXPECT_EQ(lines(), strings{"blank"});
    bufsaved();
    loadcmd("load my file  ");
    EXPECT_EQ(lines(), strings{"blank"}) << "blanks at the end of a typed name are dropped";
}

TEST_F(readcmds, start_up_takes_the_bare_name) {
    writefile("abcdefghijklmnopqrst", dos({"whole"}));
    writefile("my file", dos({"blank"}));
    cmdopenword(bytes("abcdefghijklmnopqrst"));
    EXPECT_EQ(str(rdname), "abcdefghijklmnopqrst");
    cmdrest(bytes(""));
    EXPECT_EQ(lines(), strings{"whole"});

    bufsaved();
    // The argument is the name alone, with no command word in front. If a first word were skipped
    // here, as in a typed line, "my" would be lost.
    cmdopenword(bytes("my file"));
    cmdrest(bytes(""));
    EXPECT_EQ(lines(), strings{"blank"});

    bufsaved();
    prompt();
    cmdopenword(bytes(""));
    cmdrest(bytes(""));
    EXPECT_EQ(text(22), "no file name");
    EXPECT_EQ(text(23), "no read file");
}

// Lines of exactly 80 bytes, numbered: 738 fit below the ceiling, the 739th is forced into the
// reserve, which has room for one more of that length.
strings widelines(int n) {
    strings out;
    for (int i = 1; i <= n; ++i) {
        std::string l = std::to_string(i);
        out.push_back(l + std::string(80 - l.size(), '.'));
    }
    return out;
}

TEST_F(readcmds, a_full_buffer_takes_no_line_that_it_cannot_keep) {
    strings file = widelines(800);
    writefile("big", dos(file));
    loadcmd("load big");
    EXPECT_EQ(lastline, 739);
    EXPECT_GT(rdhandle, 0) << "the read file stays open at the next line";
    EXPECT_EQ(str(rdshown()), "big");
    EXPECT_GE(bufstate().buffree, bufstate().bufceil);
    EXPECT_EQ(curline, 1);
    // The warning said while reading is said again below the lines drawn, with the routine
    // message of the load before it; line 1 stands where the next prompt moves it to row 1.
    EXPECT_EQ(text(2), file[0].substr(0, 79)) << "cut at the last column";
    EXPECT_EQ(text(22), "buffer cleared");
    EXPECT_EQ(text(23), "Caution: main buffer is full");

    readcmd("read 5");
    EXPECT_EQ(lastline, 740) << "one more forced line, then reading stops";
    press(key::tocommand);
    readcmd("read 5");
    EXPECT_EQ(headlesspending(), 0) << "main buffer is full";
    EXPECT_EQ(lastline, 740);
    // Two keys for two waits: n keeps the text at the clear question, and the second key answers
    // the full-buffer error that follows. No line is added, and the file stays open.
    press({'n', key::tocommand});
    restcmd();
    EXPECT_EQ(lastline, 740);
    EXPECT_GT(rdhandle, 0);

    namecmd("name out");
    writecmd("write 500");
    EXPECT_EQ(lastline, 240);
    press('n');
    restcmd();
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(lastline, 300);
    EXPECT_EQ(lines(), strings(file.begin() + 500, file.end()));
    writecmd("write 32000");
    EXPECT_EQ(readfile("out"), dos(file));
}

TEST_F(readcmds, the_questions_answer_ends_its_row_before_reading_goes_on) {
    writefile("big", dos(widelines(800)));
    loadcmd("load big");
    readcmd("read 1");
    ASSERT_EQ(lastline, 740);
    // Answers only the clear question, so the run is cut at the next wait, the full-buffer error.
    // By then the answered question must have moved up to row 23 and left row 24 blank.
    press('n');
    strings s = screenatwait(restcmd);
    ASSERT_EQ(s.size(), 25u);
    EXPECT_EQ(s[0].substr(23), "error: main buffer is full");
    EXPECT_EQ(s[23], "buffer not saved. clear? n");
    EXPECT_EQ(s[24], "");
}

// A text larger than the area, lines of every length from 0 to 80.
std::string bigtext(const char* end) {
    std::string out;
    for (int i = 0; out.size() < 150000; ++i) {
        // 37 and 81 have no common factor, so any 81 lines in a row take each length from 0 to 80
        // once: 0, 37, 74, 30 and so on.
        int len = (i * 37) % 81;
        std::string l;
        for (int k = 0; k < len; ++k) l += static_cast<char>(' ' + (i + k) % 95);
        // The tab goes only on lines shorter than 80, so that no line passes 80 bytes and gets
        // cut, which would spoil the comparison of the two files.
        if (i % 50 == 7 && len < 80) l += '\t';
        out += l + end;
    }
    return out;
}

TEST_F(readcmds, a_large_file_passes_through_the_buffer_in_portions_unchanged) {
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "dos" : "unix");
        boot();
        std::string file = bigtext(end);
        writefile("big", file);
        // The output of the first round is still there after boot(), so it is removed before the
        // second round names the same file.
        std::remove("out");
        loadcmd("load big");
        namecmd("name out");
        int portions = 1;
        // The bound on portions ends the loop if the read file should never reach its end.
        while (rdhandle != -1 && portions < 50) {
            // While the file is still open, reading must have stopped because the buffer was full,
            // not earlier.
            EXPECT_GE(bufstate().buffree, bufstate().bufceil) << "portion " << portions;
            writecmd("write 500");
            // The lines not yet written are still in the buffer; n keeps them, while y would drop
            // them from the output.
            press('n');
            restcmd();
            ++portions;
        }
        EXPECT_GT(portions, 3);
        writecmd("write 32000");
        EXPECT_EQ(lastline, 0);
        EXPECT_EQ(bufchanged(), 0);
        cmdclosewrite(bytes("closewrite"));
        // Compared inside EXPECT_TRUE, so a failure prints the short message and not two texts of
        // over 150000 bytes.
        EXPECT_TRUE(readfile("out") == file) << "the write file differs from the read file";
    }
}

} // namespace
} // namespace vela::test
