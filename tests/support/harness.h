// What the unit tests share: a fresh editor on the headless platform, keys by their codes, and
// the grid read back as text and attributes.
#pragma once

#include "platform/headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace vela::test {

// A keystroke pair that the keyboard turns into the given key code.
keypair pairfor(int code);
// Queues keys that a wait takes; a poll never sees them.
void press(int code);
void press(std::initializer_list<int> codes);
// Queues each character of the text as a key.
void type(const char* text);
// Queues a key that a poll sees after `delay` polls that see nothing.
void typeahead(int code, int delay = 0);

// Row r of the grid as 80 characters.
std::string row(int r);
// Row r without its trailing blanks.
std::string text(int r);
std::uint8_t attr(int r, int c);
// The hardware cursor as (row, column).
std::pair<int, int> cursor();

// Every module at its load value, the screen blank, the key script empty.
void boot();

struct fixture : ::testing::Test {
    void SetUp() override { boot(); }
    void TearDown() override { EXPECT_EQ(headlesspending(), 0) << "keys left in the script"; }
};

} // namespace vela::test
