// The file access layer on real files in a temporary directory: lines read from DOS and Unix
// files byte for byte, the 80-byte limit, the line ends written in the style of the last read
// file, write failures reported once, and the checks on file names.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "files/fileio.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vela::test {
namespace {

struct fileio : fixture {
    tempdir dir;
};

const byte* of(const char* s) {
    return bytes(s);
}

// Every line of the file as sysgetln hands it over with limit 80.
std::vector<std::string> linesof(const char* name) {
    std::vector<std::string> out;
    int h = sysopen(of(name), "r");
    EXPECT_GT(h, 0) << name;
    if (h <= 0) return out;
    byte dest[80];
    for (int len; (len = sysgetln(h, dest, 80)) >= 0;)
        out.emplace_back(reinterpret_cast<char*>(dest), len < 80 ? len : 80);
    EXPECT_EQ(sysclose(h), 1);
    return out;
}

// The lines written to a new file, each by sysputln.
void putlines(const char* name, const std::vector<std::string>& lines) {
    int h = syscreat(of(name));
    ASSERT_GT(h, 0);
    for (const std::string& l : lines)
        ASSERT_NE(sysputln(h, bytes(l.c_str()), static_cast<int>(l.size())), -1);
    ASSERT_EQ(sysclose(h), 1);
}

// Opens the file as the read file would be opened, so that its line ends decide the write style,
// and reads it to its end.
std::vector<std::string> readasreadfile(const char* name) {
    std::vector<std::string> out;
    int h = sysopen(of(name), "r");
    EXPECT_GT(h, 0);
    sysstylefrom(h);
    byte dest[80];
    for (int len; (len = sysgetln(h, dest, 80)) >= 0;)
        out.emplace_back(reinterpret_cast<char*>(dest), len < 80 ? len : 80);
    sysclose(h);
    return out;
}

struct readcase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(fileio, reads_lines_as_the_first_line_end_decides) {
    const readcase cases[] = {
        {"dos lines", "abc\r\nde\r\n", {"abc", "de"}},
        {"an LF after a dropped LF stays", "a\r\n\nb\r\n", {"a", "\nb"}},
        {"LFs dropped and kept in turn", "a\r\n\n\n\nb\r\n", {"a", "\n\nb"}},
        {"dos: a lone LF later is dropped", "ab\r\ncd\nef\r\n", {"ab", "cdef"}},
        {"dos: a lone CR ends a line", "ab\r\ncd\ref\r\n", {"ab", "cd", "ef"}},
        {"dos empty lines", "\r\na\r\n\r\n", {"", "a", ""}},
        {"ctrl-z, tab, control bytes and NUL are text",
         std::string("a\x1a\tb\x01\x7f\xff", 7) + std::string(1, '\0') + "c\r\n",
         {std::string("a\x1a\tb\x01\x7f\xff", 7) + std::string(1, '\0') + "c"}},
        {"unix lines", "abc\nde\n", {"abc", "de"}},
        {"unix empty lines", "\n\na\n\n", {"", "", "a", ""}},
        {"unix: a later CR LF is one line end", "ab\ncd\r\nef\n", {"ab", "cd", "ef"}},
        {"unix: a lone CR ends a line", "ab\ncd\ref\n", {"ab", "cd", "ef"}},
        {"unix: a CR at the very end", "ab\ncd\r", {"ab", "cd"}},
        {"dos unfinished last line", "abc\r\nde", {"abc", "de"}},
        {"unix unfinished last line", "abc\nde", {"abc", "de"}},
        {"no line end at all", "abc", {"abc"}},
        {"dos: ctrl-z after the last line end", "abc\r\n\x1a", {"abc"}},
        {"unix: ctrl-z after the last line end", "abc\n\x1a", {"abc"}},
        {"a ctrl-z line with its line end", "abc\r\n\x1a\r\n", {"abc", "\x1a"}},
        {"an empty file", "", {}},
    };
    for (const readcase& c : cases) {
        SCOPED_TRACE(c.what);
        writefile("in", c.bytes);
        EXPECT_EQ(linesof("in"), c.lines);
    }
}

TEST_F(fileio, cuts_a_long_line_to_the_limit_and_returns_its_full_length) {
    writefile("in", std::string(100, 'x') + "\r\n" + std::string(80, 'y') + "\r\nz\r\n");
    int h = sysopen(of("in"), "r");
    ASSERT_GT(h, 0);
    byte dest[82];
    std::fill(std::begin(dest), std::end(dest), '#');
    EXPECT_EQ(sysgetln(h, dest, 80), 100);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 80), std::string(80, 'x'));
    EXPECT_EQ(dest[80], '#') << "no byte past the limit is stored";
    EXPECT_EQ(sysgetln(h, dest, 80), 80);
    EXPECT_EQ(dest[80], '#');
    EXPECT_EQ(sysgetln(h, dest, 80), 1) << "the next line starts after the cut one";
    EXPECT_EQ(dest[0], 'z');
    EXPECT_EQ(sysgetln(h, dest, 80), -2);
    EXPECT_EQ(sysgetln(h, dest, 80), -2) << "the end stays the end";
    sysclose(h);
}

