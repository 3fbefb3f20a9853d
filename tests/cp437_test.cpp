// Code page 437: the glyph of every byte, its ASCII stand-in, and the way back from a typed
// glyph to its byte.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace vela {
namespace {

TEST(cp437, bytes_show_as_the_glyphs_of_the_code_page) {
    struct {
        std::uint8_t b;
        char32_t glyph;
        char ascii;
    } cases[] = {
        {0x00, U' ', ' '},      {0x01, U'\u263A', 'o'}, {0x18, U'\u2191', '^'},
        {0x1F, U'\u25BC', 'v'}, {0x20, U' ', ' '},      {'A', U'A', 'A'},
        {0x7E, U'~', '~'},      {0x7F, U'\u2302', '^'}, {0x80, U'\u00C7', 'C'},
        {0x82, U'\u00E9', 'e'}, {0xB0, U'\u2591', '#'}, {0xB3, U'\u2502', '|'},
        {0xC9, U'\u2554', '+'}, {0xCD, U'\u2550', '='}, {0xDB, U'\u2588', '#'},
        {0xE1, U'\u00DF', 'B'}, {0xE3, U'\u03C0', 'p'}, {0xFE, U'\u25A0', '#'},
        {0xFF, U'\u00A0', ' '},
    };
    for (auto c : cases) {
        SCOPED_TRACE(static_cast<int>(c.b));
        EXPECT_EQ(cp437glyph(c.b), c.glyph);
        EXPECT_EQ(cp437ascii(c.b), c.ascii);
    }
}

// A glyph written twice in the table, or a row of it one entry short, shows here.
TEST(cp437, every_byte_but_nul_has_a_glyph_of_its_own) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b)
        EXPECT_TRUE(seen.insert(cp437glyph(static_cast<std::uint8_t>(b))).second) << b;
}

// A stand-in string one character short would give NUL or shift every byte after it.
TEST(cp437, every_stand_in_is_printable_ascii) {
    for (int b = 0; b < 256; ++b) {
        char a = cp437ascii(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
    }
}

TEST(cp437, a_typed_glyph_from_80h_up_is_its_byte_and_nothing_else_is) {
    for (int b = 0x80; b < 256; ++b)
        EXPECT_EQ(cp437byte(cp437glyph(static_cast<std::uint8_t>(b))), b) << b;
    struct {
        const char* what;
        char32_t u;
    } none[] = {
        {"ASCII is not looked up", U'A'},
        {"the glyph of a control byte would act as the key", U'\u263A'},
        {"nor that of 7Fh", U'\u2302'},
        {"a character the code page lacks", U'\u4E2D'},
        {"the blank of NUL", U' '},
    };
    for (auto c : none) EXPECT_EQ(cp437byte(c.u), -1) << c.what;
}

} // namespace
} // namespace vela
