// The shared helpers: numbers read from text, case folding, minimum and maximum, the load
// values of the scratch line and the marks.
#include "support/harness.h"

#include "buffer/marks.h"

#include "common/common.h"

namespace vela::test {
namespace {

struct common : fixture {};

struct numcase {
    const char* text;
    int found;          // what getnum returns
    std::int16_t value; // the value afterwards (the untouched marker when nothing was found)
};

constexpr std::int16_t untouched = 4242;

const numcase numcases[] = {
    {"123", 1, 123},
    {"0", 1, 0},
    {"007", 1, 7},
    {"12x", 1, 12},       // what follows the digits is not looked at
    {"5 6", 1, 5},        // the run stops at the blank
    {"32767", 1, 32767},  // the largest value that needs no wrap
    {"32768", 1, -32768}, // wraps and reads as signed
    {"40000", 1, -25536},
    {"65535", 1, -1},
    {"65536", 1, 0},
    {"99999", 1, -31073},  // 99999 mod 65536 = 34463, read as signed
    {"4294967297", 1, 1},  // 2^32 + 1: the wrap is modulo 65536 at every digit
    {"", 0, untouched},    // the end of the text is not a digit
    {" 5", 0, untouched},  // a blank is not skipped
    {"\t5", 0, untouched}, // nor a tab
    {"-5", 0, untouched},  // no sign
    {"+5", 0, untouched},  // no sign
    {"/", 0, untouched},   // the byte below '0'
    {":", 0, untouched},   // the byte above '9'
    {"\xb0"
     "1",
     0, untouched}, // a byte above 127 is not a digit either
};

TEST_F(common, getnum_reads_a_run_of_digits_in_16_bits) {
    for (const numcase& c : numcases) {
        std::int16_t v = untouched;
        EXPECT_EQ(getnum(bytes(c.text), &v), c.found) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
}

TEST_F(common, lowcase_folds_only_capitals) {
    const struct {
        int code, folded;
    } cases[] = {
        {'A', 'a'},
        {'M', 'm'},
        {'Z', 'z'},
        {'@', '@'},
        {'[', '['},
        {'a', 'a'},
        {'z', 'z'},
        {'0', '0'},
        {0, 0},
        {255, 255},
        {'A' + 128, 'A' + 128},
    };
    for (const auto& c : cases) EXPECT_EQ(lowcase(c.code), c.folded) << c.code;
}

TEST_F(common, imax_and_imin_are_signed) {
    const struct {
        std::int16_t a, b, larger, smaller;
    } cases[] = {
        {1, 2, 2, 1},
        {2, 1, 2, 1},
        {-1, 1, 1, -1},
        {5, 5, 5, 5},
        {-32768, 32767, 32767, -32768},
        {-3, -7, -3, -7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imax(c.a, c.b), c.larger) << c.a << ' ' << c.b;
        EXPECT_EQ(imin(c.a, c.b), c.smaller) << c.a << ' ' << c.b;
    }
}

TEST_F(common, a_marked_block_does_not_survive_a_new_start) {
    setmarktop(3);
    setmarkend(7);
    boot();
    EXPECT_EQ(marktop, -1);
    EXPECT_EQ(markend, -1);
}

} // namespace
} // namespace vela::test
