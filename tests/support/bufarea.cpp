/*
 * Packs the line buffer to a chosen fill level and reads its text area back as raw bytes, for
 * which joined builds the matching layout from plain strings. Texts go in through bufinsert. The
 * changed flag and the history are reset only after the last insert, so that the setup leaves no
 * trace in either.
 */
#include "support/bufarea.h"

#include "buffer/linebuf.h"
#include "buffer/undo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vela::test {
namespace {

// The lines of fillto appended; false as soon as the buffer refuses one.
bool fill(int spare) {
    std::string f(80, 'f');
    for (;;) {
        bufview v = bufstate();
        int rest = v.bufceil - v.buffree - spare;
        if (rest <= 0) break;
        bufseek(32000);
        // The CR takes one byte more than the text: with rest at 82, 80 characters use 81 bytes
        // and the next pass puts in an empty line for the last one.
        if (bufinsert(of(f), std::min(80, rest - 1)) != 1) return false;
    }
    bufsaved();
    undoclear();
    return true;
}

} // namespace

const byte* of(const std::string& s) {
    return reinterpret_cast<const byte*>(s.data());
}

int len(const std::string& s) {
    return static_cast<int>(s.size());
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& s : lines) out += s + '\r';
    return out;
}

std::string held() {
    bufview v = bufstate();
    return std::string(reinterpret_cast<const char*>(v.area) + v.bufbase,
                       static_cast<std::size_t>(v.buffree - v.bufbase));
}

void load(const std::vector<std::string>& lines) {
    for (const std::string& s : lines) {
        bufseek(32000);
        ASSERT_EQ(bufinsert(of(s), len(s)), 1);
    }
    bufsaved();
    undoclear();
    bufseek(1);
}

void fillto(int spare) {
    ASSERT_TRUE(fill(spare)) << "a line of 'f' was refused";
}

void leave(int spare) {
    // Taken first, since fill moves the current line to the end.
    int line = curline;
    fill(spare);
    bufseek(line);
}

} // namespace vela::test
