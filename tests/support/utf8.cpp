/*
 * Puts the process and the editor into UTF-8 mode for a test, feeds in characters as key events
 * and reads cells back as UTF-8. The order in utf8fixture matters: the locale is set before
 * pcnewlocale is called, and the text charset is chosen last. TearDown keeps the same order on the
 * way back.
 */
#include "support/utf8.h"

#include "common/charset.h"
#include "console/keyboard.h"
#include "platform/cp437.h"
#include "platform/pcgrid.h"
#include "platform/termkeys.h"
#include "platform/unicode.h"

#include <clocale>

namespace vela::test {

void utf8fixture::SetUp() {
    fixture::SetUp();
    // Copied into a string, since a later setlocale may overwrite what the returned pointer shows.
    oldlocale = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    pcnewlocale();
    textutf8(true);
}

void utf8fixture::TearDown() {
    fixture::TearDown();
    std::setlocale(LC_CTYPE, oldlocale.c_str());
    pcnewlocale();
    charsetboot();
}

void textutf8(bool on) {
    setlocaleutf8(true);
    settextcharset(on ? charset::utf8 : charset::cp437);
}

namespace {

std::string utf8of(char32_t u) {
    char s[4];
    return std::string(s, static_cast<std::size_t>(pcutf8put(u, s)));
}

} // namespace

void typechars(const char* text) {
    const byte* p = bytes(text);
    for (int i = 0; p[i] != 0;) {
        char32_t u;
        int n = utf8seq(p + i, 4, &u);
        if (n <= 1) {
            press(p[i]);
            ++i;
            continue;
        }
        int b = cp437byte(u);
        // A character with a code page 437 byte carries both that byte and u; one without goes out
        // under unknownscan with byte 0.
        headlesspush(b < 0 ? keypair{unknownscan, 0, u} : keypair{0, static_cast<byte>(b), u});
        i += n;
    }
}

int codeof(const char* character) {
    char32_t u;
    int n = utf8seq(bytes(character), 4, &u);
    return n > 1 ? key::unichar + static_cast<int>(u) : bytes(character)[0];
}

std::string shown(int r) {
    std::string s;
    for (int c = 0; c < gridcols; ++c) {
        cell x = pccell(r, c);
        // The left half already gave the character, so a wide one appears once for its two cells.
        if (x.half == righthalf) continue;
        s += x.uni != 0    ? utf8of(x.uni)
             : x.ch < 0x80 ? std::string(1, static_cast<char>(x.ch))
                           : utf8of(cp437glyph(x.ch));
    }
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string shownat(int r, int col) {
    cell x = pccell(r, col);
    if (x.half == righthalf) return "(right half)";
    return x.uni != 0    ? utf8of(x.uni)
           : x.ch < 0x80 ? std::string(1, static_cast<char>(x.ch))
                         : utf8of(cp437glyph(x.ch));
}

} // namespace vela::test
