// The text's character set: which byte sequences are UTF-8 characters, how a text splits into
// characters in each set, and what the first bytes of a file tell.
#include "support/harness.h"

#include "common/charset.h"

#include <string>

namespace vela::test {
namespace {

struct charsets : fixture {
    // UTF-8 mode takes both halves, the locale and the text's set; with either one missing the
    // text is handled as single bytes.
    void utf8() {
        setlocaleutf8(true);
        settextcharset(charset::utf8);
    }
};

// The pointer borrows the string's storage, so the string must outlive it and stay unchanged. The
// cast makes bytes from 0x80 up read as 128 to 255 even where char is signed.
const byte* at(const std::string& s) {
    return reinterpret_cast<const byte*>(s.data());
}
// Counts bytes, not characters: "caf\xC3\xA9" gives 5.
int size(const std::string& s) {
    return static_cast<int>(s.size());
}

// The bytes come from a C string literal, which ends at its first NUL, so a row cannot hold a zero
// byte.
struct seqcase {
    const char* what;
    std::string bytes;
    int len;        // what utf8seq gives: 0 when no valid sequence starts there
    char32_t point; // the code point when it does
};

// The invalid rows sit at the edges of the rules. C0 AF and E0 80 AF would both decode to 0x2F,
// which fits in one byte. ED 9F BF is U+D7FF and valid, while ED A0 80 would be U+D800, a
// surrogate. F4 8F BF BF is the last code point, and F4 90 80 80 would be 0x110000.
const seqcase seqcases[] = {
    {"ASCII", "A", 1, U'A'},
    {"two bytes", "\xC3\xA9", 2, U'\u00E9'},
    {"the lowest of two bytes", "\xC2\x80", 2, U'\u0080'},
    {"three bytes", "\xE2\x82\xAC", 3, U'\u20AC'},
    {"a CJK character", "\xE6\x97\xA5", 3, U'\u65E5'},
    {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
    {"the highest code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
    {"overlong two bytes", "\xC0\xAF", 0, 0},
    {"overlong two bytes, C1", "\xC1\xBF", 0, 0},
    {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
    {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
    {"a surrogate", "\xED\xA0\x80", 0, 0},
    {"the last before the surrogates", "\xED\x9F\xBF", 3, U'\uD7FF'},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
    {"a lead byte F5", "\xF5\x80\x80\x80", 0, 0},
    {"a lone continuation byte", "\x80", 0, 0},
    {"cut short", "\xE2\x82", 0, 0},
    {"broken by ASCII", "\xE2\x82x", 0, 0},
    {"a lead followed by a lead", "\xC3\xC3\xA9", 0, 0},
};

// The inline decoder of the drawing loops gives what utf8seq gives, for every lead byte and
// continuation bytes of each kind around it, cut short at each length.
TEST(utf8next, agrees_with_utf8seq) {
    // Continuation bytes run from 80 to BF. The pairs 8F/90 and 9F/A0 are there because the second
    // byte has a narrower range after E0, ED, F0 and F4; the other values lie at the ends of the
    // range or outside it.
    const byte tails[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (int lead = 0; lead < 256; ++lead)
        for (byte b1 : tails)
            for (byte b2 : tails)
                for (byte b3 : tails)
                    for (int n = 1; n <= 4; ++n) {
                        // All four bytes are filled whatever n is, so a decoder that reads past n
                        // can give a different length and fail here.
                        const byte p[4] = {static_cast<byte>(lead), b1, b2, b3};
                        char32_t want = 0, got = 0;
                        int len = utf8seq(p, n, &want);
                        ASSERT_EQ(utf8next(p, n, &got), len)
                            << std::hex << lead << " " << +b1 << " " << +b2 << " n " << n;
                        // Without a valid sequence the two decoders may leave different values in
                        // the code point, so only the lengths must agree.
                        if (len > 0) {
                            ASSERT_EQ(got, want) << std::hex << lead;
                        }
                    }
}

TEST_F(charsets, each_byte_sequence_is_a_character_only_when_it_is_valid_utf8) {
    for (const seqcase& c : seqcases) {
        char32_t u = 0;
        int len = utf8seq(at(c.bytes), size(c.bytes), &u);
        EXPECT_EQ(len, c.len) << c.what;
        if (c.len > 0) {
            EXPECT_EQ(u, c.point) << c.what;
            // Four bytes hold the longest sequence. The string is built only after utf8put has
            // filled the buffer, with its return value as the length.
            byte out[4];
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), utf8put(c.point, out)),
                      c.bytes.substr(0, c.len))
                << c.what << ": written back";
        }
    }
}

struct splitcase {
    const char* what;
    std::string text;
    std::vector<int> starts; // the index of each character in UTF-8 mode
};

// A byte that starts no valid sequence is a character of its own. In C3 A9 A9 z the pair is at 0,
// the stray A9 at 2 and z at 3; in C3 C3 A9 the first lead stands alone and the pair starts at 1.
const splitcase splitcases[] = {
    {"ASCII", "abc", {0, 1, 2}},
    {"accented", "caf\xC3\xA9!", {0, 1, 2, 3, 5}},
    {"mixed widths", "\xE6\x97\xA5\xF0\x9F\x98\x80x", {0, 3, 7}},
    {"a stray continuation byte", "\xC3\xA9\xA9z", {0, 2, 3}},
    {"a sequence cut by the end", "a\xE2\x82", {0, 1, 2}},
    {"an overlong form is three characters", "\xE0\x80\xAF", {0, 1, 2}},
    {"a lead before a lead", "\xC3\xC3\xA9", {0, 1}},
};

TEST_F(charsets, a_utf8_text_splits_into_its_characters_and_every_other_byte_stands_alone) {
    utf8();
    for (const splitcase& c : splitcases) {
        const byte* p = at(c.text);
        int n = size(c.text);
        std::vector<int> starts;
        // Ends only because chnext moves forward from every index below n.
        for (int i = 0; i < n; i = chnext(p, n, i)) starts.push_back(i);
        EXPECT_EQ(starts, c.starts) << c.what;
        EXPECT_EQ(chcount(p, n), static_cast<int>(c.starts.size())) << c.what;
        for (std::size_t k = 0; k < c.starts.size(); ++k) {
            // A character ends where the next one starts, the last one at n. The mixed row has
            // starts 0, 3, 7 and n 8, so its lengths are 3, 4 and 1.
            int end = k + 1 < c.starts.size() ? c.starts[k + 1] : n;
            EXPECT_EQ(chindex(p, n, static_cast<int>(k)), c.starts[k]) << c.what << " " << k;
            EXPECT_EQ(chbytes(p, n, c.starts[k]), end - c.starts[k]) << c.what << " " << k;
            for (int i = c.starts[k]; i < end; ++i)
                EXPECT_EQ(chbegin(p, n, i), c.starts[k]) << c.what << " byte " << i;
            EXPECT_EQ(chprev(p, n, end), c.starts[k]) << c.what << " before " << end;
        }
        // The ends hold: the index one past the last character is n, and stepping on from n or
        // back from 0 stays put.
        EXPECT_EQ(chindex(p, n, static_cast<int>(c.starts.size())), n) << c.what;
        EXPECT_EQ(chnext(p, n, n), n) << c.what;
        EXPECT_EQ(chprev(p, n, 0), 0) << c.what;
    }
}

TEST_F(charsets, a_code_page_437_text_and_a_utf8_text_outside_a_utf8_locale_are_bytes) {
    std::string text = "caf\xC3\xA9";
    const byte* p = at(text);
    for (bool locale : {false, true}) {
        setlocaleutf8(locale);
        // Each pass leaves out one of the two conditions: first the locale, then the text's set.
        // In UTF-8 mode the same text would have 4 characters, with bytes 3 and 4 forming one.
        settextcharset(locale ? charset::cp437 : charset::utf8);
        EXPECT_FALSE(utf8mode());
        EXPECT_EQ(chcount(p, size(text)), 5);
        EXPECT_EQ(chbytes(p, size(text), 3), 1);
        EXPECT_EQ(chbegin(p, size(text), 4), 4);
    }
}

struct detectcase {
    const char* what;
    std::string first; // the first bytes of the file
    detected found;
};

// A sequence cut by the end still counts as UTF-8, since the look-ahead may stop inside a
// character, but one broken by another byte does not, and a single bad byte outweighs all valid
// ones. The "5\n" is a literal of its own because a hex escape would take the 5 as another digit.
const detectcase detectcases[] = {
    {"nothing", "", detected::ascii},
    {"ASCII only", "plain text\nline two\n", detected::ascii},
    {"UTF-8 text",
     "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC"
     "5\n",
     detected::utf8},
    {"a UTF-8 sequence cut by the end of the look-ahead", "abc \xE2\x82", detected::utf8},
    {"a code page 437 box", "\xC9\xCD\xCD\xBB\n", detected::cp437},
    {"a code page 437 accent", "caf\x82\n", detected::cp437},
    {"one bad byte among valid UTF-8", "\xC3\xA9 \xE9 \xC3\xA9", detected::cp437},
    {"a sequence broken before the end", "\xE2\x82x", detected::cp437},
    {"an overlong form", "\xC0\xAF", detected::cp437},
    {"a surrogate", "\xED\xA0\x80", detected::cp437},
    {"a lead byte cut at the end after a bad one", "\xFF\xE2", detected::cp437},
};

TEST_F(charsets, the_first_bytes_of_a_file_tell_its_character_set) {
    for (const detectcase& c : detectcases)
        EXPECT_EQ(detectcharset(at(c.first), size(c.first)), c.found) << c.what;
}

TEST_F(charsets, the_boot_state_is_code_page_437_outside_a_utf8_locale) {
    // Both settings are moved off their boot values first, so the checks show that charsetboot
    // resets them.
    utf8();
    charsetboot();
    EXPECT_EQ(textcharset(), charset::cp437);
    EXPECT_FALSE(localeutf8());
    EXPECT_FALSE(utf8mode());
}

} // namespace
} // namespace vela::test
