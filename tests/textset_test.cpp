// The character set of a text read from a file, on files in a temporary directory: what the
// first bytes of a file tell, which reads decide and which leave the set alone, the options that
// hold it, the words utf8 and cp437, and the cut of a long line counted in characters.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "command/cmdloop.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/readcmds.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vela::test {
namespace {

struct textset : fixture {
    tempdir dir;
    void TearDown() override {
        syssetio(nullptr);
        fixture::TearDown();
    }
};

constexpr std::size_t lookahead = 59818; // the bytes of a file that tell its set

// A source that gives a few bytes a read, so that no line lies whole in the file's buffer.
ssize_t trickleread(int fd, void* buf, std::size_t n) {
    return ::read(fd, buf, n < 7 ? n : 7);
}
const sysio trickle = {trickleread, ::write, ::fsync};

// 1 when a row of the screen holds the text.
bool said(const std::string& row) {
    strings s = screen();
    return std::find(s.begin(), s.end(), row) != s.end();
}

void opencmd(const char* line) {
    prompt();
    cmdopen(bytes(line));
}
void restcmd() {
    docmd(cmdrest, "rest");
}
void readcmd(const char* line) {
    docmd(cmdread, line);
}
void appendcmd(const char* line) {
    docmd(cmdappend, line);
}

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// ASCII lines ended by LF, exactly n bytes of them.
std::string asciito(std::size_t n) {
    std::string out;
    for (int i = 0; out.size() < n; ++i) {
        std::string l = "line " + std::to_string(i) + " of plain text";
        out += l.substr(0, std::min(l.size(), n - out.size() - 1)) + "\n";
    }
    return out;
}

// UTF-8 lines ended by LF, n bytes of them or a few more.
std::string utf8to(std::size_t n) {
    std::string out;
    while (out.size() < n)
        out += "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC"
               "5\n";
    return out;
}

// The set a load of the file gives, in a UTF-8 locale or not. The text starts in the other set,
// so that only the read can have made it.
charset loaded(const std::string& file, bool utf8locale) {
    boot();
    setlocaleutf8(utf8locale);
    settextcharset(charset::cp437);
    writefile("f", file);
    press(key::tocommand); // for a report of a full buffer, when the file is larger than the area
    loadcmd("load f");
    if (headlesspending() > 0) headlessclear();
    charset got = textcharset();
    settextcharset(charset::utf8);
    boot();
    setlocaleutf8(utf8locale);
    settextcharset(charset::utf8);
    writefile("f", file);
    press(key::tocommand);
    loadcmd("load f");
    if (headlesspending() > 0) headlessclear();
    EXPECT_EQ(textcharset(), got) << "the same set, whatever the text was before";
    return got;
}

TEST_F(textset, the_first_bytes_of_a_file_tell_its_set) {
    struct detectcase {
        const char* what;
        std::string file;
        charset inutf8, inother; // in a UTF-8 locale, in another
    };
    const std::string cut = asciito(lookahead - 2) + "\xE2\x82"
                                                     "A\n"; // E2 82 41: bad, but
                                                            // A is past the look
    const detectcase cases[] = {
        {"ASCII only", "plain\nlines\n", charset::utf8, charset::cp437},
        {"an empty file", "", charset::utf8, charset::cp437},
        {"valid UTF-8", "caf\xC3\xA9 \xE2\x82\xAC 5\n\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\n",
         charset::utf8, charset::utf8},
        {"code page 437 box drawing", "\xC9\xCD\xCD\xBB\n\xBA ok \xBA\n\xC8\xCD\xCD\xBC\n",
         charset::cp437, charset::cp437},
        {"a Latin-1 letter", "caf\xE9\n", charset::cp437, charset::cp437},
        {"an overlong form", "\xC0\xAF\n", charset::cp437, charset::cp437},
        {"a surrogate", "\xED\xA0\x80\n", charset::cp437, charset::cp437},
        {"past U+10FFFF", "\xF4\x90\x80\x80\n", charset::cp437, charset::cp437},
        {"a bad byte after 59 KB of valid text", utf8to(59000) + "\xFF\n", charset::cp437,
         charset::cp437},
        {"a sequence cut by the end of the look-ahead", cut, charset::utf8, charset::utf8},
        {"a bad byte past the look-ahead, ASCII before it", asciito(lookahead) + "\xFF\n",
         charset::utf8, charset::cp437},
        {"a bad byte past the look-ahead, UTF-8 before it", utf8to(lookahead + 10) + "\xFF\n",
         charset::utf8, charset::utf8},
    };
    for (const detectcase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loaded(c.file, true), c.inutf8) << "in a UTF-8 locale";
        EXPECT_EQ(loaded(c.file, false), c.inother) << "in another locale";
    }
}

