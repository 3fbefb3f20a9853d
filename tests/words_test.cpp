// The words of the command line: what each set of words asks for (the file, the line to start
// on, the options, or a refusal), and the line start-up then makes current, where the first
// prompt shows it and where F2 lands.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shell/shell.h"
#include "shell/words.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

startwords readof(const std::vector<const char*>& words) {
    std::vector<const char*> argv{"vela"};
    argv.insert(argv.end(), words.begin(), words.end());
    return readwords(static_cast<int>(argv.size()), argv.data());
}

std::string orempty(const char* s) {
    return s ? s : "(none)";
}

struct wordcase {
    std::vector<const char*> words;
    ask what;
    const char* file; // the file word, nullptr for none
    int line;         // the line asked for, 0 for none
    const char* bad;  // the word refused, nullptr when none is
};

TEST(words, what_the_words_ask_for) {
    const int last = lastlineword;
    const wordcase cases[] = {
        {{"f"}, ask::edit, "f", 0, nullptr},
        {{"+13", "f"}, ask::edit, "f", 13, nullptr},
        {{"+1", "f"}, ask::edit, "f", 1, nullptr},
        {{"+0", "f"}, ask::edit, "f", 1, nullptr},        // below 1 means line 1
        {{"+0013", "f"}, ask::edit, "f", 13, nullptr},    // leading zeros
        {{"+", "f"}, ask::edit, "f", last, nullptr},      // the last line
        {{"+99999", "f"}, ask::edit, "f", last, nullptr}, // past any text: the last line
        {{"+99999999999999999999", "f"}, ask::edit, "f", last, nullptr}, // no wrap-around
        {{"f", "+13"}, ask::edit, "f", 13, nullptr},                     // after the file too
        {{"+3", "+7", "f"}, ask::edit, "f", 7, nullptr},                 // the last one counts
        {{"+13"}, ask::edit, nullptr, 13, nullptr},    // without a file: the empty buffer
        {{"f", "g"}, ask::edit, "f", 0, nullptr},      // later words are ignored
        {{"--", "+13"}, ask::edit, "+13", 0, nullptr}, // after --, a file name
        {{"+13", "--", "+7"}, ask::edit, "+7", 13, nullptr},
        {{"--", "-h"}, ask::edit, "-h", 0, nullptr},
        {{"-"}, ask::edit, "-", 0, nullptr},
        {{"+x", "f"}, ask::refused, nullptr, 0, "+x"},
        {{"+-3", "f"}, ask::refused, nullptr, 0, "+-3"},
        {{"+13x", "f"}, ask::refused, nullptr, 0, "+13x"},
        {{"++3", "f"}, ask::refused, nullptr, 0, "++3"},
        {{"+ 3", "f"}, ask::refused, nullptr, 0, "+ 3"},
        {{"f", "+13", "+x"}, ask::refused, "f", 13, "+x"},
        {{"--bogus", "f"}, ask::refused, nullptr, 0, "--bogus"},
        {{"--printer", "f"}, ask::refused, nullptr, 0, "--printer"}, // its value needs the =
        {{"--recover", "+3", "f"}, ask::refused, "f", 3, "--recover"},
        {{"+3", "--recover"}, ask::refused, nullptr, 3, "--recover"},
        {{"-h", "+x"}, ask::help, nullptr, 0, nullptr}, // -h and -V end the reading
        {{"+x", "-h"}, ask::refused, nullptr, 0, "+x"},
        {{"f", "--help"}, ask::help, "f", 0, nullptr},
        {{"-V", "--bogus"}, ask::version, nullptr, 0, nullptr},
        {{"--version"}, ask::version, nullptr, 0, nullptr},
    };
    for (const wordcase& c : cases) {
        std::string name;
        for (const char* w : c.words) name += std::string(" ") + w;
        SCOPED_TRACE("vela" + name);
        startwords w = readof(c.words);
        EXPECT_EQ(w.what, c.what);
        EXPECT_EQ(orempty(w.file), orempty(c.file));
        EXPECT_EQ(w.line, c.line);
        EXPECT_EQ(orempty(w.bad), orempty(c.bad));
        EXPECT_EQ(w.why != nullptr, c.bad != nullptr);
    }
}

TEST(words, options_and_their_values) {
    startwords w = readof({"--printer=|lp -d office", "--recover", "notes"});
    EXPECT_EQ(w.what, ask::edit);
    EXPECT_EQ(orempty(w.printer), "|lp -d office");
    EXPECT_TRUE(w.recover);
    EXPECT_EQ(orempty(w.file), "notes");
    w = readof({"--printer=", "--", "--recover"});
    EXPECT_EQ(orempty(w.printer), "");
    EXPECT_FALSE(w.recover); // after --, a file name
    EXPECT_EQ(orempty(w.file), "--recover");
    w = readof({});
    EXPECT_EQ(w.what, ask::edit);
    EXPECT_EQ(w.file, nullptr);
    EXPECT_EQ(w.printer, nullptr);
    EXPECT_FALSE(w.recover);
    EXPECT_FALSE(w.holdset);
}

