// Editing a UTF-8 text: the keys of edit and insert mode on lines of characters of several bytes
// and of two columns (movement, deletion, overtype, insert, kill and search), Up and Down by
// column, split and join, the limit of 80 characters on a line, and pasted text.
#include "support/harness.h"

#include "support/screenrule.h"
#include "support/utf8.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "shell/modes.h"
#include "status/status.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

namespace vela::test {
namespace {

struct utf8edit : utf8fixture {};

constexpr int therow = 5;

// One step of the keys: characters typed (in UTF-8), or a key code.
using step = std::variant<const char*, int>;

void keys(const std::vector<step>& steps) {
    for (const step& s : steps) {
        if (const char* const* t = std::get_if<const char*>(&s))
            typechars(*t);
        else
            press(std::get<int>(s));
    }
    press(key::tocommand);
}

// The line as the only line, on row 5, the cursor moved to column col as colright would leave it.
void at(const std::string& line, int col) {
    setlines({line});
    showat(1, therow);
    scrgoto(lnatcol(col), therow);
}

struct keycase {
    const char* name;
    std::string line;
    int col;
    bool insert; // insert mode, else edit mode
    std::vector<step> keys;
    std::string want;
    int cur, wantcol;
};

TEST_F(utf8edit, the_keys_on_characters_of_several_bytes_and_two_columns) {
    const keycase cases[] = {
        // Movement: by character, by screen column (never inside a character), to the ends.
        {"right over a wide character", "日本", 0, false, {key::charright}, "日本", 3, 2},
        {"right to the end", "日本", 0, false, {key::charright, key::charright}, "日本", 6, 4},
        {"left from the end", "日本", 4, false, {key::charleft}, "日本", 3, 2},
        {"left over an accent", "aéb", 2, false, {key::charleft}, "aéb", 1, 1},
        {"the end of the line", "aé日", 0, false, {key::lineend}, "aé日", 6, 4},
        {"the start of the line", "aé日", 4, false, {key::linestart}, "aé日", 0, 0},
        {"a column right passes a wide character's right half",
         "日x",
         0,
         false,
         {key::colright},
         "日x",
         3,
         2},
        {"a column left lands on a wide character's start",
         "日x",
         2,
         false,
         {key::colleft},
         "日x",
         0,
         0},
        {"a column right inside a tab goes on by one",
         "\t日",
         0,
         false,
         {key::colright},
         "\t日",
         1,
         1},
        {"a column right past the end", "é", 1, false, {key::colright}, "é", 2, 2},
        {"a column seek inside a wide character is on it", "a日b", 2, false, {}, "a日b", 1, 1},
        {"right over bytes that are no UTF-8, one at a time",
         "\xff\xfe"
         "a",
         0,
         false,
         {key::charright},
         "\xff\xfe"
         "a",
         1,
         1},
        // Deletion: whole characters.
        {"backspace deletes the character under the cursor",
         "a日b",
         1,
         false,
         {key::delunder},
         "ab",
         1,
         1},
        {"backspace at the end deletes the last character",
         "a日",
         3,
         false,
         {key::delunder},
         "a",
         1,
         1},
        {"end deletes the character before the cursor",
         "a日b",
         3,
         false,
         {key::delbefore},
         "ab",
         1,
         1},
        {"end after an accent", "é€", 2, false, {key::delbefore}, "é", 2, 1},
        {"F5 cuts at a character's start", "a日b", 1, false, {key::deltoend}, "a", 1, 1},
        // Overtype in edit mode: one whole character by the typed one.
        {"an accent by a letter", "aéb", 1, false, {"x"}, "axb", 2, 2},
        {"a letter by a wide character", "axb", 1, false, {"日"}, "a日b", 4, 3},
        {"a wide character by an accent", "a日b", 1, false, {"é"}, "aéb", 3, 2},
        {"the same character only moves on", "a日b", 1, false, {"日"}, "a日b", 4, 3},
        {"a euro sign by a snowman", "€5", 0, false, {"☃"}, "☃5", 3, 1},
        // Insert mode.
        {"typed characters go in as their UTF-8", "", 0, true, {"é€☃日本"}, "é€☃日本", 14, 7},
        {"between two wide characters", "日本", 2, true, {"é"}, "日é本", 5, 3},
        {"past the end: blanks first", "é", 3, true, {"☃"}, "é  ☃", 7, 4},
        {"inside a tab", "a\tb", 4, true, {"é"}, "a   é\tb", 6, 5},
        // Kill and search: the target is a whole character, compared by its bytes.
        {"kill up to a wide character", "ab日cd", 0, false, {key::kill, "日"}, "日cd", 0, 0},
        {"kill takes a wide character under the cursor",
         "日a日b",
         0,
         false,
         {key::kill, "日"},
         "日b",
         0,
         0},
        {"search for an accent", "xyzéw", 0, false, {key::search, "é"}, "xyzéw", 3, 3},
        {"search for a wide character", "a日b日", 0, false, {key::search, "日"}, "a日b日", 1, 1},
        {"a precomposed accent is not a combining one",
         "ée\xcc\x81x",
         0,
         false,
         {key::search, "é"},
         "ée\xcc\x81x",
         6,
         4},
        {"search in insert mode", "ab€", 0, true, {key::search, "€"}, "ab€", 2, 2},
    };
    for (const keycase& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        textutf8(true);
        at(c.line, c.col);
        keys(c.keys);
        if (c.insert)
            insertmode();
        else
            editmode();
        EXPECT_EQ(edit(), c.want);
        EXPECT_EQ(lncur, c.cur);
        EXPECT_EQ(scrcol(), c.wantcol);
        EXPECT_EQ(cursor(), std::make_pair(therow, c.wantcol)) << "the hardware cursor";
        expectrule(c.name);
    }
}

TEST_F(utf8edit, up_and_down_keep_the_column_on_the_character_at_or_before_it) {
    struct updown {
        int col;
        int wantcol, cur; // on the line below
    };
    const updown cases[] = {
        {0, 0, 0}, // on "a"
        {1, 1, 1}, // on 日
        {2, 1, 1}, // inside 日: on it
        {3, 3, 4}, // on "b"
        {6, 6, 5}, // past the end
    };
    // From line 1 with Down and from line 3 with Up onto line 2.
    for (int from : {1, 3}) {
        for (const updown& c : cases) {
            SCOPED_TRACE((from == 1 ? "down" : "up") + std::string(" from column ") +
                         std::to_string(c.col));
            boot();
            textutf8(true);
            setlines({"abcdefg", "a日b", "abcdefg"});
            showat(from, from);
            scrgoto(c.col, from);
            lnseekcol(c.col);
            press(from == 1 ? key::linedown : key::lineup);
            press(key::tocommand);
            editmode();
            EXPECT_EQ(curline, 2);
            EXPECT_EQ(scrcol(), c.wantcol);
            EXPECT_EQ(lncur, c.cur);
        }
    }
}

// A line just loaded is mapped only as far as it is read (a Down in column 0 maps nothing): from
// any column, the cursor's place and every column read afterwards, and after an edit beyond what
// was mapped, are those of the line mapped whole.
TEST_F(utf8edit, a_line_mapped_as_far_as_it_is_read_agrees_with_it_mapped_whole) {
    const std::string lines[] = {
        "plain ascii words and more words to pass the fourth of a line",
        "\tt\u00e9\u00e0b\t\u65e5\u672c x\xff\xc3 e\xcc\x81 \xf0\x9f\x98\x80\u0436\u0437 end",
        "\u0436\u0437\u0438\u0439\u043a \u03b1\u03b2\u03b3 \u65e5\u672c\u8a9e\u4e2d\u6587 "
        "\U0001F600\U0001F603 \u00e7a va tr\u00e8s bien",
        // three and four bytes to a column
        "\u20ac\u2500\u2502\u2500\U0001D400\U0001D401\U0001D402\u20ac\u20ac\u2502 and more",
    };
    auto whole = [] {
        std::vector<int> v;
        mapcols(0, lnlen);
        for (int i = 0; i <= lnlen; ++i) v.push_back(lncol(i));
        return v;
    };
    // Line 1 loaded after line 2 was mapped whole, so that no column of line 1 is left over.
    auto load = [] {
        bufseek(2);
        lnload();
        mapcols(0, lnlen);
        bufseek(1);
        lnload();
    };
    for (bool utf8 : {true, false})
        for (const std::string& line : lines) {
            textutf8(utf8);
            setlines({line, std::string(60, '\t')});
            lnload();
            std::vector<int> want = whole();
            for (int col = 0; col <= 85; ++col) {
                SCOPED_TRACE(line + (utf8 ? " in UTF-8" : " in code page 437") + ", column " +
                             std::to_string(col));
                load();
                int at = lnatcol(col);
                int cur = lncur;
                load();
                mapcols(0, lnlen);
                EXPECT_EQ(lnatcol(col), at);
                EXPECT_EQ(lncur, cur);
                // Read from the partly mapped line: the cursor's column, then every one.
                load();
                lnseekcol(col);
                EXPECT_EQ(lncolumn(), std::min(want[static_cast<std::size_t>(lncur)], 79));
                for (int i = lnlen; i >= 0; --i)
                    EXPECT_EQ(lncol(i), want[static_cast<std::size_t>(i)]) << "index " << i;
                // An edit inside or past what the seek mapped: the middle byte cut.
                load();
                lnseekcol(col);
                lncut(lnlen / 2, 1);
                std::vector<int> cut;
                for (int i = 0; i <= lnlen; ++i) cut.push_back(lncol(i));
                EXPECT_EQ(cut, whole()) << "after a cut in the middle";
            }
        }
    // A byte taken out between a lead and its continuation, which then make one character, and
    // one put in between them, which parts them.
    textutf8(true);
    for (int col : {0, 3, 5, 9}) {
        SCOPED_TRACE("column " + std::to_string(col));
        setlines({"ab\xc3X\xa9"
                  "cd\xe6\x97Y\xa5"
                  "z",
                  std::string(60, '\t')});
        load();
        lnseekcol(col);
        lncut(3, 1); // X
        lncut(8, 1); // Y
        std::vector<int> joined;
        for (int i = 0; i <= lnlen; ++i) joined.push_back(lncol(i));
        EXPECT_EQ(joined, whole()) << "joined";
        EXPECT_EQ(joined, (std::vector<int>{0, 1, 2, 2, 3, 4, 5, 5, 5, 7, 8}));
        lnseekcol(col);
        lnopen(3, 1);
        lnput(3, 'X');
        std::vector<int> parted;
        for (int i = 0; i <= lnlen; ++i) parted.push_back(lncol(i));
        EXPECT_EQ(parted, whole()) << "parted";
    }
}

TEST_F(utf8edit, split_and_join_keep_characters_whole) {
    struct structcase {
        const char* name;
        strings text;
        int line, col;
        int code;
        strings want;
        int curline, cur;
    };
    const structcase cases[] = {
        {"split after a wide character", {"日本語"}, 1, 2, key::split, {"日", "本語"}, 2, 0},
        {"split before an accent", {"aéb"}, 1, 1, key::split, {"a", "éb"}, 2, 0},
        {"join keeps the cursor on the same character",
         {"日本", "語x"},
         2,
         2,
         key::join,
         {"日本語x"},
         1,
         3},
        {"join of 50 and 29 characters of two bytes",
         {std::string(50 * 2, 'x'), ""},
         2,
         0,
         key::join,
         {},
         1,
         0},
    };
    for (const structcase& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        textutf8(true);
        strings text = c.text, want = c.want;
        if (want.empty()) { // the long join: é fifty times, then twenty-nine times
            std::string a, b;
            for (int i = 0; i < 50; ++i) a += "é";
            for (int i = 0; i < 29; ++i) b += "é";
            text = {a, b};
            want = {a + b};
        }
        setlines(text);
        showat(c.line, c.line);
        scrgoto(lnatcol(c.col), c.line);
        press(c.code);
        press(key::tocommand);
        editmode();
        lnstore();
        EXPECT_EQ(lines(), want);
        EXPECT_EQ(curline, c.curline);
        EXPECT_EQ(lncur, c.cur);
        expectrule(c.name);
    }
}

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(utf8edit, a_line_holds_80_characters_whatever_their_bytes) {
    // 80 three-byte characters load whole.
    setlines({times("€", 80), times("€", 81)});
    showat(1, therow);
    EXPECT_EQ(lnlen, 240) << "no line truncated (its report would wait for a key)";
    // An 81st is refused, typed at the end or anywhere.
    lnend();
    typechars("€");
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(edit(), times("€", 80));
    EXPECT_EQ(lndirty, 0);
    // A line of 81 is cut to 80 when it becomes the edit line.
    bufseek(2);
    press(key::newline); // the error report's key
    lnload();
    EXPECT_EQ(edit(), times("€", 80));
    // So is one of 81 four-byte characters, whose 81st lies past the edit line's 320 bytes.
    setlines({times("😀", 81)});
    EXPECT_EQ(firstreport([] { lnload(); }), "error: line truncated");
    press(key::newline);
    lnload();
    EXPECT_EQ(edit(), times("😀", 80));
    // Joined lines of 80 characters are refused, of 79 taken, whatever their bytes.
    boot();
    textutf8(true);
    setlines({times("é", 50), times("é", 30)});
    showat(2, 2);
    press({key::join, key::tocommand});
    editmode();
    lnstore();
    EXPECT_EQ(lines(), (strings{times("é", 50), times("é", 30)})) << "refused";
    // Typing goes on up to 79 columns and stops there, a wide character not at all past it.
    boot();
    textutf8(true);
    setlines({times("é", 77)});
    showat(1, therow);
    lnend();
    typechars("日x日");
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(edit(), times("é", 77) + "日") << "the x and the second 日 would pass column 79";
}

struct utf8paste : utf8fixture {};

void pushpaste(const std::string& text, int piece = 0) {
    headlesspaste(text.data(), static_cast<int>(text.size()), piece);
}

TEST_F(utf8paste, mixed_text_goes_in_whole_whatever_its_pieces) {
    const std::string text = "café ☃ 日本\rnaïve 😀 €5";
    for (int piece : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        boot();
        textutf8(true);
        setlines({"<>"});
        showat(1, therow);
        scrgoto(1, therow);
        lnseekcol(1);
        pushpaste(text, piece);
        press(key::tocommand);
        insertmode();
        lnstore();
        EXPECT_EQ(lines(), (strings{"<café ☃ 日本", "naïve 😀 €5>"}));
        EXPECT_EQ(scrcol(), 11);
        expectrule("after the paste");
    }
}

TEST_F(utf8paste, a_full_line_stops_the_paste_before_a_whole_character) {
    setlines({times("日", 39)});
    showat(1, therow);
    lnend();
    pushpaste("本é\rx");
    press(key::newline); // the report's key
    press(key::tocommand);
    insertmode();
    lnstore();
    EXPECT_EQ(lines(), (strings{times("日", 39)}));
}

} // namespace
} // namespace vela::test
