// Find, search and change: the matcher and the line rebuilder as tables of cases, then the three
// commands typed at the command prompt: the mask prompts, the listings, the text after a change,
// the current line afterwards, the recorder, and the keys that pause or stop a long scan.
#include "support/harness.h"

#include "support/utf8.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "command/cmdloop.h"
#include "command/patterns.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/video.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

using namespace std::string_literals;

// Bytes of the text and a NUL, in an area of exactly that size.
std::vector<byte> nulended(const std::string& s) {
    // The iterator range takes the string's full size, so for "ab\0cd"s the bytes after the inner
    // NUL are copied too; a copy from c_str() up to the first NUL would lose them.
    std::vector<byte> v(s.begin(), s.end());
    // The end mark is the last element of the vector. A matcher that reads on past the NUL
    // therefore leaves the vector, where a memory checker can catch it.
    v.push_back(NUL);
    return v;
}

// Recording on, as after a grey minus.
void startrecording() {
    // The recorder is switched by a key that is read, so the key is queued and then taken with
    // getkey. Call this while no other key is queued, or getkey takes that one and the record key
    // stays behind for the code under test.
    press(key::record);
    getkey();
}

// ---- patmatch ----

struct matchcase {
    const char* what;
    std::string line, mask;
    // With sliding 1 the mask is tried at each later start as well, with 0 at offset 0 alone. The
    // offset is the expected result: where the match starts, counted in bytes from 0, or -1 for no
    // match.
    int sliding, offset;
};

// Only pointers go to patmatch, so both lengths come from the NULs that nulended puts at the end.
// The case's text is printed on failure, as all cases of a table run in one test.
void expectmatch(const matchcase& c) {
    std::vector<byte> line = nulended(c.line), mask = nulended(c.mask);
    EXPECT_EQ(patmatch(line.data(), mask.data(), c.sliding), c.offset) << c.what;
}

// Here each byte is one character, so "\xe9" matches one ?. A worked case: "zabcz" with "a?c"
// fails at offset 0 because z is not a, then matches at offset 1, where ? takes the b.
TEST(patmatch, cases) {
    const matchcase cases[] = {
        {"an empty mask never matches", "abc", "", 1, -1},
        {"an empty mask never matches anchored", "abc", "", 0, -1},
        {"an empty mask and an empty line", "", "", 1, -1},
        {"? matches the first byte", "abc", "?", 1, 0},
        {"? needs a byte", "", "?", 1, -1},
        {"ab in aab: the next try starts one byte after the failed start", "aab", "ab", 1, 1},
        {"aab in aaab", "aaab", "aab", 1, 1},
        {"anchored: at offset 0 only", "aab", "ab", 0, -1},
        {"anchored match", "abc", "ab", 0, 0},
        {"the whole line, anchored", "abc", "abc", 0, 0},
        {"the leftmost match counts", "xabab", "ab", 1, 1},
        {"the match may end the line", "xyab", "ab", 1, 2},
        {"a mask longer than the line", "ab", "abc", 1, -1},
        {"a mask longer than the line, anchored", "ab", "abc", 0, -1},
        {"a mask of ? longer than the line", "ab", "???", 1, -1},
        {"the mask runs past the line's end", "xab", "ab?", 1, -1},
        {"capitals differ", "ABC", "abc", 1, -1},
        {"small letters differ from capitals", "abc", "aBc", 1, -1},
        {"? matches a capital", "aBc", "a?c", 1, 0},
        {"? in the middle", "zabcz", "a?c", 1, 1},
        {"^ inside the mask is an ordinary byte", "a^b", "^b", 1, 1},
        {"^ matches only itself", "ab", "^b", 1, -1},
        {"? matches a tab and a high byte", "\t\xe9", "??", 0, 0},
        {"a high byte matches itself", "caf\xe9", "\xe9", 1, 3},
        {"the line ends at its NUL", "ab\0cd"s, "cd", 1, -1},
        {"? does not match the NUL", "ab\0cd"s, "b?", 1, -1},
    };
    for (const auto& c : cases) expectmatch(c);
}

// In a UTF-8 text ? matches one whole character, and a match starts only where one does.
TEST(patmatch, utf8_cases) {
    // The offsets stay byte offsets though the matching goes by characters. In "日本x" with "?x" the
    // first character takes three bytes, so the match, which begins at the second, is at offset 3
    // and not 1.
    const matchcase cases[] = {
        {"? matches a character of three bytes", "日本", "?本", 1, 0},
        {"? matches one character, not one byte", "日x", "??", 0, 0},
        {"? is one character: two are needed for two", "日本x", "?x", 1, 3},
        {"a character of several bytes matches itself", "café", "é", 1, 3},
        {"an accent and its capital differ", "CAFÉ", "é", 1, -1},
        {"a match starts only at a character", "\xe2\x82\xac", "\x82\xac", 1, -1},
        {"a precomposed accent is not a combining one", "cafe\xcc\x81", "é", 1, -1},
        {"? matches a combining mark alone", "e\xcc\x81!", "e?!", 0, 0},
        {"a byte that is no UTF-8 is one character for ?",
         "\xff\xfe"
         "a",
         "??a", 0, 0},
        {"a mask longer than the line in characters", "日本", "???", 1, -1},
        {"ASCII as before", "xabab", "ab", 1, 1},
    };
    // The character set is shared state and not an argument of patmatch, so it has to be switched
    // before the first case runs.
    textutf8(true);
    for (const auto& c : cases) expectmatch(c);
    // This test has no fixture and calls no boot, so it puts the character set back itself.
    // Without this line the UTF-8 setting would stay on for whatever runs next in the same
    // process.
    charsetboot();
}

