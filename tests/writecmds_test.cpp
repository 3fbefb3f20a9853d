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

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vela::test {
namespace {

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
    chmod("locked", 0);
    writefile("wonly", "kept\r\n");
    chmod("wonly", 0200);
    mkdir("sub", 0755);
    makesocket("sock");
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

TEST_F(writecmds, delname_empties_an_existing_file_and_makes_it_the_write_file) {
    writefile("old", "old text\r\n");
    delnamecmd("delname old");
    EXPECT_GT(wrthandle, 0);
    EXPECT_EQ(readfile("old"), "");
    EXPECT_EQ(wrtfield(), "old");
    setlines({"new"});
    savecmd();
    EXPECT_EQ(readfile("old"), "new\n");

    boot();
    delnamecmd("delname fresh");
    EXPECT_GT(wrthandle, 0);
    EXPECT_TRUE(exists("fresh"));
}

TEST_F(writecmds, a_name_that_cannot_be_created_opens_nothing_and_says_nothing) {
    mkdir("sub", 0755);
    const std::pair<mode (*)(const byte*), const char*> cases[] = {
        {cmdname, "name nodir/x"},
        {cmddelname, "delname nodir/x"},
        {cmddelname, "delname sub"},
    };
    for (const auto& [cmd, line] : cases) {
        SCOPED_TRACE(line);
        boot();
        prompt();
        strings before = screen();
        cmd(bytes(line));
        EXPECT_EQ(screen(), before) << "nothing said, the status line as it was";
        EXPECT_EQ(wrthandle, -1);
    }

    boot();
    namecmd("name out");
    prompt();
    strings before = screen();
    cmdrename(bytes("rename nodir/x"));
    strings after = screen();
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(after[r], before[r]) << "nothing said, row " << r;
    EXPECT_EQ(wrthandle, -1);
    EXPECT_EQ(wrtfield(), "no wrtfile") << "the old file was closed";
    EXPECT_FALSE(exists("nodir"));
}

TEST_F(writecmds, each_command_wants_a_file_name) {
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
    writecmd("write 1");
    EXPECT_EQ(readfile("b"), "one\n");
    EXPECT_EQ(readfile("a"), "one\ntwo\n");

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
    EXPECT_EQ(wrtfield(), "<hijklmnopqrst");
    closewritecmd();
    EXPECT_EQ(wrtfield(), "no wrtfile");

    namecmd("name   my out");
    EXPECT_TRUE(exists("my out"));
    closewritecmd();
    namecmd("name last ");
    EXPECT_TRUE(exists("last")) << "a blank at the end of a typed name is dropped";
    EXPECT_FALSE(exists("last "));
}

TEST_F(writecmds, without_a_write_file_nothing_is_written) {
    setlines({"a", "b"});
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
    const writecase cases[] = {
        {"write 3", "1\n2\n3\n", {"4", "5"}, 1},
        {"write 10", "1\n2\n3\n4\n5\n", {}, 0},
        {"write 5", "1\n2\n3\n4\n5\n", {}, 0},
    };
    for (const writecase& c : cases) {
        SCOPED_TRACE(c.line);
        boot();
        std::remove("out");
        setlines({"1", "2", "3", "4", "5"});
        bufseek(4);
        namecmd("name out");
        writecmd(c.line);
        EXPECT_EQ(readfile("out"), c.file) << "on disk before the file is closed";
        EXPECT_EQ(lines(), c.left);
        EXPECT_EQ(bufchanged(), c.changed);
        EXPECT_EQ(curline, 1);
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
    writecmd("write");
    EXPECT_EQ(text(23), "");
    writecmd("write x");
    EXPECT_EQ(text(23), "bad argument");
    EXPECT_EQ(lines(), (strings{"1", "2"}));
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(readfile("out"), "");
}

TEST_F(writecmds, save_writes_the_whole_text_each_time_and_keeps_it) {
    setlines({"a", "", "c", "d"});
    touch();
    bufseek(3);
    namecmd("name out");
    savecmd();
    EXPECT_EQ(readfile("out"), "a\n\nc\nd\n") << "on disk before the file is closed";
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(curline, 3);
    savecmd();
    EXPECT_EQ(readfile("out"), "a\n\nc\nd\na\n\nc\nd\n");
    EXPECT_EQ(lines(), (strings{"a", "", "c", "d"}));
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(curline, 3);

    boot();
    setlines(strings{});
    delnamecmd("delname out");
    savecmd();
    EXPECT_EQ(readfile("out"), "") << "an empty buffer writes nothing";
}

TEST_F(writecmds, a_line_longer_than_eighty_bytes_goes_out_as_its_first_eighty) {
    std::string wide(100, 'w');
    setlines({wide, "x"});
    namecmd("name out");
    savecmd();
    EXPECT_EQ(readfile("out"), wide.substr(0, 80) + "\nx\n");
}

TEST_F(writecmds, extract_writes_a_range_and_touches_nothing_else) {
    struct extractcase {
        const char* what;
        const char* line;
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
    EXPECT_EQ(readfile("out"), "d\nu\n");
}

TEST_F(writecmds, a_full_device_fails_the_write_and_nothing_is_removed) {
    const strings text5 = {"1", "2", "3", "4", "5"};
    auto start = [&] {
        setlines(text5);
        bufseek(4);
        delnamecmd("delname /dev/full");
    };
    start();
    EXPECT_EQ(wrtfield(), "/dev/full");
    EXPECT_EQ(firstreport([] { writecmd("write 3"); }), "error: disk write failed");
    boot();

    start();
    press(key::esc);
    writecmd("write 3");
    EXPECT_EQ(headlesspending(), 0) << "the report took its key";
    EXPECT_EQ(lines(), text5);
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_GT(wrthandle, 0) << "the write file stays open";

    touch();
    press(key::esc);
    savecmd();
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(bufchanged(), 1) << "not saved";
    EXPECT_EQ(curline, 4);

    press(key::esc);
    extractcmd("extract 1 2");
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(lines(), text5);

    closewritecmd(); // each failure was reported once: no key is wanted here
    EXPECT_EQ(wrthandle, -1);
}

TEST_F(writecmds, a_full_device_fails_a_long_write_once_at_the_line_that_does_not_fit) {
    const strings many = strings(200, std::string(80, 'm'));
    setlines(many);
    delnamecmd("delname /dev/full");
    press(key::esc);
    writecmd("write 200");
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(lastline, 200);
    closewritecmd(); // no second report
    EXPECT_EQ(wrthandle, -1);
}

} // namespace
} // namespace vela::test
