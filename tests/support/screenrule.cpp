#include "support/screenrule.h"

#include "support/harness.h"

#include "buffer/linebuf.h"
#include "console/screen.h"
#include "console/text.h"
#include "platform/screen.h"

namespace vela::test {

std::string onscreen(const std::string& line) {
    std::string out;
    for (unsigned char c : line) {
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
        std::string want;
        if (r == scrrow())
            want = edit();
        else if (n >= 1 && n <= static_cast<int>(all.size()))
            want = all[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(text(r), onscreen(want)) << where << ": row " << r << " should show line " << n;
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