// A DOS line of exactly 80 bytes with a lone LF after its 80th byte (dropped) is not cut.
TEST_F(fileio, a_dropped_lf_past_the_limit_does_not_count) {
    writefile("in", std::string(10, 'a') + "\r\n" + std::string(80, 'b') + "\nz\r\n");
    int h = sysopen(of("in"), "r");
    ASSERT_GT(h, 0);
    sysstylefrom(h);
    byte dest[80];
    EXPECT_EQ(sysgetln(h, dest, 80), 10);
    EXPECT_EQ(sysgetln(h, dest, 80), 81) << "80 bytes, the LF dropped, then z";
    writefile("in2", std::string(10, 'a') + "\r\n" + std::string(80, 'b') + "\n\r\n");
    int k = sysopen(of("in2"), "r");
    sysstylefrom(k);
    EXPECT_EQ(sysgetln(k, dest, 80), 10);
    EXPECT_EQ(sysgetln(k, dest, 80), 80) << "the LF before the CR is dropped: not cut";
    sysclose(h);
    sysclose(k);
}

TEST_F(fileio, sysgetch_drops_the_lfs_of_a_dos_file) {
    writefile("in", "a\n\nb\n");
    int h = sysopen(of("in"), "r");
    ASSERT_GT(h, 0);
    EXPECT_EQ(sysgetch(h), 'a');
    EXPECT_EQ(sysgetch(h), LF) << "the LF after a dropped LF";
    EXPECT_EQ(sysgetch(h), 'b');
    EXPECT_EQ(sysgetch(h), -2) << "a dropped LF at the very end";
    sysclose(h);
}

TEST_F(fileio, writes_each_line_with_its_line_end_and_nothing_at_the_end) {
    putlines("out", {"abc", "", "de"});
    EXPECT_EQ(readfile("out"), "abc\n\nde\n") << "LF before any file is read";
    writefile("d", "d\r\n");
    readasreadfile("d");
    putlines("out", {"abc", "", "de"});
    EXPECT_EQ(readfile("out"), "abc\r\n\r\nde\r\n");

    int h = syscreat(of("one"));
    ASSERT_GT(h, 0);
    EXPECT_EQ(sysputln(h, of(""), 0), CR);
    EXPECT_EQ(sysputch(0xff, h), 0xff) << "a byte of 255 is no failure";
    EXPECT_EQ(sysputch(CR, h), CR);
    EXPECT_EQ(sysclose(h), 1);
    EXPECT_EQ(readfile("one"), "\r\n\xff\r\n");

    putlines("none", {});
    EXPECT_EQ(readfile("none"), "");
}

TEST_F(fileio, dos_and_unix_files_go_back_byte_for_byte) {
    const char* files[] = {"abc\r\nde\r\n", "a\tb\x1a\r\n\r\nlast\r\n", "abc\nde\n",
                           "one\n\n\x01two\n"};
    for (const char* bytes : files) {
        SCOPED_TRACE(bytes);
        writefile("in", bytes);
        std::vector<std::string> lines = readasreadfile("in");
        putlines("out", lines);
        EXPECT_EQ(readfile("out"), bytes);
    }
}