// The start-up's open and rest, open and rest typed, open and read into the empty text, and an
// append into it all decide; the look-ahead takes nothing from the lines.
TEST_F(textset, each_read_into_an_empty_text_decides_and_takes_nothing_away) {
    const std::string file = "caf\xC3\xA9\nsecond\n";
    const strings want = {"caf\xC3\xA9", "second"};
    struct way {
        const char* what;
        void (*run)();
    };
    const way ways[] = {
        {"start-up",
         [] {
             prompt();
             cmdopenword(bytes("f"));
             cmdrest(bytes("f"));
         }},
        {"load", [] { loadcmd("load f"); }},
        {"open and rest",
         [] {
             opencmd("open f");
             restcmd();
         }},
        {"open and read",
         [] {
             opencmd("open f");
             readcmd("read 5");
         }},
        {"append", [] { appendcmd("append f"); }},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.what);
        boot();
        setlocaleutf8(true);
        writefile("f", file);
        w.run();
        EXPECT_EQ(textcharset(), charset::utf8);
        EXPECT_EQ(lines(), want);
    }
}

// A text that is not empty keeps its set whatever is read into it: read, append, a rest that
// keeps the changed text, and the later portions of the file it was read from.
TEST_F(textset, reads_into_a_text_that_is_not_empty_keep_its_set) {
    setlocaleutf8(true);
    writefile("box", "\xC9\xCD\xBB\n");
    writefile("utf", "\xE2\x82\xAC\n");
    loadcmd("load utf");
    ASSERT_EQ(textcharset(), charset::utf8);
    appendcmd("append box");
    EXPECT_EQ(textcharset(), charset::utf8) << "append";
    press('y'); // Buffer not saved.  Proceed  ?
    opencmd("open box");
    ASSERT_EQ(textcharset(), charset::utf8) << "an open decides nothing";
    appendcmd("append utf"); // into the text that open emptied: it decides
    ASSERT_EQ(textcharset(), charset::utf8);
    readcmd("read 1");
    EXPECT_EQ(textcharset(), charset::utf8) << "read";
    EXPECT_EQ(lines(), (strings{"\xE2\x82\xAC", "\xC9\xCD\xBB"}));

    boot();
    setlocaleutf8(true);
    opencmd("open utf");
    setlines({"kept"});
    settextcharset(charset::cp437);
    touch();
    press('n'); // buffer not saved. clear? n
    restcmd();
    EXPECT_EQ(textcharset(), charset::cp437) << "rest after the kept text";
    EXPECT_EQ(lines(), (strings{"kept", "\xE2\x82\xAC"}));

    // The first portion of a big file is ASCII, a later one holds a byte that is not UTF-8.
    boot();
    setlocaleutf8(true);
    writefile("big", asciito(100000) + "\xFF\n");
    loadcmd("load big");
    ASSERT_EQ(textcharset(), charset::utf8);
    namecmd("name out");
    for (int portion = 0; rdhandle != -1 && portion < 5; ++portion) {
        writecmd("write 32000");
        restcmd();
        EXPECT_EQ(textcharset(), charset::utf8) << "portion " << portion + 2;
    }
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(lines().back(), "\xFF");
}

