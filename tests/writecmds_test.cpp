// The writing commands on files in a temporary directory: name, delname and rename choosing the
// write file, write, save and extract sending lines to it, closewrite ending it, with their
// messages, the changed flag they leave, the line ends of the last read file, and a device that
// is full.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "console/keyboard.h"
#include "files/filestate.h"
#include "files/readcmds.h"
#include "files/writecmds.h"
#include "status/status.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vela::test {
namespace {

// Each test puts text in the buffer with setlines or a load, runs commands as typed lines, and
// then compares the bytes on disk, the message on row 23 and state such as wrthandle, which is -1
// without a write file and above 0 with one. Tables of cases call boot() before each case, which
// resets the editor but leaves the files in the directory, so a name used again is removed first.
// Where a command will ask a question or report an error, its key is queued with press before the
// command runs.
struct writecmds : fixture {
    tempdir dir;
};

void delnamecmd(const char* line) {
    docmd(cmddelname, line);
}
void renamecmd(const char* line) {
    docmd(cmdrename, line);
}
void savecmd() {
    docmd(cmdsave, "save");
}
void extractcmd(const char* line) {
    prompt();
    cmdextract(bytes(line));
}
void closewritecmd() {
    prompt();
    cmdclosewrite(bytes("closewrite"));
}

// lstat looks at the name itself, so a symlink counts as existing even when its target does not.
bool exists(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0;
}

TEST_F(writecmds, name_creates_a_new_file_as_the_write_file) {
    namecmd("name out");
    EXPECT_TRUE(exists("out"));
    EXPECT_EQ(readfile("out"), "");
    EXPECT_GT(wrthandle, 0);
    EXPECT_EQ(str(wrtname), "out");
    EXPECT_EQ(wrtfield(), "out");
    EXPECT_EQ(text(23), "") << "nothing said";

    // While "out" is open, name and delname are both turned away before they create anything, and
    // the open file keeps its name.
    namecmd("name other");
    EXPECT_EQ(text(23), "write file open");
    delnamecmd("delname other");
    EXPECT_EQ(text(23), "write file open");
    EXPECT_FALSE(exists("other"));
    EXPECT_EQ(str(wrtname), "out");
}

TEST_F(writecmds, name_refuses_any_name_that_exists) {
    writefile("plain", "kept\r\n");
    writefile("locked", "kept\r\n");
    // Mode 0 stops an ordinary user from opening the file at all, and 0200 below stops reading, so
    // a check that relied on opening the file for reading could take these names for free ones.
    chmod("locked", 0);
    writefile("wonly", "kept\r\n");
    chmod("wonly", 0200);
    mkdir("sub", 0755);
    makesocket("sock");
    // The link's target does not exist: a check that follows links would find nothing, and a plain
    // creating open would then make "nowhere" through the link.
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    for (const char* name : {"plain", "locked", "wonly", "sub", "sock", "dangling"}) {
        SCOPED_TRACE(name);
        boot();
        std::string line = std::string("name ") + name;
        namecmd(line.c_str());
        EXPECT_EQ(text(23), "disk file exists");
        EXPECT_EQ(wrthandle, -1);
        EXPECT_EQ(str(wrtshown()), "");
    }
    EXPECT_EQ(readfile("plain"), "kept\r\n");
    EXPECT_FALSE(exists("nowhere")) << "the link's target is not created";
}

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
// 0640. A name that cannot be looked up gives 0, the same as a file without permissions.
mode_t modeof(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_mode & 07777 : 0;
}

// The inode number tells a file that was replaced by another from one rewritten in place. It is 0
// when the name cannot be looked up.
ino_t inodeof(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_ino : 0;
}

// An existing file keeps its old text until the write file is closed: the text goes to a new
// file beside it, which then takes its place with its permissions.
TEST_F(writecmds, delname_of_an_existing_file_replaces_it_only_at_the_close) {
    writefile("old", "old text\r\n");
    // Under the common umask of 022 a new file would get 0644, so finding 0640 after the close
    // shows that the mode was carried over from the old file.
    chmod("old", 0640);
    ino_t before = inodeof("old");
    delnamecmd("delname old");
    EXPECT_GT(wrthandle, 0);
    EXPECT_EQ(wrtfield(), "old");
    EXPECT_EQ(text(23), "") << "nothing said";
    EXPECT_EQ(readfile("old"), "old text\r\n");
    EXPECT_TRUE(exists("old.vela-part"));
    setlines({"new"});
    savecmd();
    EXPECT_EQ(readfile("old"), "old text\r\n") << "still the old text after save";
    // With no file read the line end is a bare LF, and the saved line is already in the part
    // before the close.
    EXPECT_EQ(readfile("old.vela-part"), "new\n");
    closewritecmd();
    EXPECT_EQ(readfile("old"), "new\n");
    EXPECT_FALSE(exists("old.vela-part"));
    // The old file and its part exist side by side until the close, so they cannot share an inode:
    // a changed number means that the part took over the name.
    EXPECT_NE(inodeof("old"), before);
    EXPECT_EQ(modeof("old"), 0640u);

    // A part left by an earlier session is not touched: the next free name is taken.
    writefile("old.vela-part", "left\n");
    delnamecmd("delname old");
    EXPECT_EQ(str(wrtpartname()), "old.vela-part.1");
    closewritecmd();
    // Nothing was saved to this second part, so the close puts an empty file in place of "new",
    // while the part left from before keeps its line.
    EXPECT_EQ(readfile("old"), "");
    EXPECT_EQ(readfile("old.vela-part"), "left\n");
}

// A name that does not exist yet is created at once, and what is not a regular file is opened
// as it is: there is nothing to keep.
TEST_F(writecmds, delname_creates_a_new_name_and_opens_a_device_directly) {
    delnamecmd("delname fresh");
    EXPECT_GT(wrthandle, 0);
    EXPECT_TRUE(exists("fresh"));
    // An empty wrtpending goes with a write file that is written under its own name, with no part
    // to move into place at the close.
    EXPECT_EQ(str(wrtpending()), "");
    closewritecmd();

    setlines({"gone"});
    delnamecmd("delname /dev/null");
    EXPECT_GT(wrthandle, 0);
    EXPECT_EQ(str(wrtpending()), "");
    savecmd();
    EXPECT_EQ(bufchanged(), 0);
    closewritecmd();
    EXPECT_FALSE(exists("/dev/null.vela-part"));
}

// name, delname and rename that cannot make their file say why, with the system's words; no
// write file is open then, and the status line keeps what it showed. Permissions hold here also
// when the tests run as root.
TEST_F(writecmds, a_name_that_cannot_be_made_says_why) {
    mkdir("sub", 0755);
    mkdir("locked", 0555);
    // The file can be written by anyone, but its directory refuses new entries. That separates
    // permission on the file from permission to make the part beside it.
    writefile("locked/in", "kept\n");
    chmod("locked/in", 0666);
    writefile("readonly", "kept\n");
    chmod("readonly", 0444);
    // Nobody reads from this fifo. A blocking open for writing would wait for a reader, while a
    // non-blocking one fails at once with the "No such device or address" expected below.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    permissionsheld held;
    // Root passes permission checks, so without this hold the "Permission denied" cases would
    // succeed for a root user. The files above are made before it takes effect.
    ASSERT_TRUE(held.ok);
    struct failcase {
        mode (*cmd)(const byte*);
        const char* line;
        const char* said;
    };
    const failcase cases[] = {
        {cmdname, "name nodir/x", "cannot create file: No such file or directory"},
        {cmddelname, "delname nodir/x", "cannot create file: No such file or directory"},
        {cmddelname, "delname sub", "cannot open file: Is a directory"},
        {cmdname, "name locked/x", "cannot create file: Permission denied"},
        {cmddelname, "delname readonly", "cannot open file: Permission denied"},
        // The file may be written, but its new text has no place beside it.
        {cmddelname, "delname locked/in", "cannot create file: Permission denied"},
        {cmddelname, "delname fifo", "cannot open file: No such device or address"},
    };
    for (const failcase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        prompt();
        c.cmd(bytes(c.line));
        EXPECT_EQ(text(23), c.said);
        EXPECT_EQ(str(wrtshown()), "") << "the status line keeps no wrtfile";
        EXPECT_EQ(wrthandle, -1);
    }
    EXPECT_EQ(readfile("locked/in"), "kept\n");
    EXPECT_EQ(readfile("readonly"), "kept\n");
    EXPECT_FALSE(exists("locked/in.vela-part"));

    // rename closes the old write file before it tries the new name, so a failure leaves no write
    // file at all, not the old one.
    boot();
    namecmd("name out");
    renamecmd("rename nodir/x");
    EXPECT_EQ(text(23), "cannot create file: No such file or directory");
    EXPECT_EQ(wrthandle, -1);
    EXPECT_EQ(str(wrtshown()), "") << "the old file was closed: no wrtfile";
    EXPECT_FALSE(exists("nodir"));
}

TEST_F(writecmds, each_command_wants_a_file_name) {
    // Blanks after the command word do not make a name: "name   " is refused just like "name".
    const std::pair<void (*)(const char*), const char*> cases[] = {
        {namecmd, "name"}, {namecmd, "name   "}, {delnamecmd, "delname"}};
    for (const auto& [cmd, line] : cases) {
        SCOPED_TRACE(line);
        boot();
        cmd(line);
        EXPECT_EQ(text(23), "no file name");
        EXPECT_EQ(wrthandle, -1);
    }

    boot();
    namecmd("name out");
    renamecmd("rename");
    EXPECT_EQ(text(23), "no file name");
    EXPECT_EQ(wrthandle, -1) << "the old write file was closed first";
    EXPECT_EQ(str(wrtshown()), "");
}

TEST_F(writecmds, rename_closes_the_write_file_and_names_a_new_one) {
    // Without an open write file rename stops before it creates anything, so "b" is still free for
    // the second rename.
    renamecmd("rename b");
    EXPECT_EQ(text(23), "no write file - call name");
    EXPECT_FALSE(exists("b"));

    setlines({"one", "two"});
    namecmd("name a");
    savecmd();
    renamecmd("rename b");
    EXPECT_EQ(readfile("a"), "one\ntwo\n") << "closed as written so far";
    EXPECT_GT(wrthandle, 0);
    EXPECT_EQ(str(wrtname), "b");
    EXPECT_EQ(wrtfield(), "b");
    // The text is still whole after save, so write 1 sends its first line, "one", to the new file.
    // "a" must not change any more.
    writecmd("write 1");
    EXPECT_EQ(readfile("b"), "one\n");
    EXPECT_EQ(readfile("a"), "one\ntwo\n");

    // The refusal comes after "b" was closed: "b" keeps what was written to it, "c" keeps its
    // text, and neither is the write file.
    writefile("c", "kept");
    renamecmd("rename c");
    EXPECT_EQ(text(23), "disk file exists");
    EXPECT_EQ(wrthandle, -1);
    EXPECT_EQ(str(wrtshown()), "") << "no wrtfile";
    EXPECT_EQ(readfile("c"), "kept");
    EXPECT_EQ(readfile("b"), "one\n");
}

TEST_F(writecmds, names_are_taken_whole_and_keep_their_inner_blanks) {
    namecmd("name abcdefghijklmnopqrst");
    EXPECT_TRUE(exists("abcdefghijklmnopqrst"));
    EXPECT_FALSE(exists("abcdefghijklmn"));
    // The field holds 14 characters. The name has 20, so it is shown as "<" and its last 13, h to
    // t, while the file on disk has the full name.
    EXPECT_EQ(wrtfield(), "<hijklmnopqrst");
    closewritecmd();
    EXPECT_EQ(wrtfield(), "no wrtfile");

    // The blanks between the command and the name are skipped, but the one inside "my out" belongs
    // to the name.
    namecmd("name   my out");
    EXPECT_TRUE(exists("my out"));
    closewritecmd();
    namecmd("name last ");
    EXPECT_TRUE(exists("last")) << "a blank at the end of a typed name is dropped";
    EXPECT_FALSE(exists("last "));
}

TEST_F(writecmds, without_a_write_file_nothing_is_written) {
    setlines({"a", "b"});
    // The flag is set first, so that a refused save which still marked the text as saved would
    // show as 0 below.
    touch();
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"write", [] { writecmd("write 1"); }},
        {"save", [] { savecmd(); }},
        {"extract", [] { extractcmd("extract 1 2"); }},
    };
    for (const auto& [what, run] : cases) {
        SCOPED_TRACE(what);
        run();
        EXPECT_EQ(text(23), "file not opened");
        EXPECT_EQ(lines(), (strings{"a", "b"}));
        EXPECT_EQ(bufchanged(), 1);
    }
}