// ---- chgline ----

struct changeline : fixture {};

// The input and the expected outcome of one chgline call. A case expects either a new line or a
// message: when error is set, result is not looked at and stays empty in the tables.
struct changecase {
    const char* what;
    std::string line, smask, cmask;
    // Where the match starts, in bytes. chgline is handed this place and the tables give it by
    // hand, so a new case must name an offset at which smask does match the line.
    int offset;
    std::string result; // the new line, when error is null
    const char* error;
};

// chgline on the case, the recorder running: the new line and no message, or the message on
// the command row and the recorder stopped.
void expectchange(const changecase& c) {
    // Recording is started first so that both outcomes show: a refused change must have stopped
    // the recorder, and a good one must have left it running.
    startrecording();
    // The output position is set to the bottom row, and the checks below then find a message on
    // row 23. Change this row and the row numbers in the checks have to change with it.
    scrgoto(0, 24);
    std::vector<byte> line = nulended(c.line), smask = nulended(c.smask), cmask = nulended(c.cmask);
    // There is one byte more than linebytes, for the NUL. The filling of 0xee is neither NUL nor
    // text, so the check of area[n] passes only if chgline wrote the end mark itself.
    std::vector<byte> area(linebytes + 1, 0xee);
    // The line's length is passed along with its pointer because a line may hold NUL bytes: in
    // "ab\0cd"s the match ends before the NUL, yet the bytes after it have to reach the new line.
    int n = chgline(line.data(), static_cast<int>(c.line.size()), area.data(), smask.data(),
                    cmask.data(), c.offset);
    if (c.error) {
        // A refused change gives -1, a number no length can be, so an empty new line (0) and a
        // failure stay apart.
        EXPECT_EQ(n, -1) << c.what;
        EXPECT_EQ(text(23), c.error) << c.what;
        EXPECT_EQ(recorderstate().recording, 0) << c.what << ": the recorder is stopped";
    } else {
        // This one is an ASSERT because n is used as a length and an index right below; with -1 or
        // a number too large those lines would reach outside the area.
        ASSERT_EQ(n, static_cast<int>(c.result.size())) << c.what;
        EXPECT_EQ(std::string(area.begin(), area.begin() + n), c.result) << c.what;
        EXPECT_EQ(area[n], NUL) << c.what;
        EXPECT_EQ(text(23), "") << c.what << ": no message";
        EXPECT_EQ(text(24), "") << c.what << ": no message";
        EXPECT_EQ(recorderstate().recording, 1) << c.what;
    }
}

TEST_F(changeline, cases) {
    const std::string y77(77, 'y'), y78(78, 'y');
    // How the first case comes about: in "zabcz" the mask "a?c" covers "abc" at offset 1 and its ?
    // took the b. The change mask "?x" gives "bx", and with the z before and the z after the line
    // is "zbxz". The limit is 80: 77 y's and "abc" make exactly 80 and pass, 78 and "abc" make 81
    // and are refused.
    const changecase cases[] = {
        {"zabcz with a?c and ?x", "zabcz", "a?c", "?x", 1, "zbxz", nullptr},
        {"each ? takes the next ? of the search mask", "abcde", "?b?d", "[?|?]", 0, "[a|c]e",
         nullptr},
        {"matched bytes that no ? takes are dropped", "abcde", "a??", "?", 0, "bde", nullptr},
        {"an empty change mask removes the match", "zabcz", "a?c", "", 1, "zz", nullptr},
        {"a change mask without ?", "xaby", "ab", "12345", 1, "x12345y", nullptr},
        {"a match at the start", "abc", "a", "xy", 0, "xybc", nullptr},
        {"a match at the end", "abc", "c", "", 2, "ab", nullptr},
        {"the whole line", "abc", "abc", "xyz", 0, "xyz", nullptr},
        {"bytes after a NUL survive", "ab\0cd"s, "b", "X", 1, "aX\0cd"s, nullptr},
        {"80 bytes fit", y77 + "ab", "ab", "abc", 77, y77 + "abc", nullptr},
        {"80 bytes fit with the rest of the line", "ab" + y77, "a", "xx", 0, "xxb" + y77, nullptr},
        {"too many ?'s", "zabcz", "a?c", "??", 1, "", "too many ?'s in change mask"},
        {"a ? with no ? in the search mask", "abc", "b", "x?", 1, "",
         "too many ?'s in change mask"},
        {"81 bytes from the change mask", y78 + "ab", "ab", "abc", 78, "", "new line too long"},
        {"81 bytes from the rest of the line", "ab" + y78, "a", "xx", 0, "", "new line too long"},
        {"81 bytes where a ? of the change mask stands", y78 + "ab", "a?", "xx?", 78, "",
         "new line too long"},
        {"80 bytes with a ? of the change mask last", y77 + "ab", "a?", "xx?", 77, y77 + "xxb",
         nullptr},
    };
    for (const auto& c : cases) {
        // A refused change leaves a message on the screen and the recorder stopped, so every case
        // needs a fresh start; otherwise the "no message" checks of the next one would see the old
        // text.
        boot();
        expectchange(c);
    }
}

