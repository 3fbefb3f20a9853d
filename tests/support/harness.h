// What the unit tests share: a fresh editor on the headless platform, keys by their codes, and
// the grid read back as text and attributes.
#pragma once

#include "common/common.h"
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace vela::test {

using strings = std::vector<std::string>;

// A keystroke pair that the keyboard turns into the given key code.
keypair pairfor(int code);
// Queues keys that a wait takes; a poll never sees them.
void press(int code);
void press(std::initializer_list<int> codes);
// Queues each character of the text as a key.
void type(const char* text);
// Queues a key that a poll sees after `delay` polls that see nothing.
void typeahead(int code, int delay = 0);
// A key typed ahead: seen by a poll after `delay` polls that see nothing.
struct ahead {
    int code, delay;
};
// One step of a key script: a text typed character by character, a key code, a key typed ahead.
using keystep = std::variant<const char*, int, ahead>;
// Queues the steps in turn.
void script(const std::vector<keystep>& steps);
// A command line typed and ended with Enter.
void command(const std::string& line);

// Recording on, as after a grey minus taken by getkey.
void startrecording();
// 1 while the recorder records.
int recording();

// Row r of the grid as 80 characters.
std::string row(int r);
// Row r without its trailing blanks.
std::string text(int r);
// All 25 rows, each without its trailing blanks.
strings screen();
std::uint8_t attr(int r, int c);
// The hardware cursor as (row, column).
std::pair<int, int> cursor();

// Every module at its load value, the screen blank, the key script empty.
void boot();

// The line buffer holds exactly these lines, unchanged (saved), with no history, line 1
// current.
void setlines(std::initializer_list<std::string> lines);
void setlines(const std::vector<std::string>& lines);
// The buffer's lines, read from the text area without moving the current line.
strings lines();
// "line 1" to "line n".
strings numbered(int n);
// The stem followed by 1 to n: numbered("L", 3) is L1, L2, L3.
strings numbered(const std::string& stem, int n);
// Lines l1, l2 ... named by their numbers: "1-9,13,10-12" is l1 to l9, l13, l10 to l12.
strings numbered(const std::string& ranges);
// The lines with `line` put in before line `at` (1-based).
strings with(strings v, int at, const std::string& line);
// Line n current and its edit line loaded, shown on screen row `row` with the text rows drawn
// around it by the screen rule, the cursor at column 0 of that row.
void showat(int line, int row);
// The edit line's bytes.
std::string edit();
// The status line's current message.
std::string message();
// A NUL-ended byte string as text.
std::string str(const byte* b);
// Key codes up to their 0 (a recording) as text, a character each.
std::string str(const std::uint16_t* codes);

// A fresh temporary directory as the working directory for the life of the object (file names
// of the editor are at most 14 characters, so tests use short names inside it).
struct tempdir {
    tempdir();
    ~tempdir();
    tempdir(const tempdir&) = delete;
    tempdir& operator=(const tempdir&) = delete;
    std::string path;
    std::string old;
};
// Whole files as bytes.
void writefile(const std::string& name, const std::string& bytes);
std::string readfile(const std::string& name);

struct fixture : ::testing::Test {
    void SetUp() override { boot(); }
    void TearDown() override { EXPECT_EQ(headlesspending(), 0) << "keys left in the script"; }
};

} // namespace vela::test
