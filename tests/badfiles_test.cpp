// Files that are not plain text, or not files at all, loaded and saved again: each gives a clear
// message or its lines, the line buffer stays sound, and what is saved holds every byte that was
// not a line end.
#include "support/files.h"
#include "support/harness.h"

#include "buffer/linebuf.h"
#include "files/filestate.h"
#include "files/writecmds.h"

#include <sys/stat.h>

namespace vela::test {
namespace {

struct badfiles : fixture {
    tempdir dir;
};

// The buffer's own rules: the sentinel CR, lastline CRs up to buffree, bufp at the start of
// line curline, nothing past the reserve.
void expectsound() {
    bufview v = bufstate();
    ASSERT_EQ(v.area[v.bufbase - 1], CR);
    ASSERT_LE(v.buffree, bufareasize);
    int crs = 0, start = v.bufbase, line = 1;
    for (int p = v.bufbase; p < v.buffree; ++p) {
        if (v.area[p] != CR) continue;
        ++crs;
        if (++line == curline) start = p + 1;
    }
    EXPECT_EQ(crs, lastline);
    EXPECT_EQ(v.bufp, curline == 1 ? v.bufbase : start);
}

struct filecase {
    const char* what;
    std::string bytes;
    strings lines;     // the lines loaded
    std::string saved; // the file save writes
};

TEST_F(badfiles, load_and_save_again) {
    const std::string big(1000000, 'x');
    const filecase cases[] = {
        {"empty", "", {}, ""},
        {"NUL bytes",
         std::string("a\0b\r\n\0\0\r\n", 9),
         {std::string("a\0b", 3), std::string(2, '\0')},
         std::string("a\0b\r\n\0\0\r\n", 9)},
        {"a 1 MB line", big, {big.substr(0, 80)}, big.substr(0, 80) + "\n"},
        {"CR only", "a\rb\rc\r", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
        {"LF only", "a\nb\nc\n", {"a", "b", "c"}, "a\nb\nc\n"},
        {"mixed, CR LF first", "a\r\nb\nc\rd\r\n", {"a", "bc", "d"}, "a\r\nbc\r\nd\r\n"},
        {"mixed, LF first", "a\nb\r\nc\rd\n", {"a", "b", "c", "d"}, "a\nb\nc\nd\n"},
        {"a trailing Ctrl-Z", "a\r\nb\r\n\x1a", {"a", "b"}, "a\r\nb\r\n"},
        {"an unfinished last line", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"Ctrl-Z inside a line",
         "a\x1a"
         "b\n",
         {"a\x1a"
          "b"},
         "a\x1a"
         "b\n"},
    };
    for (const filecase& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        writefile("in", c.bytes);
        loadcmd("load in");
        expectsound();
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(rdhandle, -1) << "read to its end and closed";
        namecmd("name out");
        docmd(cmdsave, "save");
        cmdclosewrite(bytes("closewrite"));
        EXPECT_EQ(readfile("out"), c.saved);
        expectsound();
        std::remove("out");
    }
}

TEST_F(badfiles, what_is_not_a_file_cannot_be_loaded) {
    mkdir("sub", 0755);
    makesocket("sock");
    for (const char* line : {"load sub", "load sock", "load missing"}) {
        SCOPED_TRACE(line);
        boot();
        loadcmd(line);
        EXPECT_EQ(text(22), "file not found");
        EXPECT_EQ(text(23), "no read file");
        EXPECT_EQ(lastline, 0);
        EXPECT_EQ(rdhandle, -1);
        expectsound();
    }
}

TEST_F(badfiles, a_name_with_blanks_is_used_as_it_stands) {
    writefile("a b.txt", "one\ntwo\n");
    loadcmd("load a b.txt");
    EXPECT_EQ(lines(), (strings{"one", "two"}));
    namecmd("name c d.txt");
    docmd(cmdsave, "save");
    cmdclosewrite(bytes("closewrite"));
    EXPECT_EQ(readfile("c d.txt"), "one\ntwo\n");
}

} // namespace
} // namespace vela::test