// In a UTF-8 text ? takes one whole character, and the limit counts characters.
TEST_F(changeline, utf8_cases) {
    // Each é is one character but two bytes, so 78 of them put the match at byte offset 156 and 79
    // put it at 158. 78 plus "éé" is 80 characters and fits although it is 160 bytes, which shows
    // that the limit does not count bytes.
    std::string e78, e79;
    for (int i = 0; i < 78; ++i) e78 += "é";
    e79 = e78 + "é";
    const changecase cases[] = {
        {"? copies a character of three bytes", "z日本z", "日?", "?x", 1, "z本xz", nullptr},
        {"each ? its own character", "αβγδ", "?β?", "[?|?]", 0, "[α|γ]δ", nullptr},
        {"matched characters that no ? takes are dropped", "日本語x", "???", "?", 0, "日x",
         nullptr},
        {"the rest of the line after a match of wide characters", "a日本b", "日本", "-", 1, "a-b",
         nullptr},
        {"80 characters of two bytes fit", e78 + "ab", "ab", "éé", 156, e78 + "éé", nullptr},
        {"81 do not", e79 + "ab", "ab", "éé", 158, "", "new line too long"},
        {"81 from the rest of the line", "ab" + e79, "a", "xx", 0, "", "new line too long"},
        {"too many ?'s", "日本", "日", "??", 0, "", "too many ?'s in change mask"},
    };
    for (const auto& c : cases) {
        boot();
        // UTF-8 is switched on after boot and for each case again, so that the fresh start cannot
        // undo it.
        textutf8(true);
        expectchange(c);
    }
}

// ---- the commands ----

// Runs command mode on the scripted keys: the mode it returns, or 0 when it waits for a key the
// script does not hold (the screen is then as that wait found it).
mode runcmd() {
    // From here on a wait for a key that the script lacks throws, which is how a test gets out of
    // command mode when nothing ends it. Scripts must be queued before runcmd is called.
    stopatwait();
    try {
        return cmdmode();
    } catch (const waiting&) {
        // mode::stay stands for "still waiting", so a test that expects it says that command mode
        // did not return. The wait may have been at a mask prompt or an error report as well as at
        // the command prompt, hence the separate check with expectatprompt.
        return mode::stay;
    }
}

// Command mode waits at the next command prompt.
void expectatprompt(const char* what) {
    // The bottom row must hold the mark and nothing else: a mask prompt that still waits is also
    // on row 24, but with its question in front of the mark.
    EXPECT_EQ(text(24), ">") << what;
    EXPECT_EQ(message(), "command:") << what;
}

// The row of the last mask prompt on the screen, 0 when there is none.
int maskrow() {
    // The rows are gone through from the top and a later hit replaces an earlier one, so for a
    // change command, which has two prompts on the screen, the result is the row of the change
    // mask. The rfind from position 0 tests whether the row begins with the words.
    int found = 0;
    for (int r = 1; r <= 24; ++r) {
        std::string t = text(r);
        if (t.rfind("search mask ?", 0) == 0 || t.rfind("change mask ?", 0) == 0) found = r;
    }
    return found;
}

// The rows between the last mask prompt and the next command prompt that are not blank.
std::vector<std::string> listed() {
    std::vector<std::string> out;
    // The listing starts below the prompt and stops at row 23, as row 24 holds the next command
    // prompt. Messages printed in between are returned like listed lines, and the tables count on
    // that for "new line too long" and the like.
    int from = maskrow();
    if (from == 0) {
        // A function that returns a value cannot use ASSERT, so the failure is added by hand. The
        // empty result alone would look like a command that listed nothing.
        ADD_FAILURE() << "no mask prompt on the screen";
        return out;
    }
    for (int r = from + 1; r < 24; ++r)
        if (!text(r).empty()) out.push_back(text(r));
    return out;
}

using rows = std::vector<std::string>;

// The four fixtures add nothing to the common one; they group the tests by name, so that the tests
// of one command can be run alone.
struct maskprompt : fixture {};
struct findcmd : fixture {};
struct searchcmd : fixture {};
struct changecmd : fixture {};

// Each script leads up to a mask prompt and then types "xy" without Enter, so command mode is
// caught in the middle of the answer and the prompt can be looked at as it stands.
TEST_F(maskprompt, at_column_15_of_the_bottom_row) {
    const struct {
        std::vector<keystep> keys;
        const char* prompt;
    } cases[] = {
        {{"find\r"}, "search mask ?"},
        {{"search 1 2\r"}, "search mask ?"},
        {{"change 1 2\r"}, "search mask ?"},
        {{"change 1 2\r", "b\r"}, "change mask ?"},
    };
    for (const auto& c : cases) {
        boot();
        setlines({"ab", "cd"});
        showat(1, 1);
        script(c.keys);
        type("xy");
        EXPECT_EQ(runcmd(), mode::stay);
        // The question has 13 characters and two blanks follow, which puts the mark in column 15.
        // The typed "xy" takes columns 16 and 17, so the cursor is in column 18.
        EXPECT_EQ(text(24), c.prompt + "  >xy"s) << c.prompt;
        EXPECT_EQ(attr(24, 0), 0x0f) << c.prompt << ": the question in bright";
        EXPECT_EQ(attr(24, 15), 0x8f) << c.prompt << ": the mark bright and blinking";
        EXPECT_EQ(cursor(), std::make_pair(24, 18)) << c.prompt;
        EXPECT_EQ(scrcol(), 18) << c.prompt;
        EXPECT_EQ(text(0).substr(0, 6), "line: ") << c.prompt << ": the status line drawn again";
    }
}

