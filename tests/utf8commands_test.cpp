// Command mode and the keyboard in a UTF-8 text: change and find with masks typed in UTF-8 (the
// cases of the matcher and of the changed line are in patterns_test), the prompt's text and
// Backspace, the key codes of typed characters and the recorder, and list's bytes.
#include "support/harness.h"

#include "support/utf8.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "command/bufcmds.h"
#include "command/cmdloop.h"
#include "command/patterns.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "lineedit/editline.h"
#include "platform/pcgrid.h"
#include "platform/printer.h"
#include "platform/scancodes.h"
#include "platform/termkeys.h"
#include "shell/modes.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

struct utf8commands : utf8fixture {};

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Command mode on the scripted keys, cut where it waits for a key the script does not hold.
mode runcmd() {
    stopatwait();
    try {
        return cmdmode();
    } catch (const waiting&) {
        return mode::stay;
    }
}

TEST_F(utf8commands, change_and_find_with_masks_typed_in_utf8) {
    setlines({"zab日cz", "naïve", "日本語"});
    showat(1, 1);
    type("change 1 3\r");
    typechars("b?c\r?x\r");
    EXPECT_EQ(runcmd(), mode::stay);
    lnstore();
    EXPECT_EQ(lines(), (strings{"za日xz", "naïve", "日本語"}));
    // The listing shows the changed line as characters.
    bool listed = false;
    for (int r = 1; r < 24; ++r) listed = listed || shown(r) == "1    za日xz";
    EXPECT_TRUE(listed);
    // find lands on the match, at its character's column.
    boot();
    textutf8(true);
    setlines({"", "a日本b"});
    showat(1, 1);
    type("find\r");
    typechars("本\r");
    EXPECT_EQ(runcmd(), mode::edit);
    EXPECT_EQ(curline, 2);
    EXPECT_EQ(lncur, 4);
    EXPECT_EQ(cursor(), std::make_pair(1, 3));
}

// A UTF-8 line of 79 letters, 159 bytes, is a line of 159 characters once the text is taken as
// code page 437: change and search see all of it, and a change that would make it longer than a
// line is refused with the line kept whole, never written back cut to its first 80 bytes.
TEST_F(utf8commands, a_line_longer_than_a_line_after_cp437_is_changed_whole_or_not_at_all) {
    std::string line = times("ж", 79) + "x";
    setlines({"x", "x" + line});
    textutf8(false);
    showat(1, 1);
    type("change 1 2\r");
    type("x\ry\r");
    EXPECT_EQ(runcmd(), mode::stay);
    lnstore();
    EXPECT_EQ(lines(), (strings{"y", "x" + line}));
    // search finds the x past the first 80 bytes.
    boot();
    setlines({"", line});
    textutf8(false);
    showat(1, 1);
    type("search 2 2\r");
    type("x\r");
    EXPECT_EQ(runcmd(), mode::stay);
    bool listed = false;
    for (int r = 1; r < 25; ++r) listed = listed || shownat(r, 0) == "2";
    EXPECT_TRUE(listed);
}

TEST_F(utf8commands, the_prompt_keeps_utf8_and_erases_whole_characters) {
    const struct {
        const char* what;
        std::vector<int> keys; // codes; the characters as the keyboard gives them
        std::string text;      // the buffer
        std::string row;       // what row 24 shows
    } cases[] = {
        {"characters of several bytes and two columns",
         {codeof("é"), codeof("日"), codeof("😀"), 'x'},
         "é日😀x",
         " é日😀x"},
        {"backspace takes off one whole character",
         {codeof("é"), codeof("日"), key::delunder},
         "é",
         " é"},
        {"left takes off one too", {codeof("日"), codeof("本"), key::charleft}, "日", " 日"},
        {"the command codes from 128 up are no text", {'a', key::marktop, 255, 'b'}, "ab", " ab"},
        {"a C1 control is a character, shown in reverse", {codeof("\xc2\x85")}, "\xc2\x85", " E"},
    };
    for (const auto& c : cases) {
        boot();
        textutf8(true);
        scrgoto(0, 24);
        for (int k : c.keys) {
            if (k >= key::unichar) {
                char32_t u = static_cast<char32_t>(k - key::unichar);
                headlesspush(keypair{unknownscan, 0, u});
            } else {
                press(k);
            }
        }
        press(key::newline);
        byte buf[promptbytes(0)];
        promptline(buf, 0);
        EXPECT_EQ(str(buf), c.text) << c.what;
        EXPECT_EQ(shown(24), c.row) << c.what;
    }
}

