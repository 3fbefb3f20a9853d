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
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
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
    for (int len; sysgetln(h, dest, 80, &len) == ioresult::ok;)
        out.emplace_back(reinterpret_cast<char*>(dest), len < 80 ? len : 80);
    EXPECT_EQ(sysclose(h), ioresult::ok);
    return out;
}

// The lines written to a new file, each by sysputln.
void putlines(const char* name, const std::vector<std::string>& lines) {
    int h = syscreat(of(name));
    ASSERT_GT(h, 0);
    for (const std::string& l : lines)
        ASSERT_EQ(sysputln(h, bytes(l.c_str()), static_cast<int>(l.size())), ioresult::ok);
    ASSERT_EQ(sysclose(h), ioresult::ok);
}

// Opens the file as the read file would be opened, so that its line ends decide the write style,
// and reads it to its end.
std::vector<std::string> readasreadfile(const char* name) {
    std::vector<std::string> out;
    int h = sysopen(of(name), "r");
    EXPECT_GT(h, 0);
    sysstylefrom(h);
    byte dest[80];
    for (int len; sysgetln(h, dest, 80, &len) == ioresult::ok;)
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

// Every line of the file as the reading commands take it: a line lying whole in the buffer
// where it lies (cut to 80), any other by sysgetln with limit 80.
std::vector<std::string> peekedlines(const char* name) {
    std::vector<std::string> out;
    int h = sysopen(of(name), "r");
    EXPECT_GT(h, 0) << name;
    if (h <= 0) return out;
    sysstylefrom(h);
    for (;;) {
        const byte* p = nullptr;
        int len = syspeekln(h, &p, 1);
        if (len >= 0) {
            out.emplace_back(reinterpret_cast<const char*>(p), len < 80 ? len : 80);
            systakeln(h);
            continue;
        }
        byte dest[80];
        if (sysgetln(h, dest, 80, &len) != ioresult::ok) break;
        out.emplace_back(reinterpret_cast<char*>(dest), len < 80 ? len : 80);
    }
    EXPECT_EQ(sysclose(h), ioresult::ok);
    return out;
}

// The lines a file of the bytes gives, put so that each byte of `at` in turn is the last byte
// of the first buffer the file is read in: every line end split from its line, a CR from its LF,
// a dropped LF from the byte after it.
void acrossthebuffer(const std::string& head, const std::string& at) {
    for (std::size_t k = 0; k <= at.size(); ++k) {
        // Short lines up to 16,384 - k bytes, in the style of head.
        std::string text = head;
        bool dos = head.find('\r') != std::string::npos;
        std::string end = dos ? "\r\n" : "\n";
        while (text.size() + 40 < 16384 - k) text += std::string(30, 'p') + end;
        text += std::string(16384 - k - text.size() - end.size(), 'q') + end;
        text += at + "tail" + end;
        writefile("in", text);
        SCOPED_TRACE(::testing::Message() << "the bytes from " << k << " before the end");
        EXPECT_EQ(peekedlines("in"), linesof("in"));
    }
}

TEST_F(fileio, lines_lying_whole_in_the_buffer_are_the_lines_sysgetln_reads) {
    for (const readcase& c : std::initializer_list<readcase>{
             {"dos", "abc\r\nde\r\n", {"abc", "de"}},
             {"dos, LFs", "a\r\n\n\nb\r\ncd\nef\r\n", {"a", "\nb", "cdef"}},
             {"dos, a CR after a dropped LF", "a\r\n\rb\r\n", {"a", "", "b"}},
             {"dos, a lone CR", "ab\r\ncd\ref\r\n", {"ab", "cd", "ef"}},
             {"unix, CR LF and lone CRs", "ab\ncd\r\nef\rg\n\n", {"ab", "cd", "ef", "g", ""}},
             {"a long line",
              std::string(100, 'x') + "\n" + std::string(80, 'y') + "\n",
              {std::string(80, 'x'), std::string(80, 'y')}},
             {"unfinished last line", "abc\nde", {"abc", "de"}},
             {"ctrl-z after the last line end", "abc\r\n\x1a", {"abc"}},
         }) {
        SCOPED_TRACE(c.what);
        writefile("in", c.bytes);
        EXPECT_EQ(peekedlines("in"), c.lines);
    }
    acrossthebuffer("d\r\n", "ab\r\n\nc\r\n\n\rd\re\r\n");
    acrossthebuffer("u\n", "ab\r\ncd\re\n\nf\r\n");
}

// A line given back is handed over again, whole as far as it was kept, and the file counts as
// read up to its start until then.
TEST_F(fileio, a_line_given_back_comes_again) {
    writefile("in", "first\n" + std::string(100, 'x') + "\nlast\n");
    int h = sysopen(of("in"), "r");
    ASSERT_GT(h, 0);
    sysstylefrom(h);
    byte dest[90];
    ASSERT_EQ(getln(h, dest, 90), lineof(5));
    ASSERT_EQ(getln(h, dest, 90), lineof(100));
    sysungetln(h, dest, 100);
    EXPECT_EQ(systell(h), 6);
    EXPECT_EQ(sysmoreleft(h), 1);
    const byte* p = nullptr;
    EXPECT_EQ(syspeekln(h, &p, 1), -1) << "the line given back is sysgetln's to hand over";
    byte again[90] = {};
    EXPECT_EQ(getln(h, again, 90), lineof(100));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again), 90), std::string(90, 'x'));
    EXPECT_EQ(systell(h), 107);
    EXPECT_EQ(getln(h, again, 90), lineof(4));
    EXPECT_EQ(getln(h, again, 90), atend);
    sysclose(h);
}