// Find starts with the line after the current one. A hit ends command mode with mode::edit and the
// found line on row 1; a miss stays in command mode and makes the entry line current again. A scan
// stopped by a key counts as a miss and gives the same message.
TEST_F(findcmd, cases) {
    const struct {
        const char* what;
        std::vector<std::string> lines;
        int from;
        std::vector<keystep> keys; // after the command line "find"
        int found;                 // the line found, 0 when nothing is
        // This is a screen column and not a byte offset: in "\tb" the match is at byte 1, but the
        // tab fills columns 0 to 7 and the cursor goes to column 8.
        int col;                   // the cursor's column on row 1 when found
        const char* row1;          // row 1 then
    } cases[] = {
        {"from the last line nothing is searched", {"ab", "ab"}, 2, {"ab\r"}, 0, 0, ""},
        {"the current line is not searched", {"ab", "cd", "xab"}, 1, {"ab\r"}, 3, 1, "xab"},
        {"the next line", {"ab", "ab"}, 1, {"ab\r"}, 2, 0, "ab"},
        {"no match", {"ab", "cd", "ef"}, 2, {"zz\r"}, 0, 0, ""},
        {"an empty mask", {"ab", "ab"}, 1, {"\r"}, 0, 0, ""},
        {"the leftmost match of the line", {"", "xaab ab"}, 1, {"ab\r"}, 2, 2, "xaab ab"},
        {"anchored", {"", "xab", "ab"}, 1, {"^ab\r"}, 3, 0, "ab"},
        {"^ alone", {"", "ab", "^"}, 1, {"^\r"}, 0, 0, ""},
        {"the cursor on the match past a tab", {"", "\tb"}, 1, {"b\r"}, 2, 8, "        b"},
        {"a key stops the scan", {"a", "b", "c", "x"}, 1, {"x\r", ahead{'q', 1}}, 0, 0, ""},
        {"a blank pauses, a second goes on",
         {"a", "b", "c", "x"},
         1,
         {"x\r", ahead{' ', 1}, ' '},
         4,
         0,
         "x"},
        {"a blank, then another key stops",
         {"a", "b", "c", "x"},
         1,
         {"x\r", ahead{' ', 1}, 'q'},
         0,
         0,
         ""},
        {"a key at once stops before the first line",
         {"a", "x"},
         1,
         {"x\r", ahead{'q', 0}},
         0,
         0,
         ""},
        {"a mask ended by F2 is byte 5 alone",
         {"a", "c\x05",
          "\x05"
          "b"},
         1,
         {"?b", key::toedit},
         2,
         1,
         "cE"},
        {"a mask ended by F4 is byte 14 alone", {"a", "\x0e"}, 1, {key::toinsert}, 2, 0, "N"},
    };
    for (const auto& c : cases) {
        boot();
        setlines(c.lines);
        showat(c.from, c.from);
        // The command line is queued here once for all cases, so the keys of a case begin with the
        // answer to the mask prompt.
        type("find\r");
        script(c.keys);
        if (c.found) {
            EXPECT_EQ(runcmd(), mode::edit) << c.what;
            EXPECT_EQ(curline, c.found) << c.what;
            EXPECT_EQ(text(1), c.row1) << c.what << ": the line drawn on row 1";
            EXPECT_EQ(cursor(), std::make_pair(1, c.col)) << c.what;
        } else {
            EXPECT_EQ(runcmd(), mode::stay) << c.what;
            expectatprompt(c.what);
            EXPECT_EQ(text(22), "pattern not found") << c.what;
            EXPECT_EQ(text(23), "") << c.what;
            EXPECT_EQ(curline, c.from) << c.what << ": the entry line is current again";
        }
        // All keys must have been taken. A scan that ignored the second blank of a pause, for
        // example, would show the right line and still leave that key for the next prompt.
        EXPECT_EQ(headlesspending(), 0) << c.what;
    }
}

TEST_F(findcmd, a_failed_find_leaves_the_text_as_it_was_on_entry) {
    std::vector<std::string> text30;
    for (int i = 1; i <= 30; ++i) text30.push_back("line " + std::to_string(i));
    setlines(text30);
    showat(12, 9);
    // Rows 1 to 24 are kept for the comparison; row 0 is the status line and is left out.
    rows before;
    for (int r = 1; r <= 24; ++r) before.push_back(row(r));
    // The third key is for the command prompt that comes after the failed find: it leaves for edit
    // mode, and only then is the text drawn again.
    script({"find\r", "nowhere\r", key::toedit});
    EXPECT_EQ(runcmd(), mode::edit);
    EXPECT_EQ(curline, 12);
    rows after;
    for (int r = 1; r <= 24; ++r) after.push_back(row(r));
    EXPECT_EQ(after, before);
    EXPECT_EQ(cursor(), std::make_pair(9, 0));
}

TEST_F(searchcmd, the_listing) {
    setlines({"abc", "xbx", "zzz", "b"});
    showat(1, 1);
    script({"search 1 9\r", "b\r"});
    EXPECT_EQ(runcmd(), mode::stay);
    rows bottom;
    for (int r = 17; r <= 24; ++r) bottom.push_back(text(r));
    // The mark is gone from an answered prompt: column 15 is blank and the mask b stands in column
    // 16. One empty row comes before the listing and one after it.
    EXPECT_EQ(bottom, (rows{" search 1 9", "search mask ?   b", "", "1    abc", "2    xbx",
                            "4    b", "", ">"}));
    EXPECT_EQ(curline, 5) << "the end position, where the scan ran off the text";
}