TEST_F(writecmds, write_sends_the_first_lines_out_and_removes_them) {
    struct writecase {
        const char* line;
        std::string file;
        strings left;
        int changed;
    };
    // A number above the line count writes what there is: "write 10" on five lines writes five.
    // The changed flag is 1 while lines remain in the buffer and 0 once all of them have gone out.
    const writecase cases[] = {
        {"write 3", "1\n2\n3\n", {"4", "5"}, 1},
        {"write 10", "1\n2\n3\n4\n5\n", {}, 0},
        {"write 5", "1\n2\n3\n4\n5\n", {}, 0},
    };
    for (const writecase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        // The file of the case before survives boot(), and name refuses a name that exists.
        std::remove("out");
        setlines({"1", "2", "3", "4", "5"});
        bufseek(4);
        namecmd("name out");
        writecmd(c.line);
        EXPECT_EQ(readfile("out"), c.file) << "on disk before the file is closed";
        EXPECT_EQ(lines(), c.left);
        EXPECT_EQ(bufchanged(), c.changed);
        EXPECT_EQ(curline, 1);
        // The whole text area is checked: after "write 3" row 1 shows "4", row 2 shows "5", and
        // rows 3 to 24 are empty.
        for (int r = 1; r <= 24; ++r) {
            std::string want = r <= static_cast<int>(c.left.size()) ? c.left[r - 1] : "";
            EXPECT_EQ(text(r), want) << "row " << r;
        }
        EXPECT_GT(wrthandle, 0) << "the write file stays open";
    }
}

