#include "support/harness.h"

#include "console/keyboard.h"
#include "platform/screen.h"
#include "shell/boot.h"

namespace vela::test {

keypair pairfor(int code) {
    if (code == key::record) return {0x4A, '-'};
    if (code == key::replay) return {0x4E, '+'};
    if (code == key::unknown) return {0x54, 0};
    if (code >= 128) {
        for (const keyentry* e = keytab; e->scan != 0; ++e)
            if (e->code == code) return {e->scan, 0};
    }
    switch (code) {
    case key::enter: return {0x1C, 13};
    case key::esc: return {0x01, 27};
    case key::bksp: return {0x0E, 8};
    case key::tab: return {0x0F, 9};
    default: return {0x39, static_cast<std::uint8_t>(code)};
    }
}

void press(int code) {
    headlesspush(pairfor(code));
}

void press(std::initializer_list<int> codes) {
    for (int c : codes) press(c);
}

void type(const char* text) {
    for (; *text; ++text) press(static_cast<unsigned char>(*text));
}

void typeahead(int code, int delay) {
    headlesspush(pairfor(code), delay);
}

std::string row(int r) {
    std::string s(gridcols, ' ');
    for (int c = 0; c < gridcols; ++c) s[c] = static_cast<char>(pccell(r, c).ch);
    return s;
}

std::string text(int r) {
    std::string s = row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::uint8_t attr(int r, int c) {
    return pccell(r, c).attr;
}

std::pair<int, int> cursor() {
    int r, c;
    pcgetcursor(&r, &c);
    return {r, c};
}

void boot() {
    headlessclear();
    headlessonempty(nullptr);
    bootall();
}

} // namespace vela::test