TEST_F(searchcmd, ranges_and_marks) {
    const std::vector<std::string> text12 = {"b1", "a2", "b3", "b4",  "a5",  "b6",
                                             "a7", "a8", "b9", "b10", "a11", "b12"};
    const struct {
        const char* what;
        const char* command;
        // -1 means that no mark is set. The marks count only when the command does not give two
        // good numbers: "search 1" with marks 9 and 10 lists that block, but "search 4 2" with
        // marks 1 and 3 lists nothing, as an empty range is still a range.
        int top, end;      // the marks
        rows shown;        // the rows after the mask prompt
        int current;       // the current line afterwards
        // Normally the echo of the command. For "search x 4" it is the message instead, which
        // proves that the bad number is reported before the mask is asked for.
        const char* above; // the row above the mask prompt
    } cases[] = {
        {"a range", "search 2 4\r", -1, -1, {"3    b3", "4    b4"}, 4, " search 2 4"},
        {"one line", "search 3 3\r", -1, -1, {"3    b3"}, 3, " search 3 3"},
        {"line numbers in five columns",
         "search 9 12\r",
         -1,
         -1,
         {"9    b9", "10   b10", "12   b12"},
         12,
         " search 9 12"},
        {"f greater than t lists nothing", "search 4 2\r", -1, -1, {}, 1, " search 4 2"},
        {"f greater than t with a marked block", "search 4 2\r", 1, 3, {}, 1, " search 4 2"},
        {"past the end the scan stops at the end position",
         "search 10 40\r",
         -1,
         -1,
         {"10   b10", "12   b12"},
         13,
         " search 10 40"},
        {"the marked block", "search\r", 3, 6, {"3    b3", "4    b4", "6    b6"}, 6, " search"},
        {"one number: the marked block",
         "search 1\r",
         9,
         10,
         {"9    b9", "10   b10"},
         10,
         " search 1"},
        {"a bad number is reported, then the marked block",
         "search x 4\r",
         1,
         3,
         {"1    b1", "3    b3"},
         3,
         "bad argument"},
        {"line 0 means line 1, listed once", "search 0 1\r", -1, -1, {"1    b1"}, 1, " search 0 1"},
        {"0 to 0 is line 1", "search 0 0\r", -1, -1, {"1    b1"}, 1, " search 0 0"},
        {"a start that wraps below 1 is line 1",
         "search 40000 3\r",
         -1,
         -1,
         {"1    b1", "3    b3"},
         3,
         " search 40000 3"},
        {"f greater than t below line 1", "search 3 0\r", -1, -1, {}, 1, " search 3 0"},
    };
    for (const auto& c : cases) {
        boot();
        setlines(text12);
        showat(1, 1);
        setmarktop(c.top);
        setmarkend(c.end);
        script({c.command, "b\r"});
        EXPECT_EQ(runcmd(), mode::stay) << c.what;
        expectatprompt(c.what);
        EXPECT_EQ(listed(), c.shown) << c.what;
        EXPECT_EQ(curline, c.current) << c.what;
        // Row 0 is the status line, so a prompt on row 1 has no text row above it to compare. A
        // result of 0, no prompt at all, is skipped as well; listed has already reported that as a
        // failure.
        if (maskrow() > 1) {
            EXPECT_EQ(text(maskrow() - 1), c.above) << c.what;
        }
        EXPECT_EQ(headlesspending(), 0) << c.what;
    }
}

TEST_F(searchcmd, no_range_and_no_marks_asks_nothing) {
    setlines({"b", "b"});
    showat(1, 1);
    // No answer for a mask prompt is queued. If the command asked for a mask after all, it would
    // wait there and the check of the bottom row would fail.
    type("search\r");
    EXPECT_EQ(runcmd(), mode::stay);
    expectatprompt("");
    EXPECT_EQ(maskrow(), 0);
    EXPECT_EQ(text(22), " search");
    EXPECT_EQ(text(23), "");
    EXPECT_EQ(curline, 1);
}

TEST_F(searchcmd, masks) {
    const std::vector<std::string> text8 = {"ab", "", "xab", "a^b", "AB", "?b", "a\x05", "\x0e"};
    const struct {
        const char* what;
        std::vector<keystep> mask;
        rows shown;
    } cases[] = {
        {"^ alone matches nothing", {"^\r"}, {}},
        {"? matches every line that has a byte",
         {"?\r"},
         {"1    ab", "3    xab", "4    a^b", "5    AB", "6    ?b", "7    aE", "8    N"}},
        {"anchored", {"^ab\r"}, {"1    ab"}},
        {"sliding", {"ab\r"}, {"1    ab", "3    xab"}},
        {"a later ^ is an ordinary byte", {"a^\r"}, {"4    a^b"}},
        {"capitals differ", {"AB\r"}, {"5    AB"}},
        {"? is a wild card even when searched for",
         {"?b\r"},
         {"1    ab", "3    xab", "4    a^b", "6    ?b"}},
        {"a mask ended by F2 is byte 5 alone", {"ab", key::toedit}, {"7    aE"}},
        {"a mask ended by F4 is byte 14 alone", {key::toinsert}, {"8    N"}},
    };
    for (const auto& c : cases) {
        boot();
        setlines(text8);
        showat(1, 1);
        type("search 1 8\r");
        script(c.mask);
        EXPECT_EQ(runcmd(), mode::stay) << c.what;
        expectatprompt(c.what);
        EXPECT_EQ(listed(), c.shown) << c.what;
        EXPECT_EQ(headlesspending(), 0) << c.what;
    }
}

TEST_F(searchcmd, a_listed_line_starts_at_column_5_and_is_cut_before_column_79) {
    setlines({std::string(80, 'a'), "\tb", "12345678901234567890"});
    showat(1, 1);
    script({"search 1 3\r", "?\r"});
    EXPECT_EQ(runcmd(), mode::stay);
    // Columns 5 to 78 give room for 74 of the 80 characters. Tabs count from the start of the line
    // and not from the screen's edge: the b after the tab is 8 columns into the line and so in
    // screen column 13.
    EXPECT_EQ(listed(), (rows{"1    " + std::string(74, 'a'), "2            b",
                              "3    12345678901234567890"}));
    // The first listed line is two rows below the prompt, because an empty row comes between them.
    int r = maskrow() + 2;
    EXPECT_EQ(attr(r, 5), 0x07) << "listed lines are not bright";
}