// The first bytes of a file, looked at before anything is read and taken by nothing: a regular
// file's up to the size of the text area, a pipe's first read.
TEST_F(fileio, the_look_ahead_takes_nothing) {
    std::string big;
    for (int i = 0; big.size() < 70000; ++i) big += "line " + std::to_string(i) + "\n";
    writefile("big", big);
    int h = sysopen(of("big"), "r");
    ASSERT_GT(h, 0);
    sysstylefrom(h);
    const byte* p = nullptr;
    ASSERT_EQ(syslookahead(h, &p), 59818);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 59818), big.substr(0, 59818));
    EXPECT_EQ(systell(h), 0);
    std::vector<std::string> after;
    byte line[80];
    for (int len; sysgetln(h, line, 80, &len) == ioresult::ok;)
        after.emplace_back(reinterpret_cast<char*>(line), len);
    EXPECT_EQ(after, linesof("big")) << "every line from the first";
    sysclose(h);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab\ncd", 5), 5);
    std::string name = "/dev/fd/" + std::to_string(fds[0]);
    h = sysopen(of(name.c_str()), "r");
    ASSERT_GT(h, 0);
    sysreadstart();
    ASSERT_EQ(syslookahead(h, &p), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 5), "ab\ncd");
    close(fds[1]);
    byte dest[80];
    EXPECT_EQ(getln(h, dest, 80), lineof(2));
    EXPECT_EQ(getln(h, dest, 80), lineof(2)) << "cd, kept in the buffer";
    EXPECT_EQ(getln(h, dest, 80), atend);
    sysreadend();
    sysclose(h);
    close(fds[0]);
}