// --utf8 and --cp437 hold the text's character set; of the two the last one counts, and after
// -- they are file names.
TEST(words, the_character_set_options) {
    struct setcase {
        std::vector<const char*> words;
        bool held;
        charset set;
        const char* file;
    };
    const setcase cases[] = {
        {{"--utf8", "f"}, true, charset::utf8, "f"},
        {{"f", "--cp437"}, true, charset::cp437, "f"},
        {{"--utf8", "--cp437"}, true, charset::cp437, nullptr},
        {{"--cp437", "--utf8"}, true, charset::utf8, nullptr},
        {{"--", "--utf8"}, false, charset::cp437, "--utf8"},
        {{"f"}, false, charset::cp437, "f"},
    };
    for (const setcase& c : cases) {
        std::string name;
        for (const char* w : c.words) name += std::string(" ") + w;
        SCOPED_TRACE("vela" + name);
        startwords w = readof(c.words);
        EXPECT_EQ(w.what, ask::edit);
        EXPECT_EQ(w.holdset, c.held);
        if (c.held) {
            EXPECT_EQ(w.set, c.set);
        }
        EXPECT_EQ(orempty(w.file), orempty(c.file));
    }
    EXPECT_EQ(readof({"--utf-8"}).what, ask::refused) << "no other spelling";
}

struct startline : fixture {
    tempdir dir;

    // Start-up on the words, cut off at the first wait for a key the script does not hold.
    void start(const std::vector<const char*>& words) {
        startwords w = readof(words);
        ASSERT_EQ(w.what, ask::edit);
        const char* list[] = {"", w.file};
        stopatwait();
        EXPECT_THROW(edmain(w.file ? 2 : 1, list, 0, w.line), waiting);
    }
};

struct linecase {
    const char* word;
    int current; // the line made current
    int row;     // the text row it stands on, at the first prompt and after F2
};

TEST_F(startline, the_line_asked_for_is_current_where_the_prompt_shows_it) {
    // 40 lines: the middle row (12) holds the line when lines above it fill the rows above.
    const linecase cases[] = {
        {"+13", 13, 12}, {"+1", 1, 1},    {"+0", 1, 1},  {"+5", 5, 5},
        {"+12", 12, 12}, {"+40", 40, 12}, {"+", 40, 12}, {"+99999", 40, 12},
    };
    for (const linecase& c : cases) {
        SCOPED_TRACE(c.word);
        boot();
        writefile("f", dos(numbered(40)));
        start({c.word, "f"});
        EXPECT_EQ(curline, c.current);
        EXPECT_EQ(lastline, 40);
        // Line k on row k - current + row, up to the row above the prompt.
        int top = c.current - c.row + 1;
        for (int r = 1; r <= 23; ++r) {
            int k = top + r - 1;
            EXPECT_EQ(text(r), k <= 40 ? "line " + std::to_string(k) : "") << "row " << r;
        }
        EXPECT_EQ(text(24), ">");
        EXPECT_EQ(lineshown(row(0)), c.current);

        boot();
        press(key::toedit);
        start({c.word, "f"});
        EXPECT_EQ(cursor(), std::make_pair(c.row, 0));
        EXPECT_EQ(edit(), "line " + std::to_string(c.current));
        EXPECT_EQ(lineshown(row(0)), c.current);
        EXPECT_EQ(text(c.row), "line " + std::to_string(c.current));
        EXPECT_EQ(text(1), "line " + std::to_string(top));
    }
}

TEST_F(startline, the_load_messages_stay_below_the_lines) {
    std::vector<std::string> text40 = numbered(40);
    text40[2] = std::string(90, 'x'); // cut on reading: "line truncated" is said
    writefile("f", dos(text40));
    start({"f"});
    strings plain = screen();
    ASSERT_EQ(plain[22], "line truncated");
    boot();
    start({"+30", "f"});
    EXPECT_EQ(curline, 30);
    strings shown = screen();
    int first = 1; // the rows of the lines end where the messages begin
    while (first < 24 && plain[first] != "buffer cleared" && plain[first] != "line truncated")
        ++first;
    ASSERT_LT(first, 24);
    for (int r = 1; r < first; ++r) EXPECT_EQ(shown[r], "line " + std::to_string(18 + r)) << r;
    for (int r = first; r < 25; ++r) EXPECT_EQ(shown[r], plain[r]) << r;
}

TEST_F(startline, without_lines_the_word_is_harmless) {
    writefile("empty", "");
    const std::vector<std::vector<const char*>> cases = {
        {"+13"}, {"+13", "empty"}, {"+", "empty"}, {"+13", "missing"}};
    for (const auto& words : cases) {
        SCOPED_TRACE(words.size() > 1 ? words[1] : "no file");
        boot();
        press(key::toedit);
        start(words);
        EXPECT_EQ(curline, 1);
        EXPECT_EQ(lastline, 0);
        EXPECT_EQ(cursor(), std::make_pair(1, 0));
        EXPECT_EQ(lineshown(row(0)), 1);
    }
}

} // namespace
} // namespace vela::test