TEST_F(utf8commands, a_prompt_line_holds_its_characters_whatever_their_bytes) {
    // At column 15, 63 characters; of three bytes each, 189 bytes.
    scrgoto(15, 24);
    typechars(times("日", 40).c_str());
    press(key::newline);
    byte buf[promptbytes(15)];
    promptline(buf, 15);
    EXPECT_EQ(str(buf), times("日", 31)) << "31 wide characters fill columns 16 to 77";
    boot();
    textutf8(true);
    scrgoto(15, 24);
    typechars(times("€", 70).c_str());
    press(key::newline);
    promptline(buf, 15);
    EXPECT_EQ(str(buf), times("€", 63));
}

TEST_F(utf8commands, a_long_command_line_scrolls_by_columns) {
    scrgoto(0, 24);
    std::string path = "load " + times("日", 50);
    typechars(path.c_str());
    press(key::newline);
    byte line[cmdlinesize];
    EXPECT_EQ(promptcommand(line, sizeof line, nullptr), 1);
    EXPECT_EQ(str(line), path);
    EXPECT_EQ(shown(24), " <" + times("日", 38));
    EXPECT_EQ(shownat(24, 78), " ") << "a 39th would pass column 78";
}

TEST_F(utf8commands, typed_characters_and_their_key_codes) {
    const struct {
        const char* what;
        keypair pair;
        bool utf8;
        int code;
    } cases[] = {
        {"an accent in a UTF-8 text", {0, 0x82, U'é'}, true, key::unichar + U'é'},
        {"the same in a code page 437 text", {0, 0x82, U'é'}, false, 0x82},
        {"a character without a code page 437 glyph",
         {unknownscan, 0, U'€'},
         true,
         key::unichar + U'€'},
        {"the same in a code page 437 text: an unknown key", {unknownscan, 0, U'€'}, false, 255},
        {"ASCII as before", {scan::a, 'a'}, true, 'a'},
        {"an extended key as before", {scan::f7, 0}, true, key::marktop},
    };
    for (const auto& c : cases) {
        textutf8(c.utf8);
        headlesspush(c.pair);
        EXPECT_EQ(kbdread(), c.code) << c.what;
    }
}

TEST_F(utf8commands, the_text_codes_of_the_modes) {
    const struct {
        int code;
        bool utf8;
        int cmd;
    } cases[] = {
        {key::unichar + U'é', true, 0},
        {key::unichar + U'é', false, 1},
        {'a', true, 0},
        {key::tab, true, 0},
        {0x82, true, 1},
        {0x82, false, 1},
        {key::marktop, true, 1},
        {key::paste, true, 1},
        {key::tocommand, true, 1},
        {key::unichar + 0x85, true, 0},
    };
    for (const auto& c : cases) {
        textutf8(c.utf8);
        EXPECT_EQ(iscmdkey(c.code), c.cmd) << c.code << (c.utf8 ? " in UTF-8" : " in cp437");
    }
}

TEST_F(utf8commands, a_recording_of_typed_characters_replays_them) {
    setlines({""});
    showat(1, 5);
    press(key::record);
    typechars("é日");
    press(key::record);
    press(key::replay);
    press(key::tocommand);
    insertmode();
    EXPECT_EQ(recorded(), (std::vector<int>{codeof("é"), codeof("日")}));
    EXPECT_EQ(edit(), "é日é日");
}

struct utf8list : utf8commands {
    tempdir dir;
    std::string dest = dir.path + "/p";
    void SetUp() override {
        utf8commands::SetUp();
        pcprintdest(dest.c_str());
    }
};

TEST_F(utf8list, prints_the_bytes_as_they_are) {
    setlines({"café ☃ 日本",
              "a\xc2\x85"
              "b\xff",
              times("日", 41)});
    cmdlist(bytes("list 1 3"));
    EXPECT_EQ(readfile("p"), "café ☃ 日本\r\n"
                             "a^Eb\xff\r\n" +
                                 times("日", 40) + "\r\n");
}

} // namespace
} // namespace vela::test