// A run of lines as the text area holds them goes out with the write style's line ends; a line
// is cut only past 80 characters, a valid UTF-8 sequence counting as one.
TEST_F(fileio, a_run_of_lines_goes_out_in_one_piece) {
    const std::string euro = "\xE2\x82\xAC";
    std::string e80, e81;
    for (int i = 0; i < 80; ++i) e80 += euro;
    e81 = e80 + euro;
    struct runcase {
        const char* what;
        std::string run, unix, dos;
    };
    const runcase cases[] = {
        {"lines", "abc\r\rde\r", "abc\n\nde\n", "abc\r\n\r\nde\r\n"},
        {"nothing", "", "", ""},
        {"a line of 100 bytes", std::string(100, 'w') + "\r", std::string(80, 'w') + "\n",
         std::string(80, 'w') + "\r\n"},
        {"80 UTF-8 characters", e80 + "\r", e80 + "\n", e80 + "\r\n"},
        {"81 UTF-8 characters", e81 + "\r", e80 + "\n", e80 + "\r\n"},
        {"bytes that form no character", std::string(90, '\xE2') + "\r",
         std::string(80, '\xE2') + "\n", std::string(80, '\xE2') + "\r\n"},
    };
    writefile("d", "d\r\n");
    for (bool dos : {false, true}) {
        if (dos) readasreadfile("d");
        for (const runcase& c : cases) {
            SCOPED_TRACE(c.what);
            int h = syscreat(of("out"));
            ASSERT_GT(h, 0);
            int done = -1;
            EXPECT_EQ(sysputlines(h, bytes(c.run.c_str()), static_cast<int>(c.run.size()), &done),
                      ioresult::ok);
            EXPECT_EQ(done, static_cast<int>(std::count(c.run.begin(), c.run.end(), '\r')));
            EXPECT_EQ(syslines(h), done);
            EXPECT_EQ(sysclose(h), ioresult::ok);
            EXPECT_EQ(readfile("out"), dos ? c.dos : c.unix);
        }
    }

    // A device that takes nothing: the failure is returned (the caller reports it), and nothing
    // is counted written.
    scrgoto(0, 24);
    int h = sysopen(of("/dev/full"), "w");
    ASSERT_GT(h, 0);
    std::string many;
    for (int i = 0; i < 400; ++i) many += std::string(79, 'm') + "\r";
    int done = -1;
    EXPECT_EQ(sysputlines(h, bytes(many.c_str()), static_cast<int>(many.size()), &done),
              ioresult::failed);
    EXPECT_EQ(text(0), "") << "no report of the layer's own";
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 400);
    sysclose(h);
}

TEST_F(fileio, cuts_a_long_line_to_the_limit_and_returns_its_full_length) {
    writefile("in", std::string(100, 'x') + "\r\n" + std::string(80, 'y') + "\r\nz\r\n");
    int h = sysopen(of("in"), "r");
    ASSERT_GT(h, 0);
    byte dest[82];
    std::fill(std::begin(dest), std::end(dest), '#');
    EXPECT_EQ(getln(h, dest, 80), lineof(100));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 80), std::string(80, 'x'));
    EXPECT_EQ(dest[80], '#') << "no byte past the limit is stored";
    EXPECT_EQ(getln(h, dest, 80), lineof(80));
    EXPECT_EQ(dest[80], '#');
    EXPECT_EQ(getln(h, dest, 80), lineof(1)) << "the next line starts after the cut one";
    EXPECT_EQ(dest[0], 'z');
    EXPECT_EQ(getln(h, dest, 80), atend);
    EXPECT_EQ(getln(h, dest, 80), atend) << "the end stays the end";
    sysclose(h);
}

// A DOS line of exactly 80 bytes with a lone LF after its 80th byte (dropped) is not cut.
TEST_F(fileio, a_dropped_lf_past_the_limit_does_not_count) {
    writefile("in", std::string(10, 'a') + "\r\n" + std::string(80, 'b') + "\nz\r\n");
    int h = sysopen(of("in"), "r");
    ASSERT_GT(h, 0);
    sysstylefrom(h);
    byte dest[80];
    EXPECT_EQ(getln(h, dest, 80), lineof(10));
    EXPECT_EQ(getln(h, dest, 80), lineof(81)) << "80 bytes, the LF dropped, then z";
    writefile("in2", std::string(10, 'a') + "\r\n" + std::string(80, 'b') + "\n\r\n");
    int k = sysopen(of("in2"), "r");
    sysstylefrom(k);
    EXPECT_EQ(getln(k, dest, 80), lineof(10));
    EXPECT_EQ(getln(k, dest, 80), lineof(80)) << "the LF before the CR is dropped: not cut";
    sysclose(h);
    sysclose(k);
}

