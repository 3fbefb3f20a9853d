/*
 * Works out what the text rows ought to show and compares it with the grid. expectrule takes each
 * row's line from the buffer or the edit line, and onscreen and looksof turn it into the expected
 * characters and attributes. In UTF-8 mode both walk the line with lookat, so they agree on widths
 * and on where the row is cut; otherwise each byte but a tab takes one cell.
 */
#include "support/screenrule.h"

#include "support/harness.h"
#include "support/utf8.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/screen.h"
#include "console/text.h"
#include "platform/cp437.h"
#include "platform/pcgrid.h"
#include "platform/unicode.h"

#include <cwchar>

namespace vela::test {

namespace {

std::string utf8of(char32_t u) {
    char s[4];
    return std::string(s, static_cast<std::size_t>(pcutf8put(u, s)));
}

// One character of a UTF-8 text as a row shows it: its glyph in UTF-8, its columns, and whether
// it is in reverse.
struct look {
    std::string glyph;
    int width;
    bool reverse;
    int len; // bytes of the line it takes
};

// col matters only for a tab: at column 10 with stops every 8 it is 6 columns wide. Its glyph is
// empty, and onscreen puts in the blanks.
look lookat(const std::string& line, std::size_t i, int col) {
    unsigned char b = static_cast<unsigned char>(line[i]);
    if (b == '\t') return {"", tabwidth() - col % tabwidth(), showtabs() == 1, 1};
    if (b < 32) return {std::string(1, static_cast<char>(b + 64)), 1, true, 1};
    char32_t u = 0;
    int n = utf8seq(bytes(line.c_str()) + i, static_cast<int>(line.size() - i), &u);
    if (n <= 1)
        return {b < 0x80 ? std::string(1, static_cast<char>(b)) : utf8of(cp437glyph(b)), 1, false,
                1};
    // A valid sequence below A0h is a C1 control: 85h shows as 45h, 'E'.
    if (u < 0xA0) return {std::string(1, static_cast<char>(u - 0x40)), 1, true, n};
    // wcwidth goes by the LC_CTYPE locale, and gives 0 for combining marks and -1 for characters
    // that are not printable.
    int w = wcwidth(static_cast<wchar_t>(u));
    if (w < 1) return {"\u25CC", 1, true, n};
    return {utf8of(u), w, false, n};
}

} // namespace

std::string onscreen(const std::string& line) {
    if (utf8mode()) {
        std::string out;
        int col = 0;
        for (std::size_t i = 0; i < line.size();) {
            look l = lookat(line, i, col);
            // A character that does not fit ends the row and is left out whole: one of two columns
            // fits at column 77 but not at 78.
            if (col + l.width > 79) break;
            out += l.glyph.empty() ? std::string(static_cast<std::size_t>(l.width), ' ') : l.glyph;
            col += l.width;
            i += static_cast<std::size_t>(l.len);
        }
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }
    std::string out;
    for (unsigned char c : line) {
        // Here out has one byte per cell, so its size is the column; the UTF-8 branch counts col
        // apart, as a glyph may take several bytes.
        int w = c == '\t' ? tabwidth() - static_cast<int>(out.size()) % tabwidth() : 1;
        if (static_cast<int>(out.size()) + w > 79) break;
        if (c == '\t')
            out.append(static_cast<std::size_t>(w), ' ');
        else
            out += static_cast<char>(c < 32 ? c + 64 : c);
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string looksof(const std::string& line) {
    if (utf8mode()) {
        std::string out;
        for (std::size_t i = 0; i < line.size();) {
            look l = lookat(line, i, static_cast<int>(out.size()));
            if (static_cast<int>(out.size()) + l.width > 79) break;
            out.append(static_cast<std::size_t>(l.width), l.reverse ? 'r' : '.');
            i += static_cast<std::size_t>(l.len);
        }
        out.resize(80, '.');
        return out;
    }
    std::string out;
    for (unsigned char c : line) {
        int w = c == '\t' ? tabwidth() - static_cast<int>(out.size()) % tabwidth() : 1;
        if (static_cast<int>(out.size()) + w > 79) break;
        bool reverse = c == '\t' ? showtabs() == 1 : c < 32;
        out.append(static_cast<std::size_t>(w), reverse ? 'r' : '.');
    }
    out.resize(80, '.');
    return out;
}

std::string looks(int r, int width) {
    std::string s;
    for (int c = 0; c < width; ++c) s += attr(r, c) == 0x07 ? '.' : attr(r, c) == 0x70 ? 'r' : '?';
    return s;
}

void expectrule(const std::string& where) {
    strings all = lines();
    for (int r = 1; r <= 24; ++r) {
        int n = curline + (r - scrrow());
        // The cursor's row is held against the edit line, which may differ from the buffer's copy;
        // a number outside the buffer leaves want empty, so a blank row is expected.
        std::string want;
        if (r == scrrow())
            want = edit();
        else if (n >= 1 && n <= static_cast<int>(all.size()))
            want = all[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(utf8mode() ? shown(r) : text(r), onscreen(want))
            << where << ": row " << r << " should show line " << n;
        EXPECT_EQ(looks(r), looksof(want)) << where << ": the attributes of row " << r;
    }
    EXPECT_EQ(cursor(), std::make_pair(scrrow(), scrcol())) << where << ": hardware cursor";
}

std::vector<int> drawnrows() {
    std::vector<int> v;
    for (int r = 0; r < gridrows; ++r)
        if (pcrowwrites(r) > 0) v.push_back(r);
    return v;
}

} // namespace vela::test
