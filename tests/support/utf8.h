// What the tests of UTF-8 texts share: a UTF-8 text in a UTF-8 locale for the life of a test,
// characters typed as the terminal hands them over, and the rows as the terminal shows them.
#pragma once

#include "support/harness.h"

#include <string>

namespace vela::test {

// A fresh editor (as fixture) with the text in UTF-8 and the process in the C.UTF-8 locale,
// which the widths of the characters come from; the locale is put back afterwards.
struct utf8fixture : fixture {
    void SetUp() override;
    void TearDown() override;
    std::string oldlocale;
};

// The text's set UTF-8 in a UTF-8 locale, or (false) code page 437, as a command would set it.
void textutf8(bool on);

// Queues each character of the UTF-8 text as a key, as the terminal backend hands it over: a
// character from U+0080 up with its code page 437 byte, or the unknown key's scan code.
void typechars(const char* text);
// The key code of the UTF-8 character at the start of the text, as the keyboard gives it in UTF-8
// mode.
int codeof(const char* character);

// Row r as the terminal shows it, in UTF-8: a cell's Unicode character, or its byte's code page
// 437 glyph (an ASCII byte as itself); the right half of a wide character adds nothing. Trailing
// blanks dropped.
std::string shown(int r);
// What cell (r, col) shows, in UTF-8 as shown() gives it.
std::string shownat(int r, int col);

} // namespace vela::test