TEST_F(fileio, sysgetch_drops_the_lfs_of_a_dos_file) {
    writefile("in", "a\n\nb\n");
    int h = sysopen(of("in"), "r");
    ASSERT_GT(h, 0);
    int c = 0;
    for (int want : {int{'a'}, int{LF}, int{'b'}}) { // the LF after a dropped LF stays
        ASSERT_EQ(sysgetch(h, &c), ioresult::ok);
        EXPECT_EQ(c, want);
    }
    EXPECT_EQ(sysgetch(h, &c), ioresult::end) << "a dropped LF at the very end";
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
    EXPECT_EQ(sysputln(h, of(""), 0), ioresult::ok);
    EXPECT_EQ(sysputch(0xff, h), ioresult::ok) << "a byte of 255 is no failure";
    EXPECT_EQ(sysputch(CR, h), ioresult::ok);
    EXPECT_EQ(sysclose(h), ioresult::ok);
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
    EXPECT_EQ(getln(h, dest, 80), lineof(5000));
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
    EXPECT_EQ(getln(h, dest, 80), lineof(5)) << "the look ahead leaves the file at its start";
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
    EXPECT_EQ(sysclose(a), ioresult::ok);
    EXPECT_EQ(sysclose(b), ioresult::ok);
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
    EXPECT_EQ(getln(h, dest, 80), atend);
    EXPECT_EQ(sysclose(h), ioresult::ok);
    EXPECT_EQ(sysopen(of("ff"), "w"), -1); // no reader: refused at once
}

TEST_F(fileio, a_bad_handle_is_no_file) {
    byte dest[80];
    int c = 0;
    EXPECT_EQ(getln(-1, dest, 80), atend);
    EXPECT_EQ(sysgetch(-1, &c), ioresult::end);
    EXPECT_EQ(sysclose(-1), ioresult::ok);
    EXPECT_EQ(sysclose(99), ioresult::ok);
}

// The layer reports nothing itself: a failure is returned once, for the caller to report.
TEST_F(fileio, close_and_flush_return_a_disk_that_is_full) {
    auto filled = [] {
        int h = syscreat(of("/dev/full"));
        EXPECT_GT(h, 0);
        EXPECT_EQ(sysputln(h, of("abc"), 3), ioresult::ok) << "the bytes are still buffered";
        return h;
    };
    scrgoto(0, 24);
    int h = filled();
    EXPECT_EQ(sysflush(h), ioresult::failed);
    EXPECT_EQ(sysclose(h), ioresult::ok) << "failed once: nothing is left to write";
    EXPECT_EQ(sysclose(filled()), ioresult::failed);
    EXPECT_EQ(text(0), "") << "nothing shown";
    EXPECT_EQ(text(23), "");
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

TEST_F(fileio, a_failed_write_is_returned_once_and_not_remembered) {
    sizelimit limit(64);
    ASSERT_TRUE(limit.set);
    int h = syscreat(of("out"));
    ASSERT_GT(h, 0);
    std::string line(79, 'x');
    int failed = 0;
    for (int i = 0; i < 2000 && failed == 0; ++i)
        if (sysputln(h, bytes(line.c_str()), 79) == ioresult::failed) failed = i + 1;
    EXPECT_GT(failed, 1) << "the failure shows when a buffer is written out";

    limit.lift();
    EXPECT_EQ(sysputln(h, of("later"), 5), ioresult::ok);
    EXPECT_EQ(sysflush(h), ioresult::ok) << "the old failure is not returned again";
    EXPECT_EQ(sysclose(h), ioresult::ok);
    std::string disk = readfile("out");
    ASSERT_GE(disk.size(), 7u);
    EXPECT_EQ(disk.substr(disk.size() - 6), "later\n");
}

// The first free name of a run, made exclusively: a name taken by anything (a symlink too, even
// one that leads nowhere) is passed by, and nothing that exists is opened.
TEST_F(fileio, syscreatnext_takes_the_first_free_name) {
    struct nextcase {
        const char* what;
        strings taken; // names that exist before
        int tries;
        std::string want; // the name made, "" when none
        int err;          // errno when none
    };
    const std::string longest(fnmax - 2, 'n'); // fits, but not with ".1" after it
    const nextcase cases[] = {
        {"the base itself", {}, 3, "b", 0},
        {"past a file and a symlink", {"b", "b.1"}, 3, "b.2", 0},
        {"every name taken", {"b", "b.1", "b.2"}, 3, "", EEXIST},
        {"a gap is taken", {"b", "b.2"}, 3, "b.1", 0},
        {"the numbered names do not fit", {longest}, 3, "", ENAMETOOLONG},
    };
    for (const nextcase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system("rm -rf b b.* n*"), 0);
        for (const std::string& t : c.taken) {
            if (t == "b.1") {
                ASSERT_EQ(symlink("nowhere", "b.1"), 0);
            } else {
                writefile(t.c_str(), "old\n");
            }
        }
        const std::string base = c.taken.size() == 1 && c.taken[0] == longest ? longest : "b";
        static byte made[fnsize];
        made[0] = NUL;
        errno = 0;
        int h = syscreatnext(bytes(base.c_str()), c.tries, 0600, made);
        EXPECT_EQ(h != -1, !c.want.empty());
        if (h == -1) {
            EXPECT_EQ(errno, c.err);
            continue;
        }
        EXPECT_EQ(str(made), c.want);
        EXPECT_EQ(sysputln(h, of("new"), 3), ioresult::ok);
        EXPECT_EQ(sysclose(h), ioresult::ok);
        EXPECT_EQ(readfile(c.want.c_str()), "new\n");
        for (const std::string& t : c.taken) {
            if (t != "b.1") {
                EXPECT_EQ(readfile(t.c_str()), "old\n") << t;
            }
        }
    }
}