// A pipe tells its set by what its first read brings: here ASCII only, so the locale's, though
// the writer sends a byte that is not UTF-8 later.
TEST_F(textset, a_pipe_tells_by_its_first_read) {
    setlocaleutf8(true);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    int w = -1;
    std::thread writer([&] {
        w = open("pipe", O_WRONLY);
        ASSERT_GE(w, 0);
        ASSERT_EQ(write(w, "abc\n", 4), 4);
    });
    opencmd("open pipe");
    writer.join();
    typeahead(key::tocommand, 3); // stops the wait for more, once the first read is in
    restcmd();
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(lines(), strings{"abc"});
    EXPECT_EQ(textcharset(), charset::utf8);
    ASSERT_EQ(write(w, "\xFF\n", 2), 2);
    close(w);
    readcmd("read 5");
    EXPECT_EQ(lines(), (strings{"abc", "\xFF"}));
    EXPECT_EQ(textcharset(), charset::utf8) << "the text was not empty";
    EXPECT_EQ(rdhandle, -1);
}

// The options hold the set for every text the session reads, over what the files tell; the
// words still change the text in hand.
TEST_F(textset, the_options_hold_over_what_the_files_tell) {
    writefile("utf", "\xE2\x82\xAC\n");
    writefile("box", "\xC9\xCD\xBB\n");
    writefile("plain", "abc\n");
    const std::pair<charset, const char*> holds[] = {{charset::cp437, "utf"},
                                                     {charset::utf8, "box"}};
    for (const auto& [held, other] : holds) {
        boot();
        setlocaleutf8(true);
        holdcharset(held);
        EXPECT_EQ(textcharset(), held) << "the empty text at start-up";
        for (const char* name : {other, "plain", other}) {
            SCOPED_TRACE(name);
            bufsaved();
            std::string line = std::string("load ") + name;
            loadcmd(line.c_str());
            EXPECT_EQ(textcharset(), held);
            settextcharset(held == charset::utf8 ? charset::cp437 : charset::utf8); // a word
        }
    }
}

// Runs command mode until it waits at the next prompt.
void runtoprompt() {
    stopatwait();
    EXPECT_THROW(cmdmode(), waiting);
}

// The words change the set of the whole text and say which it is; the bytes stay, and a changed
// edit line is stored first.
TEST_F(textset, the_words_set_the_text_and_say_which_it_is) {
    struct wordcase {
        const char* word;
        bool utf8locale;
        charset set;
        const char* said;
    };
    const wordcase cases[] = {
        {"utf8", true, charset::utf8, "the text is UTF-8"},
        {"UTF8", true, charset::utf8, "the text is UTF-8"},
        {"cp437", true, charset::cp437, "the text is code page 437"},
        {"utf8", false, charset::utf8, "the text is UTF-8, shown as code page 437"},
        {"cp437", false, charset::cp437, "the text is code page 437"},
    };
    const strings before = {"caf\xC3\xA9", "\xC9\xCD\xBB"};
    for (const wordcase& c : cases) {
        SCOPED_TRACE(c.word);
        SCOPED_TRACE(c.utf8locale ? "UTF-8 locale" : "other locale");
        boot();
        setlocaleutf8(c.utf8locale);
        settextcharset(c.set == charset::utf8 ? charset::cp437 : charset::utf8);
        setlines(before);
        showat(1, 1);
        lnset(bytes("edited"), 6);
        lnsetdirty(1);
        command(c.word);
        runtoprompt();
        EXPECT_EQ(textcharset(), c.set);
        EXPECT_TRUE(said(c.said));
        EXPECT_EQ(lines(), (strings{"edited", before[1]})) << "the bytes as they were";
    }
}

