// Key codes from keystroke pairs: keytab in its stored order, the grey keypad keys before the
// character code, the character code before keytab, 255 for what the table does not list; the
// poll that takes a waiting key or answers -1.
#include "support/harness.h"

#include "console/keyboard.h"
#include "platform/scancodes.h"

namespace vela::test {
namespace {

// Feeds simulated keystrokes to the headless keyboard and checks the codes that come back. The
// translation tests push one scan and character pair at a time through codeof and compare what
// kbdread returns. The poll tests queue a key with press or typeahead instead, and use
// headlesspending to tell whether keypoll consumed it.
struct keyboard : fixture {};

// Pushes one pair and reads it back at once, so no key is left over to be mistaken for the result
// of the next call.
int codeof(std::uint8_t scan, std::uint8_t ch) {
    headlesspush(keypair{scan, ch});
    return kbdread();
}

TEST_F(keyboard, keytab_in_its_stored_order) {
    // The scan codes by name, the codes as the figures they must be.
    const keyentry want[] = {
        {scan::up, 21},         {scan::down, 4},
        {scan::left, 25},       {scan::right, 18},
        {scan::home, 6},        {scan::end, 127},
        {scan::pgup, 15},       {scan::pgdn, 7},
        {scan::ins, 10},        {scan::del, 26},
        {scan::ctrlleft, 11},   {scan::ctrlright, 12},
        {scan::f1, 27},         {scan::f2, 5},
        {scan::f3, 17},         {scan::f4, 14},
        {scan::f5, 20},         {scan::f6, 24},
        {scan::f7, 200},        {scan::f8, 201},
        {scan::f9, 203},        {scan::f10, 202},
        {scan::alt1, 19},       {scan::alt2, 16},
        {scan::alt3, 1},        {scan::alt4, 2},
        {scan::altminus, 206},  {scan::altequals, 207},
        {scan::ctrlpgup, 208},  {scan::ctrlpgdn, 209},
        {scan::u, 257},         {scan::r, 258},
        {scan::backspace, 257}, {0, 255},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        // Compared by index, so two swapped entries fail here even if every lookup would still
        // give the right code.
        EXPECT_EQ(keytab[i].scan, want[i].scan) << "entry " << i;
        EXPECT_EQ(keytab[i].code, want[i].code) << "entry " << i;
        // Character 0 makes the lookup reach keytab: scan::up gives 21 here, but with the
        // character '8' it would give '8'.
        EXPECT_EQ(codeof(want[i].scan, 0), want[i].code) << "scan " << int(want[i].scan);
    }
}

TEST_F(keyboard, translation) {
    const struct {
        const char* key;
        // Unsigned, so 0xe9 is expected back as 233; a signed byte would make it -23.
        std::uint8_t scan, ch;
        int code;
    } cases[] = {
        {"grey minus", scan::greyminus, '-', 204},
        {"grey minus, NumLock off", scan::greyminus, 0, 204},
        {"grey plus", scan::greyplus, '+', 205},
        {"grey plus, no character", scan::greyplus, 0, 205},
        {"minus of the main keyboard", scan::minus, '-', 45},
        {"plus of the main keyboard", scan::equals, '+', 43},
        {"keypad 8 with NumLock: the character before keytab", scan::up, '8', '8'},
        {"Ctrl-U as Up", scan::u, 21, 21},
        {"Ctrl-D as Down", scan::d, 4, 4},
        {"Esc as F1", scan::esc, 27, 27},
        {"Enter", scan::enter, 13, 13},
        {"Ctrl-Enter as Ins", scan::enter, 10, 10},
        {"Backspace", scan::backspace, 8, 8},
        {"Ctrl-Backspace as End", scan::backspace, 127, 127},
        {"Tab", scan::tab, 9, 9},
        {"a character of 128 and above", 0, 0xe9, 0xe9},
        {"Shift-F1", scan::shiftf1, 0, 255},
        {"Alt-5", scan::alt5, 0, 255},
        {"Ctrl-2", scan::digit2, 0, 255},
        {"scan code 0, character 0", 0, 0, 255},
    };
    for (const auto& c : cases) EXPECT_EQ(codeof(c.scan, c.ch), c.code) << c.key;
}

TEST_F(keyboard, poll_with_no_key_waiting_leaves_the_keyboard_alone) {
    press('a'); // seen by a wait only
    EXPECT_EQ(keypoll(), -1);
    // Counted before the read below, which takes the key and so proves that the poll left it in
    // place.
    EXPECT_EQ(headlesspending(), 1);
    EXPECT_EQ(kbdread(), 'a');
}

TEST_F(keyboard, poll_takes_a_waiting_key) {
    // The 2 is the number of polls that miss before the key shows: -1, -1, then key::lineup.
    typeahead(key::lineup, 2);
    EXPECT_EQ(keypoll(), -1);
    EXPECT_EQ(keypoll(), -1);
    EXPECT_EQ(keypoll(), key::lineup);
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(keypoll(), -1);

    // With no count given, the very first poll finds the key.
    typeahead(key::record);
    EXPECT_EQ(keypoll(), key::record); // translated like a read
    EXPECT_EQ(headlesspending(), 0);
}

} // namespace
} // namespace vela::test