TEST_F(writecmds, write_without_a_good_number_writes_nothing) {
    setlines({"1", "2"});
    namecmd("name out");
    // A missing number passes in silence, while one that is no number is reported. Neither touches
    // the text, the flag or the file.
    writecmd("write");
    EXPECT_EQ(text(23), "");
    writecmd("write x");
    EXPECT_EQ(text(23), "bad argument");
    EXPECT_EQ(lines(), (strings{"1", "2"}));
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(readfile("out"), "");
}

TEST_F(writecmds, save_writes_the_whole_text_each_time_and_keeps_it) {
    // The empty second line must come out as a line end of its own, so one save is 7 bytes: a, LF,
    // LF, c, LF, d, LF.
    setlines({"a", "", "c", "d"});
    touch();
    bufseek(3);
    namecmd("name out");
    savecmd();
    EXPECT_EQ(readfile("out"), "a\n\nc\nd\n") << "on disk before the file is closed";
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(curline, 3);
    // A second save to the same open file adds the whole text after the first copy, 14 bytes in
    // all, rather than starting the file over.
    savecmd();
    EXPECT_EQ(readfile("out"), "a\n\nc\nd\na\n\nc\nd\n");
    EXPECT_EQ(lines(), (strings{"a", "", "c", "d"}));
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(curline, 3);

    boot();
    setlines(strings{});
    // "out" exists by now, so name would refuse it. delname opens a part instead, and closing that
    // part unwritten leaves "out" empty.
    delnamecmd("delname out");
    savecmd();
    closewritecmd();
    EXPECT_EQ(readfile("out"), "") << "an empty buffer writes nothing";
}