TEST_F(fileio, the_last_read_file_decides_the_write_style) {
    EXPECT_EQ(syswritestyle(), linestyle::unix) << "LF before any file is read";
    writefile("u", "u\n");
    writefile("d", "d\r\n");
    writefile("bare", "no line end");
    readasreadfile("u");
    EXPECT_EQ(syswritestyle(), linestyle::unix);
    putlines("out", {"x"});
    EXPECT_EQ(readfile("out"), "x\n") << "the style outlives the read file";
    readasreadfile("d");
    EXPECT_EQ(syswritestyle(), linestyle::dos);
    readasreadfile("bare");
    EXPECT_EQ(syswritestyle(), linestyle::unix) << "a file without line ends gives LF";
    readasreadfile("d");
    writefile("late", std::string(5000, 'x') + "\r\nmore\r\n");
    int h = sysopen(of("late"), "r");
    ASSERT_GT(h, 0);
    sysstylefrom(h);
    EXPECT_EQ(syswritestyle(), linestyle::unix) << "no line end in the look-ahead: undecided";
    byte dest[80];
    EXPECT_EQ(sysgetln(h, dest, 80), 5000);
    EXPECT_EQ(syswritestyle(), linestyle::dos) << "the first line end read decides";
    sysclose(h);

    readasreadfile("u");
    EXPECT_EQ(linesof("d"), std::vector<std::string>{"d"});
    EXPECT_EQ(syswritestyle(), linestyle::unix) << "a file not opened as the read file";
}

TEST_F(fileio, the_read_file_decides_the_style_before_its_first_line_is_read) {
    writefile("u", "first\nsecond\n");
    int h = sysopen(of("u"), "r");
    ASSERT_GT(h, 0);
    sysstylefrom(h);
    putlines("out", {"typed"});
    EXPECT_EQ(readfile("out"), "typed\n");
    byte dest[80];
    EXPECT_EQ(sysgetln(h, dest, 80), 5) << "the look ahead leaves the file at its start";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 5), "first");
    sysclose(h);
}

TEST_F(fileio, opens_only_what_can_be_read_and_creates_or_empties) {
    scrgoto(0, 24); // where a message would be written
    mkdir("sub", 0755);
    makesocket("sock");
    for (const char* name : {"missing", "sub", "sock", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sysopen(of(name), "r"), -1);
    }
    // A directory refused again and again holds no handle.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sysopen(of("sub"), "r"), -1);
    writefile("full", "old text\r\n");
    int a = sysopen(of("full"), "w");
    int b = syscreat(of("new"));
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(sysclose(a), 1);
    EXPECT_EQ(sysclose(b), 1);
    EXPECT_EQ(readfile("full"), "");
    EXPECT_EQ(sysexists(of("new")), 1);
    EXPECT_EQ(syscreat(of("sub")), -1);
    EXPECT_EQ(syscreat(of("nodir/x")), -1);
    EXPECT_EQ(text(23), "") << "no message";
}

TEST_F(fileio, a_fifo_with_no_other_end_never_hangs) {
    ASSERT_EQ(mkfifo("ff", 0644), 0);
    int h = sysopen(of("ff"), "r"); // no writer: opens at once and reads as empty
    ASSERT_GT(h, 0);
    byte dest[80];
    EXPECT_EQ(sysgetln(h, dest, 80), -2);
    EXPECT_EQ(sysclose(h), 1);
    EXPECT_EQ(sysopen(of("ff"), "w"), -1); // no reader: refused at once
}

TEST_F(fileio, a_bad_handle_is_no_file) {
    byte dest[80];
    EXPECT_EQ(sysgetln(-1, dest, 80), -2);
    EXPECT_EQ(sysgetch(-1), -2);
    EXPECT_EQ(sysclose(-1), 1);
    EXPECT_EQ(sysclose(99), 1);
}

