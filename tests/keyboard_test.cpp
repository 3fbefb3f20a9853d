// Key codes from keystroke pairs: keytab in its stored order, the grey keypad keys before the
// character code, the character code before keytab, 255 for what the table does not list; the
// poll that takes a waiting key or answers -1.
#include "support/harness.h"

#include "console/keyboard.h"

namespace vela::test {
namespace {

struct keyboard : fixture {};

int codeof(std::uint8_t scan, std::uint8_t ch) {
    headlesspush(keypair{scan, ch});
    return kbdread();
}

TEST_F(keyboard, keytab_in_its_stored_order) {
    const keyentry want[] = {
        {0x48, 21},  {0x50, 4},   {0x4b, 25},  {0x4d, 18},  {0x47, 6},   {0x4f, 127}, {0x49, 15},
        {0x51, 7},   {0x52, 10},  {0x53, 26},  {0x73, 11},  {0x74, 12},  {0x3b, 27},  {0x3c, 5},
        {0x3d, 17},  {0x3e, 14},  {0x3f, 20},  {0x40, 24},  {0x41, 200}, {0x42, 201}, {0x43, 203},
        {0x44, 202}, {0x78, 19},  {0x79, 16},  {0x7a, 1},   {0x7b, 2},   {0x82, 206}, {0x83, 207},
        {0x84, 208}, {0x76, 209}, {0x16, 257}, {0x13, 258}, {0x0e, 257}, {0x00, 255},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(keytab[i].scan, want[i].scan) << "entry " << i;
        EXPECT_EQ(keytab[i].code, want[i].code) << "entry " << i;
        EXPECT_EQ(codeof(want[i].scan, 0), want[i].code) << "scan " << int(want[i].scan);
    }
}

TEST_F(keyboard, translation) {
    const struct {
        const char* key;
        std::uint8_t scan, ch;
        int code;
    } cases[] = {
        {"grey minus", 0x4a, '-', 204},
        {"grey minus, NumLock off", 0x4a, 0, 204},
        {"grey plus", 0x4e, '+', 205},
        {"grey plus, no character", 0x4e, 0, 205},
        {"minus of the main keyboard", 0x0c, '-', 45},
        {"plus of the main keyboard", 0x0d, '+', 43},
        {"keypad 8 with NumLock: the character before keytab", 0x48, '8', '8'},
        {"Ctrl-U as Up", 0x16, 21, 21},
        {"Ctrl-D as Down", 0x20, 4, 4},
        {"Esc as F1", 0x01, 27, 27},
        {"Enter", 0x1c, 13, 13},
        {"Ctrl-Enter as Ins", 0x1c, 10, 10},
        {"Backspace", 0x0e, 8, 8},
        {"Ctrl-Backspace as End", 0x0e, 127, 127},
        {"Tab", 0x0f, 9, 9},
        {"a character of 128 and above", 0x00, 0xe9, 0xe9},
        {"Shift-F1", 0x54, 0, 255},
        {"Alt-5", 0x7c, 0, 255},
        {"Ctrl-2", 0x03, 0, 255},
        {"scan code 0, character 0", 0x00, 0, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(codeof(c.scan, c.ch), c.code) << c.key;
}

TEST_F(keyboard, poll_with_no_key_waiting_leaves_the_keyboard_alone) {
    press('a'); // seen by a wait only
    EXPECT_EQ(kbdpoll(), 0);
    EXPECT_EQ(keypoll(), -1);
    EXPECT_EQ(headlesspending(), 1);
    EXPECT_EQ(kbdread(), 'a');
}

TEST_F(keyboard, poll_takes_a_waiting_key) {
    typeahead(key::lineup, 2);
    EXPECT_EQ(keypoll(), -1);
    EXPECT_EQ(keypoll(), -1);
    EXPECT_EQ(keypoll(), key::lineup);
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(keypoll(), -1);

    typeahead(key::record);
    EXPECT_EQ(kbdpoll(), key::record); // translated like a read
    EXPECT_EQ(headlesspending(), 0);
}

} // namespace
} // namespace vela::test