TEST_F(writecmds, a_line_longer_than_eighty_bytes_goes_out_as_its_first_eighty) {
    std::string wide(100, 'w');
    setlines({wide, "x"});
    namecmd("name out");
    savecmd();
    // The cut line still gets its line end: 80 bytes and an LF, then "x" and an LF.
    EXPECT_EQ(readfile("out"), wide.substr(0, 80) + "\nx\n");
}

TEST_F(writecmds, extract_writes_a_range_and_touches_nothing_else) {
    struct extractcase {
        const char* what;
        const char* line;
        // The marked range, set with setmarktop and setmarkend; -1 stands for a mark that is not
        // set.
        int top, end;
        std::string file;
    };
    const extractcase cases[] = {
        {"numbers", "extract 2 4", -1, -1, "L2\nL3\nL4\n"},
        {"numbers win over marks", "extract 2 3", 6, 8, "L2\nL3\n"},
        {"marks", "extract", 6, 8, "L6\nL7\nL8\n"},
        {"one marked line", "extract", 5, 5, "L5\n"},
        {"a range past the end", "extract 9 20", -1, -1, "L9\nL10\n"},
        {"no marks", "extract", -1, -1, ""},
        {"one mark unset", "extract", 3, -1, ""},
        {"marks reversed", "extract", 8, 6, ""},
        {"one number and no marks", "extract 3", -1, -1, ""},
    };
    for (const extractcase& c : cases) {
        // Each case runs on a saved and on a changed text, because extract must leave the flag as
        // it finds it: unlike save it does not mark the text as saved, even when the range is
        // large.
        for (int changed : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (changed ? ", changed" : ", saved"));
            boot();
            std::remove("out");
            setlines(numbered("L", 10));
            if (changed) touch();
            bufseek(5);
            setmarktop(c.top);
            setmarkend(c.end);
            namecmd("name out");
            extractcmd(c.line);
            EXPECT_EQ(readfile("out"), c.file);
            EXPECT_EQ(text(23), "") << "nothing said";
            EXPECT_EQ(curline, 5);
            EXPECT_EQ(lines(), numbered("L", 10));
            EXPECT_EQ(bufchanged(), changed);
            EXPECT_GT(wrthandle, 0);
        }
    }
    boot();
    setlines(numbered("L", 3));
    namecmd("name x");
    extractcmd("extract 1 y");
    EXPECT_EQ(text(23), "bad argument");
    EXPECT_EQ(readfile("x"), "");
}

