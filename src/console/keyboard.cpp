// Key codes from the platform's keystroke pairs, through keytab.
#include "console/keyboard.h"

#include "common/charset.h"
#include "platform/pckeys.h"
#include "platform/scancodes.h"

namespace vela {

// The extended keys, in their stored order: the first row with the key's scan code gives its
// code; the row with scan code 0 ends the table and gives every other key's.
const keyentry keytab[] = {
    {scan::up, key::lineup},          // Up
    {scan::down, key::linedown},      // Down
    {scan::left, key::charleft},      // Left
    {scan::right, key::charright},    // Right
    {scan::home, key::screenedge},    // Home
    {scan::end, key::delbefore},      // End
    {scan::pgup, key::scrollup},      // PgUp
    {scan::pgdn, key::scrolldown},    // PgDn
    {scan::ins, key::openline},       // Ins
    {scan::del, key::delline},        // Del
    {scan::ctrlleft, key::linestart}, // Ctrl-Left
    {scan::ctrlright, key::lineend},  // Ctrl-Right
    {scan::f1, key::tocommand},       // F1
    {scan::f2, key::toedit},          // F2
    {scan::f3, key::gotoline},        // F3
    {scan::f4, key::toinsert},        // F4
    {scan::f5, key::deltoend},        // F5
    {scan::f6, key::undoline},        // F6
    {scan::f7, key::marktop},         // F7
    {scan::f8, key::markend},         // F8
    {scan::f9, key::pick},            // F9
    {scan::f10, key::put},            // F10
    {scan::alt1, key::split},         // Alt-1
    {scan::alt2, key::join},          // Alt-2
    {scan::alt3, key::kill},          // Alt-3
    {scan::alt4, key::search},        // Alt-4
    {scan::altminus, key::colleft},   // Alt-minus
    {scan::altequals, key::colright}, // Alt-equals
    {scan::ctrlpgup, key::leapup},    // Ctrl-PgUp
    {scan::ctrlpgdn, key::leapdn},    // Ctrl-PgDn
    {scan::u, key::undostep},         // Alt-U
    {scan::r, key::redostep},         // Alt-R
    {scan::backspace, key::undostep}, // Alt-Backspace
    {0, key::unknown},                // the end: any other extended key
};

int kbdread() {
    keypair k = pckeywait();
    if (k.scan == pastescan) return key::paste;
    if (k.scan == scan::greyminus) return key::record;
    if (k.scan == scan::greyplus) return key::replay;
    if (k.uni != 0 && utf8mode()) return key::unichar + static_cast<int>(k.uni);
    if (k.ch != 0) return k.ch;
    const keyentry* e = keytab;
    while (e->scan != 0 && e->scan != k.scan) ++e;
    return e->code;
}

int keypoll() {
    return pckeyready() ? kbdread() : -1;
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
