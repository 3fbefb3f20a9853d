// A UTF-8 text on the screen: each kind of byte sequence with the columns it takes, what its row
// shows and where the cursor can stand on it; rows 79 columns wide in several scripts; wide
// characters at the row's end; the grid's two halves of a wide character; the status line's
// names; and a code page 437 text drawn as before in a UTF-8 locale.
#include "support/harness.h"

#include "support/screenrule.h"
#include "support/utf8.h"

#include "buffer/linebuf.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "lineedit/chars.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "platform/pcgrid.h"
#include "platform/unicode.h"
#include "status/status.h"

#include <cwchar>
#include <string>
#include <vector>

namespace vela::test {
namespace {

struct utf8screen : utf8fixture {};

constexpr int therow = 5;

// The columns the cursor stands on, stepping with Right from the start of the line to its end
// (at most a step a byte).
std::vector<int> stops() {
    lnhome();
    std::vector<int> v{scrcol()};
    while (lncur < lnlen && v.size() <= lnmax) {
        lnright();
        v.push_back(scrcol());
    }
    return v;
}

struct seqcase {
    const char* name;
    std::string bytes;     // the sequence; the line is it and a "|"
    std::string shows;     // the row, in UTF-8
    std::string looks;     // the attributes of its cells (. plain, r reverse), the "|" included
    std::vector<int> cols; // where the cursor stands, from the start to the end of the line
};

TEST_F(utf8screen, each_kind_of_sequence) {
    const seqcase cases[] = {
        {"two bytes", "\xc3\xa9", "é|", "..", {0, 1, 2}},
        {"three bytes", "\xe2\x82\xac", "€|", "..", {0, 1, 2}},
        {"four bytes, two columns", "\xf0\x9f\x98\x80", "😀|", "...", {0, 2, 3}},
        {"a wide CJK character", "\xe6\x97\xa5", "日|", "...", {0, 2, 3}},
        {"box drawing", "\xe2\x94\x80", "─|", "..", {0, 1, 2}},
        {"overlong, two bytes", "\xc0\xaf", "└»|", "...", {0, 1, 2, 3}},
        {"overlong, three bytes", "\xe0\x80\xaf", "αÇ»|", "....", {0, 1, 2, 3, 4}},
        {"a surrogate", "\xed\xa0\x80", "φáÇ|", "....", {0, 1, 2, 3, 4}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "⌠ÉÇÇ|", ".....", {0, 1, 2, 3, 4, 5}},
        {"a lone continuation byte", "\x80", "Ç|", "..", {0, 1, 2}},
        {"a lead byte without its continuation", "\xc3x", "├x|", "...", {0, 1, 2, 3}},
        {"a combining mark", "e\xcc\x81", "e◌|", ".r.", {0, 1, 2, 3}},
        {"a zero-width space", "\xe2\x80\x8b", "◌|", "r.", {0, 1, 2}},
        {"a C1 control", "\xc2\x85", "E|", "r.", {0, 1, 2}},
        {"the C1 CSI", "\xc2\x9b", "[|", "r.", {0, 1, 2}},
        {"a control character, as before", "\x01", "A|", "r.", {0, 1, 2}},
        {"a tab, as before", "a\t", "a       |", ".........", {0, 1, 8, 9}},
    };
    for (const seqcase& c : cases) {
        SCOPED_TRACE(c.name);
        setlines({c.bytes + "|"});
        showat(1, therow);
        std::string dots(80 - c.looks.size(), '.');
        EXPECT_EQ(shown(therow), c.shows) << "drawn as a line of the buffer";
        EXPECT_EQ(looks(therow), c.looks + dots);
        int bar = c.cols.back() - 1; // the "|" is the last character
        EXPECT_EQ(shownat(therow, bar), "|") << "the columns before it";
        lnredrawfrom(0);
        EXPECT_EQ(shown(therow), c.shows) << "drawn as the edit line";
        EXPECT_EQ(looks(therow), c.looks + dots);
        EXPECT_EQ(stops(), c.cols);
        EXPECT_EQ(lncol(lnlen), c.cols.back()) << "the column map's width";
    }
}

// The edit line's map gives a character of two bytes one column without looking up its width: no
// character below pcfirstwide is wide in the locale, and the widths say the same.
TEST_F(utf8screen, no_character_of_two_bytes_or_below_the_first_wide_one_is_wide) {
    for (char32_t u = 0xA0; u < pcfirstwide; ++u) {
        ASSERT_LT(wcwidth(static_cast<wchar_t>(u)), 2) << std::hex << static_cast<unsigned>(u);
        ASSERT_LT(pcwidth(u), 2) << std::hex << static_cast<unsigned>(u);
    }
    EXPECT_EQ(pcwidth(pcfirstwide), 2);
}

TEST_F(utf8screen, a_sequence_cut_by_the_end_of_the_line_shows_byte_by_byte) {
    setlines({"x\xe2\x82", "\xac"});
    showat(1, therow);
    EXPECT_EQ(shown(therow), "xΓé");
    EXPECT_EQ(shown(therow + 1), "¼");
    EXPECT_EQ(stops(), (std::vector<int>{0, 1, 2, 3}));
}

// Lines 79 columns wide, each ending in "|": "|" stands in column 78 of every row.
strings wide79() {
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    return {
        times("é", 78) + "|",         "Ünïcödé àccénts " + times("ç", 62) + "|",
        times("α", 78) + "|",         times("ж", 78) + "|",
        times("日", 39) + "|",        "a" + times("本", 38) + "b|",
        times("😀", 39) + "|",         times("─", 20) + times("╬", 20) + times("│", 38) + "|",
        times("e\xcc\x81", 39) + "|", "mixed: αβγ жзи 日本 😀 ─┼─ " + times("x", 51) + "|",
    };
}

TEST_F(utf8screen, rows_79_columns_wide_in_many_scripts_end_in_column_78) {
    strings all = wide79();
    setlines(all);
    showat(1, 1);
    for (int r = 1; r <= static_cast<int>(all.size()); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(shownat(r, 78), "|");
        EXPECT_EQ(shownat(r, 79), " ") << "column 79 is never written";
        EXPECT_EQ(textwidth(bytes(all[static_cast<std::size_t>(r - 1)].c_str()),
                            static_cast<int>(all[static_cast<std::size_t>(r - 1)].size())),
                  79);
    }
    // The same lines as edit lines, and the cursor at their ends.
    for (int r = 1; r <= static_cast<int>(all.size()); ++r) {
        SCOPED_TRACE("edit line " + std::to_string(r));
        showat(r, r);
        lnredrawfrom(0);
        EXPECT_EQ(shownat(r, 78), "|");
        lnend();
        EXPECT_EQ(scrcol(), 79);
    }
}

TEST_F(utf8screen, a_wide_character_that_would_pass_column_78_is_not_drawn) {
    setlines({std::string(77, 'x') + "日本", std::string(78, 'x') + "日"});
    showat(1, 1);
    EXPECT_EQ(shown(1), std::string(77, 'x') + "日") << "日 in columns 77 and 78, 本 not at all";
    EXPECT_EQ(shown(2), std::string(78, 'x'));
    EXPECT_EQ(pccell(2, 78).uni, 0u) << "nothing of a wide character in column 78";
    EXPECT_EQ(pccell(2, 79).uni, 0u);
}

TEST_F(utf8screen, the_grid_never_keeps_half_a_wide_character) {
    struct gridcase {
        const char* name;
        void (*write)();
        std::string want; // row 3 afterwards
    };
    const gridcase cases[] = {
        {"a byte over the left half",
         [] {
             pcsetcursor(3, 2);
             pcwritechar('x', 0x07, 1);
         },
         "abx 日ef"},
        {"a byte over the right half",
         [] {
             pcsetcursor(3, 3);
             pcwritechar('x', 0x07, 1);
         },
         "ab x日ef"},
        {"a wide character over half of two",
         [] {
             pcsetcursor(3, 3);
             pcwriteuni(U'本', 2, 0x07);
         },
         "ab 本 ef"},
        {"a wide character in the last column is a blank",
         [] {
             pcsetcursor(3, 79);
             pcwriteuni(U'本', 2, 0x07);
         },
         "ab日日ef"},
        {"a window scroll that cuts it", [] { pcscrollup(1, 3, 3, 4, 10, 0x07); }, "ab"},
    };
    for (const gridcase& c : cases) {
        SCOPED_TRACE(c.name);
        pcsetmode(3);
        pcsetcursor(3, 0);
        pcwritechar('a', 0x07, 1);
        pcsetcursor(3, 1);
        pcwritechar('b', 0x07, 1);
        pcsetcursor(3, 2);
        pcwriteuni(U'日', 2, 0x07);
        pcsetcursor(3, 4);
        pcwriteuni(U'日', 2, 0x07);
        pcsetcursor(3, 6);
        pcwritechar('e', 0x07, 1);
        pcsetcursor(3, 7);
        pcwritechar('f', 0x07, 1);
        c.write();
        EXPECT_EQ(shown(3), c.want);
        for (int col = 0; col < gridcols; ++col) {
            cell x = pccell(3, col);
            bool left = col < gridcols - 1 && pccell(3, col + 1).half == righthalf;
            bool right = col > 0 && pccell(3, col - 1).half == lefthalf;
            EXPECT_TRUE(x.half != lefthalf || left) << "a left half alone in column " << col;
            EXPECT_TRUE(x.half != righthalf || right) << "a right half alone in column " << col;
        }
    }
}

TEST_F(utf8screen, the_tracked_column_moves_by_the_width) {
    scrgoto(10, 4);
    scrputuni(U'日', 2);
    EXPECT_EQ(scrcol(), 12);
    EXPECT_EQ(cursor(), std::make_pair(4, 12));
    scrgoto(78, 4);
    scrputuni(U'é', 1);
    EXPECT_EQ(cursor(), std::make_pair(4, 79)) << "the hardware cursor stops at column 79";
}

// The cells from..to - 1 of row r as shown() shows them, trailing blanks dropped.
std::string showncols(int r, int from, int to) {
    std::string s;
    for (int c = from; c < to; ++c)
        if (pccell(r, c).half != righthalf) s += shownat(r, c);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST_F(utf8screen, the_status_line_shows_names_as_characters) {
    struct namecase {
        const char* name;
        const char* file;
        std::string field; // columns 25 to 39
        std::string cp437; // the same in a code page 437 text
    };
    const namecase cases[] = {
        {"accents", "café.txt", "café.txt", "café.txt"},
        {"wide characters", "日本.txt", "日本.txt", "??.txt"},
        {"a long name keeps its end, cut by columns", "ノート日本語の.txt", "<日本語の.txt",
         "???????.txt"},
        {"control characters, C1 controls and bytes that are no UTF-8", "a\x01\xc2\x85\xff.txt",
         "a???.txt", "a???.txt"},
    };
    for (const namecase& c : cases) {
        SCOPED_TRACE(c.name);
        textutf8(true);
        showrdname(bytes(c.file));
        EXPECT_EQ(showncols(0, 25, 40), c.field);
        textutf8(false);
        showstatus();
        EXPECT_EQ(showncols(0, 25, 40), c.cp437) << "shown again when the text's set changes";
    }
}

} // namespace
} // namespace vela::test