TEST_F(writecmds, closewrite_closes_only_an_open_file) {
    strings before = screen();
    // The command is called without a prompt first, since drawing one would change the screen that
    // is compared with the copy taken before.
    cmdclosewrite(bytes("closewrite"));
    EXPECT_EQ(screen(), before) << "nothing said, nothing drawn";
    EXPECT_EQ(wrthandle, -1);

    setlines({"a"});
    namecmd("name out");
    savecmd();
    closewritecmd();
    EXPECT_EQ(wrthandle, -1);
    EXPECT_EQ(str(wrtname), "");
    EXPECT_EQ(wrtfield(), "no wrtfile");
    EXPECT_EQ(readfile("out"), "a\n");
    // Closing forgets the file altogether: a later save does not reopen "out" but fails as if no
    // file had been named.
    savecmd();
    EXPECT_EQ(text(23), "file not opened");
    namecmd("name other");
    EXPECT_GT(wrthandle, 0) << "a new write file may be named";
}

TEST_F(writecmds, the_write_file_follows_the_line_ends_of_the_last_read_file) {
    struct stylecase {
        const char* what;
        std::string read; // empty: no file read
        std::string written;
    };
    // The first line end of the file read decides for all lines: "a\nb\r\n" counts as LF, so "b"
    // is written with a bare LF too. A file without any line end, or no file at all, gives LF.
    const stylecase cases[] = {
        {"none read", "", "a\nb\n"},  {"dos", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"unix", "a\nb\n", "a\nb\n"}, {"unix with a CR LF later", "a\nb\r\n", "a\nb\n"},
        {"no line end", "a", "a\n"},
    };
    for (const stylecase& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        std::remove("out");
        if (c.read.empty()) {
            setlines({"a", "b"});
        } else {
            writefile("in", c.read);
            loadcmd("load in");
        }
        namecmd("name out");
        savecmd();
        EXPECT_EQ(readfile("out"), c.written);
    }
}