// Waits that the tests script: a key is waiting once the read or write may be stopped by one.
struct scriptedwaits {
    static inline int asked;  // waits that let a key stop it
    static inline int stops;  // keys taken
    static inline bool wrote; // the last wait was for a descriptor to take more
    static int wait(int fd, bool out, int ms, bool keys) {
        wrote = out;
        if (keys) {
            ++asked;
            return 0;
        }
        pollfd p{fd, static_cast<short>(out ? POLLOUT : POLLIN), 0};
        return poll(&p, 1, ms) > 0 ? 1 : -1;
    }
    static bool stop() {
        ++stops;
        return true;
    }
    static constexpr syswaits waits = {stop, wait};
};

// The layer asks the keyboard only through the waits it is given: a pipe that gives nothing, or
// takes nothing, is waited on through them, and a key they say is waiting stops the read or the
// write; the layer itself says nothing of it.
TEST_F(fileio, a_stall_is_stopped_through_the_waits_given) {
    syssetwaits(&scriptedwaits::waits);
    scriptedwaits::asked = scriptedwaits::stops = 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab\nc", 4), 4);
    std::string name = "/dev/fd/" + std::to_string(fds[0]);
    int h = sysopen(of(name.c_str()), "r");
    ASSERT_GT(h, 0);
    sysreadstart();
    byte dest[80];
    EXPECT_EQ(getln(h, dest, 80), lineof(2));
    EXPECT_EQ(getln(h, dest, 80), lineof(1)) << "the part read before the stop";
    EXPECT_EQ(scriptedwaits::asked, 1);
    EXPECT_EQ(scriptedwaits::stops, 1) << "the key that stopped it taken";
    EXPECT_FALSE(scriptedwaits::wrote);
    EXPECT_EQ(getln(h, dest, 80), (gotline{ioresult::stopped, 0}));
    sysreadend();
    sysclose(h);

    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    int r = open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(r, 0);
    ASSERT_GE(fcntl(r, F_SETPIPE_SZ, 4096), 4096);
    h = sysopen(of("fifo"), "w");
    ASSERT_GT(h, 0);
    sysmark(h);
    std::string many;
    for (int i = 0; i < 400; ++i) many += std::string(79, 'm') + "\r";
    int done = 0;
    ioresult put = sysputlines(h, bytes(many.c_str()), static_cast<int>(many.size()), &done);
    if (put == ioresult::ok) put = sysflush(h);
    EXPECT_EQ(put, ioresult::stopped);
    EXPECT_EQ(scriptedwaits::stops, 2);
    EXPECT_TRUE(scriptedwaits::wrote);
    EXPECT_EQ(text(23), "") << "the caller says \"write stopped\"";
    sysclose(h);
    close(r);
    close(fds[0]);
    close(fds[1]);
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
