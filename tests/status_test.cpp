// Row 0: the column layout of the five fields, their bold look, cutting and tabs inside the
// fields, the column-only redraw, numbers, the row-0 prompt and the blinking error report that
// waits for one key and puts the row back.
#include "support/harness.h"

#include "support/waits.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "platform/pcgrid.h"
#include "status/status.h"

#include <algorithm>
#include <string>

namespace vela::test {
namespace {

struct status : fixture {};

// A row of 80 blanks with the texts placed at their columns.
std::string layout(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string s(gridcols, ' ');
    for (const auto& [col, t] : fields) s.replace(col, t.size(), t);
    return s;
}

// The attribute of every cell of row 0, as one letter each: p plain, b bold, B bold and
// blinking, k blinking, r reverse and bold.
std::string looks() {
    std::string s;
    for (int c = 0; c < gridcols; ++c) {
        switch (attr(0, c)) {
        case 0x07: s += 'p'; break;
        case 0x0f: s += 'b'; break;
        case 0x8f: s += 'B'; break;
        case 0x87: s += 'k'; break;
        case 0x78: s += 'r'; break;
        default: s += '?'; break;
        }
    }
    return s;
}

// A look string: `base` everywhere, `mark` over the given column ranges (first, last).
std::string spans(char base, char mark, std::initializer_list<std::pair<int, int>> ranges) {
    std::string s(gridcols, base);
    for (const auto& [a, b] : ranges) s.replace(a, b - a + 1, std::string(b - a + 1, mark));
    return s;
}

void spoilrow0() {
    pcsetcursor(0, 0);
    pcwritechar('#', 0x1e, gridcols);
}

TEST_F(status, first_status_line_has_no_names_and_no_message) {
    scrgoto(0, 1);
    showstatus();
    EXPECT_EQ(row(0),
              layout({{0, "line: 1"}, {12, "column: 0"}, {25, "no rdfile"}, {40, "no wrtfile"}}));
}

TEST_F(status, fields_stand_at_their_columns_in_bold) {
    showrdname(bytes("in.txt"));
    showwrtname(bytes("out.txt"));
    showmsg("hello");
    spoilrow0();
    scrgoto(40, 12);
    showstatus();
    EXPECT_EQ(
        row(0),
        layout(
            {{0, "line: 1"}, {12, "column: 40"}, {25, "in.txt"}, {40, "out.txt"}, {60, "hello"}}));
    // the padding of the numbers is bold, the gaps between the fields are plain
    EXPECT_EQ(looks(), spans('p', 'b', {{0, 10}, {12, 22}, {25, 30}, {40, 46}, {60, 64}}));
    EXPECT_EQ(scrcol(), 40);
    EXPECT_EQ(scrrow(), 12);
    EXPECT_EQ(cursor(), std::make_pair(12, 40));
    EXPECT_EQ(curattr(), 0x07);
}

TEST_F(status, each_full_redraw_keeps_its_new_text) {
    scrgoto(3, 4);
    showmsg("m1");
    EXPECT_EQ(str(msgtext()), "m1");
    showrdname(bytes("r.txt"));
    EXPECT_EQ(str(rdshown()), "r.txt");
    showwrtname(bytes("w.txt"));
    EXPECT_EQ(str(wrtshown()), "w.txt");
    EXPECT_EQ(
        row(0),
        layout({{0, "line: 1"}, {12, "column: 3"}, {25, "r.txt"}, {40, "w.txt"}, {60, "m1"}}));
    spoilrow0();
    showstatus(); // the remembered texts again
    EXPECT_EQ(
        row(0),
        layout({{0, "line: 1"}, {12, "column: 3"}, {25, "r.txt"}, {40, "w.txt"}, {60, "m1"}}));
    showrdname(bytes("")); // the file closed
    showwrtname(bytes(""));
    EXPECT_EQ(str(rdshown()), "");
    EXPECT_EQ(row(0), layout({{0, "line: 1"},
                              {12, "column: 3"},
                              {25, "no rdfile"},
                              {40, "no wrtfile"},
                              {60, "m1"}}));
    EXPECT_EQ(cursor(), std::make_pair(4, 3));
}

TEST_F(status, fourteen_character_names_fill) {
    showrdname(bytes("abcdefghij.txt"));
    showwrtname(bytes("ABCDEFGHIJ.TXT"));
    EXPECT_EQ(row(0).substr(25, 30), "abcdefghij.txt "
                                     "ABCDEFGHIJ.TXT ");
    EXPECT_EQ(attr(0, 39), 0x07);
    EXPECT_EQ(attr(0, 54), 0x07);
}

TEST_F(status, line_number_is_read_from_the_buffer) {
    setlines(std::vector<std::string>(12344, ""));
    bufseek(32000);
    ASSERT_EQ(curline, 12345);
    showstatus();
    EXPECT_EQ(text(0).substr(0, 20), "line: 12345 column: ");
    bufseek(42);
    showstatus();
    EXPECT_EQ(text(0).substr(0, 20), "line: 42    column: ");
}

TEST_F(status, message_is_cut_after_19_columns) {
    const struct {
        const char* msg;
        std::string shown;
    } cases[] = {
        {"Not picked: no room", "Not picked: no room"},
        {"Not picked: no room!", "Not picked: no room"},
        {"ab\tc", "ab      c"},                      // the tab counts from the message's start
        {"a\x01z", "aAz"},                           // a control character as in the edit line
        {"0123456789abcdef\tz", "0123456789abcdef"}, // the tab would pass column 78
    };
    for (const auto& c : cases) {
        showmsg(c.msg);
        EXPECT_EQ(row(0).substr(60), c.shown + std::string(20 - c.shown.size(), ' ')) << c.msg;
        EXPECT_EQ(attr(0, 79), 0x07) << c.msg;
        EXPECT_EQ(str(msgtext()), c.msg) << "kept whole";
    }
    showmsg("a\x01z");
    EXPECT_EQ(attr(0, 61), 0x78);
}

TEST_F(status, control_characters_in_a_name_show_as_question_marks) {
    // A tab or an escape in a name would widen the field or reach the terminal: each shows as
    // one "?", and the field keeps its width.
    showrdname(bytes("a\tb\x1b[2Jc"));
    EXPECT_EQ(row(0).substr(25, 15), "a?b?[2Jc       ");
    showwrtname(bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"));
    EXPECT_EQ(row(0).substr(40, 15), "<????????????? ");
    for (int c = 25; c < 60; ++c) EXPECT_GE(pccell(0, c).ch, 32) << "column " << c;
}

TEST_F(status, edit_message) {
    showedit();
    EXPECT_EQ(row(0).substr(60, 10), "edit:     ");
    EXPECT_EQ(str(msgtext()), "edit:\t ");
    EXPECT_EQ(looks().substr(60, 10), "bbbbbbbbbp");

    tabshow();
    showedit();
    EXPECT_EQ(looks().substr(60, 10), "bbbbbrrrbp"); // the tab's three blanks in reverse
}

// A message of the command's own stays at the next prompt, which otherwise shows its own.
TEST_F(status, the_prompt_keeps_a_message_the_last_command_left) {
    const struct {
        const char* name;
        const char* said; // what the command shows, nullptr: nothing
        bool bootafter;
        const char* shown;
    } cases[] = {
        {"a message", "file written", false, "file written"},
        {"none", nullptr, false, "command:"},
        {"a blank one", "       ", false, "command:"},
        {"a message, then a boot", "file written", true, "command:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        showmsg("before");
        msgwatch();
        if (c.said) showmsg(c.said);
        msgwatchend();
        if (c.bootafter) boot();
        showunlessleft("command:");
        EXPECT_EQ(str(msgtext()), c.shown);
        showunlessleft("command:");
        EXPECT_EQ(str(msgtext()), "command:") << "kept for one prompt only";
    }
}

TEST_F(status, column_redraw_touches_only_11_cells) {
    spoilrow0();
    scrgoto(79, 3);
    pcresetwrites();
    showcol();
    EXPECT_EQ(pcrowwrites(0), 11);
    EXPECT_EQ(row(0), std::string(12, '#') + "column: 79 " + std::string(57, '#'));
    scrgoto(5, 3);
    showcol();
    EXPECT_EQ(row(0), std::string(12, '#') + "column: 5  " + std::string(57, '#'));
    EXPECT_EQ(attr(0, 11), 0x1e);
    EXPECT_EQ(attr(0, 22), 0x0f);
    EXPECT_EQ(attr(0, 23), 0x1e);
    EXPECT_EQ(scrcol(), 5);
    EXPECT_EQ(scrrow(), 3);
    EXPECT_EQ(cursor(), std::make_pair(3, 5));
}

TEST_F(status, number_strings) {
    const struct {
        int value, size;
        std::string text;
    } cases[] =
        {
            {0, 10, "0"},         {-5, 10, "-5"},         {7, 10, "7"},
            {32767, 10, "32767"}, {-32768, 10, "-32768"}, {1000, 10, "1000"},
            {32767, 3, "67"}, // digits are cut from the front
            {-5, 2, "5"},     // the sign is dropped when there is no room
            {-5, 3, "-5"},        {-32768, 6, "32768"},   {-32768, 7, "-32768"},
            {12, 1, ""},
        };
    for (const auto& c : cases) {
        byte area[12];
        std::fill(std::begin(area), std::end(area), byte{'@'});
        int len = numstr(c.value, area, c.size);
        EXPECT_EQ(len, static_cast<int>(c.text.size())) << c.value << " in " << c.size;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(area), len), c.text)
            << c.value << " in " << c.size;
        EXPECT_EQ(area[len], NUL);
        EXPECT_EQ(area[c.size], '@') << "nothing written past the area";
    }
    EXPECT_EQ(iabs(-5), 5);
    EXPECT_EQ(iabs(0), 0);
    EXPECT_EQ(iabs(9), 9);
    EXPECT_EQ(iabs(-32768), 32768);
}

TEST_F(status, numbers_fill_their_width_with_blanks) {
    const struct {
        int value, width;
        std::string written;
    } cases[] = {
        {42, 5, "42   "}, {12345, 5, "12345"}, {-32768, 3, "-32768"}, {7, 0, "7"}, {0, 3, "0  "},
    };
    for (const auto& c : cases) {
        boot();
        pcsetcursor(5, 0);
        pcwritechar('#', 0x07, gridcols);
        scrgoto(0, 5);
        putnum(c.value, c.width);
        EXPECT_EQ(row(5).substr(0, c.written.size() + 1), c.written + "#") << c.value;
        EXPECT_EQ(cursor(), std::make_pair(5, static_cast<int>(c.written.size())));
        EXPECT_EQ(scrcol(), 0) << "the tracked column stays";
    }
}

TEST_F(status, prompt_on_row_0) {
    scrgoto(10, 5);
    type("1234567890123"); // one more than fits
    press(13);
    byte reply[16];
    msgprompt("Goto: ", reply);
    EXPECT_EQ(str(reply), "123456789012");
    EXPECT_EQ(str(msgtext()), "Goto: ");
    EXPECT_EQ(row(0).substr(60), "Goto:  123456789012 ");
    EXPECT_EQ(scrrow(), 0);
    EXPECT_EQ(cursor().first, 0);
}

TEST_F(status, prompt_mark_stands_after_the_prompt_text) {
    stopatwait();
    byte reply[16];
    EXPECT_THROW(msgprompt("Goto: ", reply), waiting);
    EXPECT_EQ(row(0).substr(60, 8), "Goto: > ");
    EXPECT_EQ(attr(0, 66), 0x8f);
    EXPECT_EQ(cursor(), std::make_pair(0, 67));
}

TEST_F(status, error_report_while_it_waits) {
    showrdname(bytes("in.txt"));
    showmsg("hello");
    scrgoto(40, 24);
    stopatwait();
    EXPECT_THROW(usererr("line truncated"), waiting);
    EXPECT_EQ(row(0), layout({{0, "line: 1"}, {12, "column: 40"}, {23, "error: line truncated"}}));
    // everything blinks; the fields and the error text are bold as well
    EXPECT_EQ(looks(), spans('k', 'B', {{0, 10}, {12, 22}, {23, 43}}));
}

TEST_F(status, error_report_waits_for_one_key_and_puts_the_row_back) {
    showrdname(bytes("in.txt"));
    showwrtname(bytes("out.txt"));
    showmsg("hello");
    scrgoto(40, 24);
    press({'x', 'y'});
    usererr("line truncated");
    EXPECT_EQ(headlesspending(), 1) << "one key taken";
    EXPECT_EQ(
        row(0),
        layout(
            {{0, "line: 1"}, {12, "column: 40"}, {25, "in.txt"}, {40, "out.txt"}, {60, "hello"}}));
    // the row put back still blinks, until the next full redraw
    EXPECT_EQ(looks(), spans('k', 'B', {{0, 10}, {12, 22}, {25, 30}, {40, 46}, {60, 64}}));
    EXPECT_EQ(scrcol(), 40);
    EXPECT_EQ(scrrow(), 24);
    EXPECT_EQ(cursor(), std::make_pair(24, 40));
    EXPECT_EQ(curattr(), 0x07);
    EXPECT_EQ(str(msgtext()), "hello");

    showstatus();
    EXPECT_EQ(looks(), spans('p', 'b', {{0, 10}, {12, 22}, {25, 30}, {40, 46}, {60, 64}}));
    EXPECT_EQ(kbdread(), 'y');
}

TEST_F(status, reporter_prefixes) {
    const struct {
        void (*report)(const char*);
        const char* msg;
        std::string shown;
    } cases[] = {
        {syserr, "bad pick", "system error: bad pick"},
        {usererr, "record overflow", "error: record overflow"},
        {diskerr, "no line", "disk error: no line"},
        // the message's tab counts from the start of the message, after the prefix
        {diskerr, "bufup:\tmissing CR", "disk error: bufup:  missing CR"},
        // cut where a character would pass column 78
        {usererr, "0123456789012345678901234567890123456789012345678901234567890",
         "error: 0123456789012345678901234567890123456789012345678"},
    };
    for (const auto& c : cases) {
        boot();
        stopatwait();
        EXPECT_THROW(c.report(c.msg), waiting);
        EXPECT_EQ(text(0).substr(23), c.shown) << c.msg;
        EXPECT_EQ(attr(0, 79), 0x87) << c.msg;
    }
}

} // namespace
} // namespace vela::test
