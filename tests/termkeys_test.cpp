// The terminal's key reader on bracketed paste, fed through a pipe in pieces as reads would
// bring them: the start and the end of a paste, CR LF, and UTF-8 characters split at every
// place; the text turned into code page 437 with one CR a line break; keys before and after.
#include "platform/termkeys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <unistd.h>
#include <vector>

namespace vela {
namespace {

struct termkeys : ::testing::Test {
    int fd[2] = {-1, -1};
    std::string oldlocale;

    void SetUp() override {
        oldlocale = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        ASSERT_EQ(pipe(fd), 0);
        tkstart(false);
    }
    void TearDown() override {
        tkstop();
        close(fd[0]);
        close(fd[1]);
        std::setlocale(LC_ALL, oldlocale.c_str());
    }

    void feed(const std::string& bytes) {
        ASSERT_EQ(write(fd[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ASSERT_EQ(tkfeed(fd[0]), static_cast<int>(bytes.size()));
    }

    // Decodes the pieces, read one at a time as the decoder asks for more, into a trace: each
    // key as k(scan,char) (k(scan,char,U+n) with the character typed, in decimal), the start of a
    // paste as [, its text as it comes (in UTF-8 with utf8),
    // its end as ].
    std::string decode(const std::vector<std::string>& pieces, bool utf8 = false) {
        std::string trace;
        std::size_t next = 0;
        bool inpaste = false;
        for (;;) {
            bool last = next == pieces.size();
            if (tkpasting()) {
                std::uint8_t out[4];
                int n = tkpaste(out, sizeof out, utf8);
                trace.append(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
                if (n > 0) continue;
                if (!tkpasting()) continue;
                if (last) return trace + "(unended)";
                feed(pieces[next++]);
                continue;
            }
            if (inpaste) {
                trace += "]";
                inpaste = false;
            }
            keypair k;
            int r = tkdecode(&k, last);
            if (r == 1) {
                if (k.scan == pastescan) {
                    trace += "[";
                    inpaste = true;
                } else {
                    trace += "k(" + std::to_string(k.scan) + "," + std::to_string(k.ch);
                    if (k.uni != 0) trace += ",U+" + std::to_string(k.uni);
                    trace += ")";
                }
                continue;
            }
            if (last) return trace;
            feed(pieces[next++]);
        }
    }
};

// Splits s at i and j (0 <= i <= j <= size) into up to three pieces.
std::vector<std::string> split(const std::string& s, std::size_t i, std::size_t j) {
    std::vector<std::string> v;
    for (const std::string& p : {s.substr(0, i), s.substr(i, j - i), s.substr(j)})
        if (!p.empty()) v.push_back(p);
    return v;
}

TEST_F(termkeys, a_paste_split_anywhere_is_the_same) {
    // 'a', a paste of two lines (CR LF, then LF) with e-acute, a double line and a control
    // byte, then 'b'.
    const std::string input = "a\033[200~x\r\ny\xc3\xa9\xe2\x95\x90\x01\nz\033[201~b";
    const std::string want = "k(30,97)[x\ry\x82\xcd\rz]k(48,98)";
    for (std::size_t i = 0; i <= input.size(); ++i)
        for (std::size_t j = i; j <= input.size(); ++j) {
            tkstop();
            tkstart(false);
            EXPECT_EQ(decode(split(input, i, j)), want) << "split at " << i << " and " << j;
        }
}

TEST_F(termkeys, the_text_of_a_paste) {
    const struct {
        const char* name;
        std::string text, want;
    } cases[] = {
        {"CR, LF and CR LF each one line break", "1\r2\n3\r\n4\n\r5", "1\r2\r3\r4\r\r5"},
        {"keys in a paste are text", "\033[A\033OP\x7f\t", "[AOP\t"},
        {"no glyph in code page 437", "\xe2\x82\xac", "?"},
        {"not UTF-8", "\xff", "?"},
        {"a paste start inside a paste is text", "\033[200~", "[200~"},
    };
    for (const auto& c : cases) {
        tkstop();
        tkstart(false);
        EXPECT_EQ(decode({"\033[200~" + c.text + "\033[201~"}), "[" + c.want + "]") << c.name;
    }
}

TEST_F(termkeys, a_utf8_paste_split_anywhere_is_the_same) {
    const std::string input =
        "a\033[200~x\r\ny\xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80\x01\nz\033[201~b";
    const std::string want = "k(30,97)[x\ry\xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80\rz]k(48,98)";
    for (std::size_t i = 0; i <= input.size(); ++i)
        for (std::size_t j = i; j <= input.size(); ++j) {
            tkstop();
            tkstart(false);
            EXPECT_EQ(decode(split(input, i, j), true), want) << "split at " << i << " and " << j;
        }
}

TEST_F(termkeys, the_text_of_a_utf8_paste) {
    const struct {
        const char* name;
        std::string text, want;
    } cases[] = {
        {"characters without a code page 437 glyph are kept", "\xe2\x82\xac\xe6\x97\xa5",
         "\xe2\x82\xac\xe6\x97\xa5"},
        {"C1 controls are left out like the others",
         "a\xc2\x85\xc2\x9b"
         "b",
         "ab"},
        {"a byte that is no UTF-8 is U+FFFD",
         "a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},
        {"a sequence cut short is U+FFFD",
         "a\xe2\x82"
         "b",
         "a\xef\xbf\xbd\xef\xbf\xbd"
         "b"},
        {"line breaks as before", "1\r\n2", "1\r2"},
    };
    for (const auto& c : cases) {
        tkstop();
        tkstart(false);
        EXPECT_EQ(decode({"\033[200~" + c.text + "\033[201~"}, true), "[" + c.want + "]") << c.name;
    }
}

TEST_F(termkeys, a_typed_character_comes_with_its_code_point) {
    const struct {
        const char* name;
        std::string typed, want;
    } cases[] = {
        {"with a code page 437 glyph", "\xc3\xa9", "k(0,130,U+233)"},
        {"without one", "\xe2\x82\xac", "k(255,0,U+8364)"},
        {"four bytes", "\xf0\x9f\x98\x80", "k(255,0,U+128512)"},
        {"a C1 control", "\xc2\x85", "k(255,0,U+133)"},
        {"ASCII as before", "a", "k(30,97)"},
        {"split in two reads", "\xe6\x97", "k(255,0,U+26085)"},
    };
    for (const auto& c : cases) {
        tkstop();
        tkstart(false);
        std::vector<std::string> pieces{c.typed};
        if (std::string(c.name) == "split in two reads") pieces = {"\xe6", "\x97\xa5"};
        EXPECT_EQ(decode(pieces), c.want) << c.name;
    }
}

TEST_F(termkeys, the_end_of_a_paste_whose_start_was_lost_is_no_key) {
    EXPECT_EQ(decode({"\033[201~q"}), "k(16,113)");
}

TEST_F(termkeys, a_paste_that_never_ends_takes_the_rests_text) {
    EXPECT_EQ(decode({"\033[200~abc", "\033[20"}), "[abc(unended)");
    tkendpaste();
    keypair k;
    EXPECT_EQ(tkdecode(&k, true), 1); // what follows is keys again
}

} // namespace
} // namespace vela