TEST_F(fileio, close_and_flush_report_a_disk_that_is_full) {
    auto filled = [] {
        int h = syscreat(of("/dev/full"));
        EXPECT_GT(h, 0);
        EXPECT_NE(sysputln(h, of("abc"), 3), -1) << "the bytes are still buffered";
        return h;
    };
    EXPECT_EQ(firstreport([&] { sysclose(filled()); }), "error: disk write failed");
    EXPECT_EQ(firstreport([&] { sysflush(filled()); }), "error: disk write failed");
    boot();

    int h = filled();
    press(key::esc);
    EXPECT_EQ(sysflush(h), -1);
    EXPECT_EQ(headlesspending(), 0) << "the report took its key";
    EXPECT_EQ(sysclose(h), 1) << "reported once";

    h = filled();
    press(key::esc);
    EXPECT_EQ(sysclose(h), -1);
    EXPECT_EQ(headlesspending(), 0);
}

// A file-size limit fails the writes past it, and lifting it lets them succeed again, as a full
// disk does when space is freed. The limit lasts as long as the object.
struct sizelimit {
    explicit sizelimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        signalbefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = bytes;
        set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~sizelimit() { lift(); }
    void lift() {
        if (!set) return;
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, signalbefore);
        set = false;
    }
    rlimit old;
    void (*signalbefore)(int);
    bool set;
};

TEST_F(fileio, a_failed_write_is_reported_once_and_not_remembered) {
    sizelimit limit(64);
    ASSERT_TRUE(limit.set);
    int h = syscreat(of("out"));
    ASSERT_GT(h, 0);
    std::string line(79, 'x');
    press(key::esc);
    int failed = 0;
    for (int i = 0; i < 2000 && failed == 0; ++i)
        if (sysputln(h, bytes(line.c_str()), 79) == -1) failed = i + 1;
    EXPECT_GT(failed, 1) << "the failure shows when a buffer is written out";
    EXPECT_EQ(headlesspending(), 0);

    limit.lift();
    EXPECT_NE(sysputln(h, of("later"), 5), -1);
    EXPECT_EQ(sysflush(h), 1) << "the old failure is not reported again";
    EXPECT_EQ(sysclose(h), 1);
    std::string disk = readfile("out");
    ASSERT_GE(disk.size(), 7u);
    EXPECT_EQ(disk.substr(disk.size() - 6), "later\n");
}

TEST_F(fileio, checkfn_refuses_an_empty_name) {
    EXPECT_EQ(checkfn(of("a")), 1);
    EXPECT_EQ(text(23), "");
    scrgoto(0, 24);
    EXPECT_EQ(checkfn(of("")), -1);
    EXPECT_EQ(text(23), "no file name");
}

TEST_F(fileio, copyfn_keeps_a_whole_path) {
    const std::string longest(fnmax, 'p');
    const std::pair<std::string, std::string> cases[] = {
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
        {"projects/notes/2026/december.txt", "projects/notes/2026/december.txt"},
        {"a b", "a b"},
        {"", ""},
        {longest, longest},
        {longest + "xyz", longest},
    };
    for (const auto& [src, want] : cases) {
        static byte dest[fnsize + 1];
        std::fill(std::begin(dest), std::end(dest), '#');
        copyfn(of(src.c_str()), dest);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest)), want);
        EXPECT_EQ(dest[fnsize], '#') << "nothing past the name's area";
    }
}

TEST_F(fileio, sysexists_sees_any_kind_of_name) {
    writefile("plain", "x");
    writefile("locked", "x");
    chmod("locked", 0);
    writefile("wonly", "x");
    chmod("wonly", 0200);
    mkdir("sub", 0755);
    makesocket("sock");
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    for (const char* name : {"plain", "locked", "wonly", "sub", "sock", "dangling", "/dev/full"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sysexists(of(name)), 1);
    }
    EXPECT_EQ(sysexists(of("missing")), 0);
    EXPECT_EQ(sysexists(of("")), 0);
}

} // namespace
} // namespace vela::test