// In a UTF-8 text a line holds 80 characters, up to 320 bytes; the cut on reading and its count
// go by characters. Bytes that form no character are one character each, as in code page 437.
TEST_F(textset, long_lines_are_cut_to_eighty_characters) {
    const std::string euro = "\xE2\x82\xAC", e = "\xC3\xA9", smile = "\xF0\x9F\x98\x80";
    struct cutcase {
        const char* what;
        std::string line;
        std::string kept;
    };
    const cutcase cases[] = {
        {"80 three-byte characters", times(euro, 80), times(euro, 80)},
        {"81 three-byte characters", times(euro, 81), times(euro, 80)},
        {"79 and two ASCII letters", times(euro, 79) + "ab", times(euro, 79) + "a"},
        {"80 four-byte characters: 320 bytes", times(smile, 80), times(smile, 80)},
        {"81 four-byte characters", times(smile, 81), times(smile, 80)},
        {"200 two-byte characters", times(e, 200), times(e, 80)},
        {"100 bytes that form no character", std::string(100, '\xFF'), std::string(80, '\xFF')},
        {"a character cut by the end of the line", times(euro, 79) + "\xE2\x82",
         times(euro, 79) + "\xE2"},
    };
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "a source that gives a few bytes a read" : "a plain file");
        for (const cutcase& c : cases) {
            SCOPED_TRACE(c.what);
            bool cut = c.kept != c.line;
            for (const char* cmd : {"load", "read", "append"}) {
                SCOPED_TRACE(cmd);
                boot();
                setlocaleutf8(true);
                holdcharset(charset::utf8); // a line of bad bytes would tell code page 437
                writefile("f", "first\n" + c.line + "\n" + c.line + "\nlast\n");
                if (slow) syssetio(&trickle);
                if (std::string(cmd) == "load") {
                    loadcmd("load f");
                } else if (std::string(cmd) == "read") {
                    opencmd("open f");
                    readcmd("read 10");
                } else {
                    appendcmd("append f");
                }
                syssetio(nullptr);
                EXPECT_EQ(lines(), (strings{"first", c.kept, c.kept, "last"}));
                EXPECT_EQ(said("line truncated: 2 lines cut to 80 characters"), cut);
            }
        }
    }

    // A UTF-8 text in a locale that is not UTF-8 is handled as code page 437: cut by bytes.
    boot();
    holdcharset(charset::utf8);
    writefile("f", times(euro, 80) + "\n");
    loadcmd("load f");
    EXPECT_EQ(lines(), strings{times(euro, 80).substr(0, 80)});
    EXPECT_TRUE(said("line truncated"));
}

// No line of a UTF-8 text is lost at the reserve: a line of more than 80 bytes that the reserve
// can no longer take stays in the file ("main buffer is full"), whether the read saw it whole in
// the file's buffer or had to read it to measure it (and gave it back), and the next portion
// begins with it.
TEST_F(textset, a_long_line_the_reserve_cannot_take_waits_in_the_file) {
    // A line of 40 bytes and 250 of 80 characters (238 bytes) leave the text below the ceiling
    // and 228 bytes to the end of the reserve: too few for the next line and its CR.
    strings file = {std::string(40, 'f')};
    for (int i = 0; i < 600; ++i)
        file.push_back(times("\xE2\x82\xAC", 79) + static_cast<char>('a' + i % 26));
    const long long taken = 41 + 250 * 239; // the file's bytes of the lines that fit
    const int buffree = static_cast<int>(1 + taken);
    ASSERT_LT(buffree, 1 + buftextsize);
    ASSERT_LT(bufareasize - buffree, 239);
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "a source that gives a few bytes a read" : "a plain file");
        auto start = [slow, &file] {
            boot();
            setlocaleutf8(true);
            writefile("big", unixtext(file));
            std::remove("out");
            if (slow) syssetio(&trickle);
        };
        start();
        EXPECT_EQ(firstreport([] { loadcmd("load big"); }), "error: main buffer is full");
        start();
        press(key::tocommand);
        loadcmd("load big");
        EXPECT_EQ(headlesspending(), 0);
        EXPECT_EQ(lastline, 251);
        EXPECT_LT(bufstate().buffree, bufstate().bufceil) << "no line was forced";
        EXPECT_EQ(systell(rdhandle), taken) << "the line not taken is the next to read";
        namecmd("name out");
        for (int portion = 0; rdhandle != -1 && portion < 10; ++portion) {
            writecmd("write 32000");
            press(key::tocommand);
            restcmd();
            headlessclear();
        }
        writecmd("write 32000");
        docmd(cmdclosewrite, "closewrite");
        syssetio(nullptr);
        EXPECT_TRUE(readfile("out") == unixtext(file)) << "every line, whole, in its order";
    }
}

} // namespace
} // namespace vela::test