TEST_F(searchcmd, keys_during_the_scan) {
    // All the lines match, so the number of rows listed is also the number of lines the scan got
    // through before the key.
    const std::vector<std::string> text15(15, "b");
    rows all, first5;
    // The number is filled up with blanks to five columns: four blanks after one digit, three
    // after two.
    for (int i = 1; i <= 15; ++i)
        all.push_back(std::to_string(i) + std::string(i < 10 ? 4 : 3, ' ') + "b");
    first5.assign(all.begin(), all.begin() + 5);
    const struct {
        const char* what;
        std::vector<keystep> keys;
        rows shown;
        int current;
    } cases[] = {
        {"a key stops the listing", {ahead{'q', 5}}, first5, 5},
        {"a blank pauses, a second goes on", {ahead{' ', 5}, ' '}, all, 15},
        {"a blank, then another key stops", {ahead{' ', 5}, 'q'}, first5, 5},
        {"a key at once lists nothing", {ahead{'q', 0}}, {}, 1},
    };
    for (const auto& c : cases) {
        boot();
        setlines(text15);
        showat(1, 1);
        script({"search 1 15\r", "b\r"});
        // These keys go in after the mask has been answered; queued earlier, they would be read as
        // part of the command or the mask.
        script(c.keys);
        EXPECT_EQ(runcmd(), mode::stay) << c.what;
        EXPECT_EQ(listed(), c.shown) << c.what;
        EXPECT_EQ(curline, c.current) << c.what << ": the last line looked at";
        EXPECT_EQ(headlesspending(), 0) << c.what;
    }
}

TEST_F(changecmd, an_anchored_mask_across_a_range) {
    setlines({"abc x", "xabc", "abcabc", "ab", "abc"});
    showat(1, 1);
    script({"change 1 4\r", "^abc\r", "Z\r"});
    EXPECT_EQ(runcmd(), mode::stay);
    rows bottom;
    for (int r = 17; r <= 24; ++r) bottom.push_back(text(r));
    EXPECT_EQ(bottom, (rows{" change 1 4", "search mask ?   ^abc", "change mask ?   Z", "",
                            "1    Z x", "3    Zabc", "", ">"}));
    EXPECT_EQ(lines(), (rows{"Z x", "xabc", "Zabc", "ab", "abc"}));
    EXPECT_EQ(curline, 4);
}

TEST_F(changecmd, cases) {
    // The lengths are chosen around the limit of 80. "a" and 79 y's are already 80 bytes, so
    // turning a into "aa" would need 81 and is refused; "a" and 78 y's grow to exactly 80 and are
    // stored, though the listing has room for only 74 of them.
    const std::string y78(78, 'y'), y79(79, 'y');
    const struct {
        const char* what;
        rows before;
        const char* command;
        std::vector<keystep> masks;
        rows after;
        rows shown; // the rows after the change mask prompt
        int current;
        // The default -1 means no mark, so only the case for the marked block has to give these
        // two.
        int top = -1, end = -1; // the marks
    } cases[] = {
        {"zabcz with a?c and ?x",
         {"zabcz", "abc", "ac"},
         "change 1 3\r",
         {"a?c\r", "?x\r"},
         {"zbxz", "bx", "ac"},
         {"1    zbxz", "2    bx"},
         3},
        {"an empty change mask removes the first match of each line",
         {"abab", "xab", "ba"},
         "change 1 3\r",
         {"ab\r", "\r"},
         {"ab", "x", "ba"},
         {"1    ab", "2    x"},
         3},
        {"the changed text is not searched again",
         {"a-a"},
         "change 1 1\r",
         {"a\r", "aa\r"},
         {"aa-a"},
         {"1    aa-a"},
         1},
        {"lines outside the range stay",
         {"b", "b", "b", "b"},
         "change 2 3\r",
         {"b\r", "c\r"},
         {"b", "c", "c", "b"},
         {"2    c", "3    c"},
         3},
        {"f greater than t changes nothing",
         {"b", "b", "b"},
         "change 3 2\r",
         {"b\r", "c\r"},
         {"b", "b", "b"},
         {},
         1},
        {"a start below line 1 changes line 1 once",
         {"b", "b"},
         "change 0 1\r",
         {"b\r", "bb\r"},
         {"bb", "b"},
         {"1    bb"},
         1},
        {"running off the end",
         {"b", "b"},
         "change 1 9\r",
         {"b\r", "c\r"},
         {"c", "c"},
         {"1    c", "2    c"},
         3},
        {"the marked block",
         {"b", "b", "b", "b"},
         "change\r",
         {"b\r", "c\r"},
         {"b", "c", "c", "b"},
         {"2    c", "3    c"},
         3,
         2,
         3},
        {"too many ?'s",
         {"abc", "abc"},
         "change 1 2\r",
         {"a?c\r", "??\r"},
         {"abc", "abc"},
         {"too many ?'s in change mask"},
         1},
        {"too many ?'s after lines that do not match",
         {"x", "abc", "abc"},
         "change 1 3\r",
         {"a?c\r", "??\r"},
         {"x", "abc", "abc"},
         {"too many ?'s in change mask"},
         2},
        {"a line too long ends the change; the lines before stay changed",
         {"ab", "a" + y79, "ab"},
         "change 1 3\r",
         {"a\r", "aa\r"},
         {"aab", "a" + y79, "ab"},
         {"1    aab", "new line too long"},
         2},
        {"an 80-byte line is made",
         {"a" + y78},
         "change 1 1\r",
         {"a\r", "aa\r"},
         {"aa" + y78},
         {"1    aa" + std::string(72, 'y')},
         1},
        {"a change mask ended by F4 is byte 14 alone",
         {"abc"},
         "change 1 1\r",
         {"b\r", "xy", key::toinsert},
         {"a\x0e"
          "c"},
         {"1    aNc"},
         1},
        {"a search mask ended by F2 is byte 5 alone",
         {"a\x05", "b"},
         "change 1 2\r",
         {"b", key::toedit, "x\r"},
         {"ax", "b"},
         {"1    ax"},
         2},
        {"bytes after a NUL byte survive",
         {"ab\0cd"s},
         "change 1 1\r",
         {"b\r", "X\r"},
         {"aX\0cd"s},
         {"1    aX"},
         1},
        {"matching stops at a NUL byte",
         {"ab\0cd"s},
         "change 1 1\r",
         {"d\r", "X\r"},
         {"ab\0cd"s},
         {},
         1},
    };
    for (const auto& c : cases) {
        boot();
        setlines(c.before);
        showat(1, 1);
        setmarktop(c.top);
        setmarkend(c.end);
        type(c.command);
        script(c.masks);
        EXPECT_EQ(runcmd(), mode::stay) << c.what;
        expectatprompt(c.what);
        // listed counts from the last mask prompt. If the change mask had not been asked for, it
        // would count from the search mask, and an empty listing would seem right for the wrong
        // reason.
        EXPECT_EQ(text(maskrow()).rfind("change mask ?", 0), 0u) << c.what;
        EXPECT_EQ(listed(), c.shown) << c.what;
        // The whole text is compared and not only the range, so a change that goes on after an
        // error or touches a line outside the range is found here.
        EXPECT_EQ(lines(), c.after) << c.what;
        EXPECT_EQ(curline, c.current) << c.what;
        EXPECT_EQ(headlesspending(), 0) << c.what;
    }
}

