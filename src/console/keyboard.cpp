// Key codes from the platform's keystroke pairs, through keytab.
#include "console/keyboard.h"

#include "common/charset.h"
#include "platform/pckeys.h"

namespace vela {

// clang-format off
const keyentry keytab[] = {
    {0x48, 21},  {0x50, 4},   {0x4B, 25},  {0x4D, 18}, {0x47, 6},   {0x4F, 127}, {0x49, 15},
    {0x51, 7},   {0x52, 10},  {0x53, 26},  {0x73, 11}, {0x74, 12},  {0x3B, 27},  {0x3C, 5},
    {0x3D, 17},  {0x3E, 14},  {0x3F, 20},  {0x40, 24}, {0x41, 200}, {0x42, 201}, {0x43, 203},
    {0x44, 202}, {0x78, 19},  {0x79, 16},  {0x7A, 1},  {0x7B, 2},   {0x82, 206}, {0x83, 207},
    {0x84, 208}, {0x76, 209},
    // Alt-U, Alt-R and Alt-Backspace: undo and redo, with codes above the bytes.
    {0x16, key::undostep}, {0x13, key::redostep}, {0x0E, key::undostep},
    {0x00, 255},
};
// clang-format on

namespace {

constexpr unsigned char greyminus = 0x4A;
constexpr unsigned char greyplus = 0x4E;

} // namespace

int kbdread() {
    keypair k = pckeywait();
    if (k.scan == pastescan) return key::paste;
    if (k.scan == greyminus) return key::record;
    if (k.scan == greyplus) return key::replay;
    if (k.uni != 0 && utf8mode()) return key::unichar + static_cast<int>(k.uni);
    if (k.ch != 0) return k.ch;
    const keyentry* e = keytab;
    while (e->scan != 0 && e->scan != k.scan) ++e;
    return e->code;
}

int kbdpoll() {
    return pckeyready() ? kbdread() : 0;
}

int keypoll() {
    int code = kbdpoll();
    return code == 0 ? -1 : code;
}

int kbdpace(int ms) {
    return pckeyidle(ms);
}

int kbdwaitfd(int fd, int ms, int keys) {
    return pcwaitfd(fd, ms, keys);
}

int kbdpaste(byte* out, int size) {
    return pcpaste(out, size, utf8mode());
}

} // namespace vela