TEST_F(writecmds, opened_but_not_yet_read_the_read_file_decides_the_line_ends) {
    writefile("in", "x\ny\n");
    prompt();
    cmdopen(bytes("open in"));
    // The text comes from here and not from "in", which has been opened but has given the buffer
    // no lines.
    setlines({"typed"});
    namecmd("name out");
    savecmd();
    EXPECT_EQ(readfile("out"), "typed\n");
}

TEST_F(writecmds, an_appended_file_does_not_decide_the_line_ends) {
    writefile("u", "u\n");
    writefile("d", "d\r\n");
    loadcmd("load u");
    prompt();
    cmdappend(bytes("append d"));
    namecmd("name out");
    savecmd();
    // The appended line stands before "u" and goes out with the LF of the loaded file, not with
    // the CR LF it was read with.
    EXPECT_EQ(readfile("out"), "d\nu\n");
}

TEST_F(writecmds, a_full_device_fails_the_write_and_nothing_is_removed) {
    const strings text5 = {"1", "2", "3", "4", "5"};
    // /dev/full can be opened for writing, but writes to it fail for lack of space. It is a
    // device, so delname opens it directly without a part.
    auto start = [&] {
        setlines(text5);
        bufseek(4);
        delnamecmd("delname /dev/full");
    };
    start();
    EXPECT_EQ(wrtfield(), "/dev/full");
    // firstreport gives the wording of the error. The runs below queue a key instead, so that the
    // command can go on after its report and the state it leaves can be checked.
    EXPECT_EQ(firstreport([] { writecmd("write 3"); }), "error: disk write failed");
    boot();

    start();
    press(key::tocommand);
    writecmd("write 3");
    EXPECT_EQ(headlesspending(), 0) << "the report took its key";
    // Lines may leave the buffer only once they are safely written. If write removed them as it
    // went, a full disk would lose text.
    EXPECT_EQ(lines(), text5);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_GT(wrthandle, 0) << "the write file stays open";

    // The flag is set so that a failed save which cleared it would be noticed; dos would then no
    // longer ask about the unsaved text.
    touch();
    press(key::tocommand);
    savecmd();
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(bufchanged(), 1) << "not saved";
    EXPECT_EQ(curline, 4);

    press(key::tocommand);
    extractcmd("extract 1 2");
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(lines(), text5);

    closewritecmd(); // each failure was reported once: no key is wanted here
    EXPECT_EQ(wrthandle, -1);
}

TEST_F(writecmds, a_full_device_fails_a_long_write_once_at_the_line_that_does_not_fit) {
    // With their line ends the 200 lines come to 16,200 bytes. One key is queued for the write, so
    // a report for each failing line would find no key after the first.
    const strings many = strings(200, std::string(80, 'm'));
    setlines(many);
    delnamecmd("delname /dev/full");
    press(key::tocommand);
    writecmd("write 200");
    EXPECT_EQ(headlesspending(), 0);
    // Not one line was removed, including those handled before the failure was noticed.
    EXPECT_EQ(lastline, 200);
    closewritecmd(); // no second report
    EXPECT_EQ(wrthandle, -1);
}

void updatecmd() {
    docmd(cmdupdate, "update");
}

// 1 when a row of the screen holds the text.
bool shown(const std::string& row) {
    strings s = screen();
    return std::find(s.begin(), s.end(), row) != s.end();
}