TEST_F(changecmd, an_empty_search_mask_asks_no_change_mask) {
    setlines({"b", "b"});
    showat(1, 1);
    script({"change 1 2\r", "\r"});
    EXPECT_EQ(runcmd(), mode::stay);
    expectatprompt("");
    // The last mask prompt on the screen is still the one for the search mask, with an empty
    // answer: the second question never came.
    EXPECT_EQ(text(maskrow()), "search mask ?");
    EXPECT_EQ(listed(), rows{});
    EXPECT_EQ(lines(), (rows{"b", "b"}));
    EXPECT_EQ(curline, 1);
}

TEST_F(changecmd, no_range_and_no_marks_asks_nothing) {
    setlines({"b", "b"});
    showat(1, 1);
    type("change\r");
    EXPECT_EQ(runcmd(), mode::stay);
    expectatprompt("");
    EXPECT_EQ(maskrow(), 0);
    EXPECT_EQ(lines(), (rows{"b", "b"}));
}

// Lines 1 to 3 are "ab" and the text area has room for one more byte.
void fillbuffer() {
    rows full = {"ab", "ab", "ab"};
    // The two counts fill the area to within one byte and depend on how much room each stored line
    // takes. If that changes, 738 and 29 have to be worked out again; the assertion at the end
    // makes such a change show at once. The text has 3 + 738 + 1 = 742 lines.
    full.insert(full.end(), 738, std::string(80, 'z'));
    full.push_back(std::string(29, 'z'));
    setlines(full);
    bufview v = bufstate();
    ASSERT_EQ(v.bufceil - v.buffree, 2);
}

TEST_F(changecmd, a_full_buffer_keeps_the_line_and_the_change_goes_on) {
    // An ASSERT inside fillbuffer leaves only fillbuffer. This wrapper ends the test as well, so
    // that it does not go on with a buffer that still has room.
    ASSERT_NO_FATAL_FAILURE(fillbuffer());
    showat(1, 1);
    // One key for each report of the full buffer.
    script({"change 1 3\r", "b\r", "bb\r", 'k', 'k'});
    EXPECT_EQ(runcmd(), mode::stay);
    expectatprompt("");
    EXPECT_EQ(listed(), (rows{"1    abb", "2    abb", "3    abb"}))
        << "each new line is listed, even when it cannot be stored";
    rows now = lines();
    EXPECT_EQ(rows(now.begin(), now.begin() + 3), (rows{"abb", "ab", "ab"}));
    EXPECT_EQ(now.size(), 742u);
    EXPECT_EQ(curline, 3);
}

TEST_F(changecmd, a_full_buffer_is_reported_as_an_error) {
    ASSERT_NO_FATAL_FAILURE(fillbuffer());
    showat(1, 1);
    script({"change 1 3\r", "b\r", "bb\r"});
    EXPECT_EQ(runcmd(), mode::stay);
    EXPECT_NE(text(0).find("error: main buffer is full"), std::string::npos) << text(0);
    EXPECT_EQ(curline, 2);
}