// The text goes back onto the file it was read from, whole, in the file's line ends, through a
// new file that takes its place at once; a symlink stays a symlink to it.
TEST_F(writecmds, update_writes_the_text_back_onto_the_file_it_was_read_from) {
    // The message repeats the name used for the load, so loading through the link says "sym"
    // although the bytes go to "in".
    const std::pair<const char*, const char*> names[] = {{"in", "2 lines written to in"},
                                                         {"sym", "2 lines written to sym"}};
    for (const auto& [name, said] : names) {
        SCOPED_TRACE(name);
        boot();
        // The files of the round before are cleared away: symlink fails on a name that exists, and
        // the pattern in* also takes any part left beside "in".
        ASSERT_EQ(system("rm -f in* sym"), 0);
        writefile("in", dos({"a", "b"}));
        chmod("in", 0640);
        ASSERT_EQ(symlink("in", "sym"), 0);
        ino_t before = inodeof("in");
        loadcmd((std::string("load ") + name).c_str());
        bufseek(1);
        // One line is edited and the other left alone, which shows that update writes the whole
        // text and not just the changed lines.
        bufreplace(bytes("A"), 1);
        updatecmd();
        EXPECT_EQ(text(23), said);
        EXPECT_EQ(readfile("in"), dos({"A", "b"}));
        EXPECT_NE(inodeof("in"), before);
        EXPECT_EQ(modeof("in"), 0640u);
        EXPECT_FALSE(exists("in.vela-part"));
        struct stat st;
        // lstat is needed here: had the new file been moved over the link itself, "sym" would now
        // be a regular file and "in" would still hold the old text.
        ASSERT_EQ(lstat("sym", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(bufchanged(), 0) << "saved: dos does not ask";
        EXPECT_EQ(bufedited(), 0);
        EXPECT_EQ(wrthandle, -1) << "no write file is left open";
        EXPECT_EQ(str(wrtshown()), "");
    }

    boot();
    writefile("one", "x\n");
    loadcmd("load one");
    // The text is in the buffer already, so update needs the name but not the old file, and
    // creates it anew.
    std::remove("one");
    updatecmd();
    EXPECT_EQ(text(23), "1 line written to one");
    EXPECT_EQ(readfile("one"), "x\n") << "a file deleted meanwhile is made again";

    // A name on the command line that is no file yet, as `vela new.txt` or an editor's caller
    // gives it: update makes the file. A load of a missing name leaves no name behind.
    boot();
    std::remove("new.txt");
    cmdopenword(bytes("new.txt"));
    bufinsert(bytes("hello"), 5);
    updatecmd();
    EXPECT_EQ(text(23), "1 line written to new.txt");
    EXPECT_EQ(readfile("new.txt"), "hello\n");
    boot();
    std::remove("gone.txt");
    loadcmd("load gone.txt");
    updatecmd();
    EXPECT_EQ(text(23), "no file name");
    EXPECT_FALSE(exists("gone.txt"));
}

TEST_F(writecmds, update_refuses_when_it_cannot_write_the_whole_file_back) {
    writefile("in", "a\nb\n");
    struct refusal {
        const char* what;
        void (*setup)();
        const char* said;
    };
    // In the last case the buffer does not hold the text of "in": writing "typed" over it would
    // destroy lines that were not read yet. In the second, update leaves the open write file alone
    // instead of closing it.
    const refusal cases[] = {
        {"no file read", [] { setlines({"typed"}); }, "no file name"},
        {"a write file open",
         [] {
             loadcmd("load in");
             namecmd("name out");
         },
         "write file open"},
        {"the read file opened, not read",
         [] {
             prompt();
             cmdopen(bytes("open in"));
             setlines({"typed"});
         },
         "read file not finished"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        std::remove("out");
        c.setup();
        // The flag is set after the setup, so whatever a load or setlines does to it does not
        // matter. It must still be 1 once update has refused.
        touch();
        updatecmd();
        EXPECT_EQ(text(23), c.said);
        EXPECT_EQ(readfile("in"), "a\nb\n");
        EXPECT_FALSE(exists("in.vela-part"));
        EXPECT_EQ(bufchanged(), 1);
    }
}

// Lines cut to 80 bytes on reading go back onto their file only when the user says so: delname
// of any name that reaches the file, and update, ask first.
TEST_F(writecmds, a_cut_text_is_written_back_onto_its_file_only_when_the_user_agrees) {
    // Each wide line is 3 bytes over the limit of 80 and the text holds two of them, which gives
    // the 2 in the question.
    const std::string wide(83, 'w');
    const std::string question = "2 lines were cut to 80 bytes.  Proceed  ? ";
    struct cutcase {
        const char* line;
        int answer;
        bool goeson;
    };
    // Either case of y goes on, and other keys such as n and x cancel. "./in" and "sym" are asked
    // about as well, so the comparison is of the files reached, not of the names as typed.
    const cutcase cases[] = {
        {"delname in", 'n', false}, {"delname in", 'y', true}, {"delname ./in", 'Y', true},
        {"delname sym", 'y', true}, {"update", 'x', false},    {"update", 'y', true},
    };
    for (const cutcase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + static_cast<char>(c.answer));
        boot();
        ASSERT_EQ(system("rm -f in* sym"), 0);
        writefile("in", unixtext({wide, "short", wide}));
        ASSERT_EQ(symlink("in", "sym"), 0);
        loadcmd("load in");
        // The answer has to be waiting before the command runs, because the command reads it while
        // it asks.
        press(c.answer);
        bool update = c.line[0] == 'u';
        docmd(update ? cmdupdate : cmddelname, c.line);
        EXPECT_TRUE(shown(question + static_cast<char>(c.answer)));
        if (!c.goeson) {
            EXPECT_EQ(text(23), "cancelled");
        }
        // After a yes delname leaves its write file open, while update has finished and closed its
        // own.
        EXPECT_EQ(wrthandle != -1, c.goeson && !update) << "the write file";
        // A yes to delname changes nothing on disk yet, as the part is not closed. A yes to update
        // replaces the file at once, and both wide lines are then 80 bytes long.
        std::string want = c.goeson && update
                               ? unixtext({wide.substr(0, 80), "short", wide.substr(0, 80)})
                               : unixtext({wide, "short", wide});
        EXPECT_EQ(readfile("in"), want);
    }

    // Another file is not asked about, and the lines of a file appended count for it.
    boot();
    writefile("in", unixtext({wide, "short", wide}));
    writefile("other", "x\n");
    loadcmd("load in");
    delnamecmd("delname other");
    EXPECT_GT(wrthandle, 0) << "no question";
    closewritecmd();
    boot();
    setlines({"typed"});
    // The buffer was not loaded from "in", yet its cut lines are now part of the text, so writing
    // over "in" would lose their ends just the same.
    docmd(cmdappend, "append in");
    press('n');
    delnamecmd("delname in");
    EXPECT_TRUE(shown(question + "n"));
}

// A file edited in portions: a line cut in a later portion, after delname asked, is asked about
// when the write file would replace the file.
TEST_F(writecmds, lines_cut_after_delname_are_asked_about_at_the_close) {
    strings big = numbered("line ", 1000);
    for (std::string& l : big) l += std::string(70, '.');
    big[900] = std::string(90, 'c');
    writefile("big", unixtext(big));
    loadcmd("load big");
    ASSERT_NE(rdhandle, -1) << "larger than the text area";
    delnamecmd("delname big");
    EXPECT_GT(wrthandle, 0) << "nothing cut yet: no question";
    writecmd("write 32000");
    docmd(cmdrest, "rest");
    savecmd();
    // The question now comes from closewrite, since that is the step that would replace "big". A
    // no leaves both the part and the old file as they are, so the close can be tried again.
    press('n');
    closewritecmd();
    EXPECT_TRUE(shown("1 lines were cut to 80 bytes.  Proceed  ? n"));
    EXPECT_GT(wrthandle, 0) << "cancelled: the write file stays open";
    EXPECT_EQ(readfile("big"), unixtext(big));
    press('y');
    closewritecmd();
    EXPECT_EQ(wrthandle, -1);
    big[900].resize(80);
    EXPECT_EQ(readfile("big"), unixtext(big));
}

} // namespace
} // namespace vela::test