TEST_F(changecmd, keys_during_the_scan) {
    const struct {
        const char* what;
        std::vector<keystep> keys;
        int changed; // lines 1 to changed are changed
    } cases[] = {
        {"a key stops the change", {ahead{'q', 3}}, 3},
        {"a blank pauses, a second goes on", {ahead{' ', 3}, ' '}, 6},
        {"a blank, then another key stops", {ahead{' ', 3}, 'q'}, 3},
        {"a key at once changes nothing", {ahead{'q', 0}}, 0},
    };
    for (const auto& c : cases) {
        boot();
        setlines(rows(6, "b"));
        showat(1, 1);
        script({"change 1 6\r", "b\r", "c\r"});
        script(c.keys);
        EXPECT_EQ(runcmd(), mode::stay) << c.what;
        expectatprompt(c.what);
        // The expected text and listing are built from the one count: with 3 changed, the first
        // three of six lines become "c" and are listed, and the other three stay "b".
        rows want(6, "b"), shown;
        for (int i = 0; i < c.changed; ++i) {
            want[i] = "c";
            shown.push_back(std::to_string(i + 1) + "    c");
        }
        EXPECT_EQ(lines(), want) << c.what;
        EXPECT_EQ(listed(), shown) << c.what;
        // If the key is there before the first line, nothing is changed, but the current line is
        // then 1 and not 0.
        EXPECT_EQ(curline, c.changed ? c.changed : 1) << c.what;
        EXPECT_EQ(headlesspending(), 0) << c.what;
    }
}

TEST_F(changecmd, leaving_shows_the_current_line_on_row_1) {
    rows numbered;
    for (int i = 1; i <= 30; ++i) numbered.push_back("b " + std::to_string(i));
    const struct {
        const char* what;
        std::vector<keystep> keys;
        // The mode is held as a number: 3 is what F2 must give (edit) and 2 what F4 must give
        // (insert). The member has the same name as the type, which is why the type is used only
        // outside the struct, in the cast below.
        int current, mode;
    } cases[] = {
        {"after a search, F2", {"search 5 9\r", "b\r", key::toedit}, 9, 3},
        {"after a change, F4", {"change 3 7\r", "b\r", "c\r", key::toinsert}, 7, 2},
    };
    for (const auto& c : cases) {
        boot();
        setlines(numbered);
        showat(20, 10);
        script(c.keys);
        EXPECT_EQ(runcmd(), static_cast<mode>(c.mode)) << c.what;
        EXPECT_EQ(curline, c.current) << c.what;
        EXPECT_EQ(text(1), lines()[c.current - 1]) << c.what;
        EXPECT_EQ(cursor(), std::make_pair(1, 0)) << c.what;
    }
}

// The recorder after each command, with a recording started before command mode.
TEST_F(changecmd, running_off_the_end_stops_recording) {
    const struct {
        const char* what;
        std::vector<keystep> keys;
        // The text has two lines. "change 1 2" and "change 2 2" end on the last line and keep the
        // recording; "change 1 3" goes past it and stops the recording, as does a find without a
        // match.
        int recording;
    } cases[] = {
        {"find that finds", {"find\r", "b\r"}, 1},
        {"find that runs off the end", {"find\r", "z\r", key::toedit}, 0},
        {"change inside the text", {"change 1 2\r", "b\r", "c\r", key::toedit}, 1},
        {"change that runs off the end", {"change 1 3\r", "b\r", "c\r", key::toedit}, 0},
        {"change that changes the last line only", {"change 2 2\r", "b\r", "c\r", key::toedit}, 1},
    };
    for (const auto& c : cases) {
        boot();
        setlines({"a", "b"});
        showat(1, 1);
        // This has to come before the script is queued, because startrecording reads one key and
        // must get its own.
        startrecording();
        script(c.keys);
        EXPECT_EQ(runcmd(), mode::edit) << c.what;
        EXPECT_EQ(recorderstate().recording, c.recording) << c.what;
    }
}

// Records the keys as typed keys are recorded, and leaves the recorder idle.
void record(const char* keys) {
    // The keys are only read here and never carried out, so the text stays as it was while they
    // are recorded. The loop must empty the queue before the record key is pressed a second time
    // to end the recording.
    startrecording();
    type(keys);
    while (headlesspending() > 0) getkey();
    press(key::record);
    getkey();
}

TEST_F(changecmd, running_off_the_end_stops_a_replay) {
    const struct {
        const char* what;
        const char* recorded;
        // Two passes are asked for, and the text tells how many ran. "change 1 3" stays within the
        // three lines and turns b into bb and then bbb; "change 1 4" runs off the end in the first
        // pass, so the second never comes and bb is left.
        rows after;
        int notfound; // rows that say "pattern not found"
    } cases[] = {
        {"change inside the text runs on each pass",
         "change 1 3\rb\rbb\r",
         {"bbb", "bbb", "bbb"},
         0},
        {"change that runs off the end ends the replay",
         "change 1 4\rb\rbb\r",
         {"bb", "bb", "bb"},
         0},
        {"find that runs off the end ends the replay", "find\rz\r", {"b", "b", "b"}, 1},
    };
    for (const auto& c : cases) {
        boot();
        setlines({"b", "b", "b"});
        showat(1, 1);
        record(c.recorded);
        // The count is set before the replay key is read, since the replay takes its number of
        // passes from it. Nothing else is queued: the keys that command mode carries out come from
        // the recorder.
        setcount(2);
        press(key::replay);
        getkey();
        EXPECT_EQ(runcmd(), mode::stay) << c.what;
        EXPECT_EQ(text(24), ">") << c.what; // the message is blanked when a replay ends
        EXPECT_EQ(recorderstate().replaying, 0) << c.what;
        EXPECT_EQ(lines(), c.after) << c.what;
        int n = 0;
        // Each row that is exactly the message adds 1. A find replayed twice would leave two such
        // rows, so a count of 1 shows that the replay ended with the first miss.
        for (int r = 1; r <= 24; ++r) n += text(r) == "pattern not found";
        EXPECT_EQ(n, c.notfound) << c.what;
    }
}

} // namespace
} // namespace vela::test
