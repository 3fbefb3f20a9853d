// The key table and the key reader of the terminal backend. Each terminal key is known by the
// sequence its terminfo name gives, and by the sequences xterm and its kin send where nothing
// else has them; each key gives one PC keystroke pair. The reader takes the input in as large
// pieces as the terminal gives (a burst of keys in one read) and decodes it itself.
#include "platform/termkeys.h"

#include "platform/cp437.h"
#include "platform/scancodes.h"
#include "platform/unicode.h"

#include <curses.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>

namespace vela {

namespace {

constexpr keypair unknown{unknownscan, 0};
constexpr keypair esc{scan::esc, 27};
constexpr keypair greyminus{scan::greyminus, '-'};
constexpr keypair greyplus{scan::greyplus, '+'};

enum class term { any, linuxonly };

struct termkey {
    term where;
    const char* cap;     // terminfo name of the key, or nullptr
    const char* seqs[4]; // what terminals send for it, kept where no other key has them
    keypair pair;        // the key on its own (Shift is ignored, as on the PC)
    keypair alt;         // the key after Esc, that is with Alt
};

// clang-format off
const termkey keytable[] = {
    // The Linux console's keypad in application mode; first, so that these sequences are not
    // taken for xterm's F1 to F4 below.
    {term::linuxonly, nullptr, {"\033OP"}, {scan::numlock, 0}, unknown},   // NumLock
    {term::linuxonly, nullptr, {"\033OQ"}, {scan::slash, '/'}, unknown},
    {term::linuxonly, nullptr, {"\033OR"}, {scan::padstar, '*'}, unknown},
    {term::linuxonly, nullptr, {"\033OS"}, greyminus, unknown},
    {term::linuxonly, nullptr, {"\033Ol"}, greyplus, unknown},

    // Cursor and editing keys.
    {term::any, "kcuu1", {"\033[A", "\033OA"}, {scan::up, 0}, {scan::altup, 0}},
    {term::any, "kcud1", {"\033[B", "\033OB"}, {scan::down, 0}, {scan::altdown, 0}},
    {term::any, "kcub1", {"\033[D", "\033OD"}, {scan::left, 0}, {scan::altleft, 0}},
    {term::any, "kcuf1", {"\033[C", "\033OC"}, {scan::right, 0}, {scan::altright, 0}},
    {term::any, "khome", {"\033[H", "\033OH", "\033[1~", "\033[7~"},
     {scan::home, 0}, {scan::althome, 0}},
    {term::any, "kend",  {"\033[F", "\033OF", "\033[4~", "\033[8~"},
     {scan::end, 0}, {scan::altend, 0}},
    {term::any, "kpp",   {"\033[5~"}, {scan::pgup, 0}, {scan::altpgup, 0}},
    {term::any, "knp",   {"\033[6~"}, {scan::pgdn, 0}, {scan::altpgdn, 0}},
    {term::any, "kich1", {"\033[2~"}, {scan::ins, 0}, {scan::altins, 0}},
    {term::any, "kdch1", {"\033[3~"}, {scan::del, 0}, {scan::altdel, 0}},
    {term::any, "kcbt",  {"\033[Z"}, {scan::tab, 0}, unknown},        // Shift-Tab
    {term::any, "kbeg",  {"\033OE", "\033[E"}, {scan::center, 0}, unknown}, // keypad 5, NumLock off

    // With Shift: as without.
    {term::any, "kri",  {"\033[1;2A"}, {scan::up, 0}, unknown},
    {term::any, "kUP",  {}, {scan::up, 0}, unknown},
    {term::any, "kind", {"\033[1;2B"}, {scan::down, 0}, unknown},
    {term::any, "kDN",  {}, {scan::down, 0}, unknown},
    {term::any, "kLFT", {"\033[1;2D"}, {scan::left, 0}, unknown},
    {term::any, "kRIT", {"\033[1;2C"}, {scan::right, 0}, unknown},
    {term::any, "kHOM", {"\033[1;2H"}, {scan::home, 0}, unknown},
    {term::any, "kEND", {"\033[1;2F"}, {scan::end, 0}, unknown},
    {term::any, "kPRV", {"\033[5;2~"}, {scan::pgup, 0}, unknown},
    {term::any, "kNXT", {"\033[6;2~"}, {scan::pgdn, 0}, unknown},
    {term::any, "kIC",  {"\033[2;2~"}, {scan::ins, 0}, unknown},
    {term::any, "kDC",  {"\033[3;2~"}, {scan::del, 0}, unknown},

    // With Ctrl.
    {term::any, "kUP5",  {"\033[1;5A"}, {scan::ctrlup, 0}, unknown},
    {term::any, "kDN5",  {"\033[1;5B"}, {scan::ctrldown, 0}, unknown},
    {term::any, "kLFT5", {"\033[1;5D", "\033Od"}, {scan::ctrlleft, 0}, unknown},
    {term::any, "kRIT5", {"\033[1;5C", "\033Oc"}, {scan::ctrlright, 0}, unknown},
    {term::any, "kHOM5", {"\033[1;5H"}, {scan::ctrlhome, 0}, unknown},
    {term::any, "kEND5", {"\033[1;5F"}, {scan::ctrlend, 0}, unknown},
    {term::any, "kPRV5", {"\033[5;5~", "\033[5^"}, {scan::ctrlpgup, 0}, unknown},
    {term::any, "kNXT5", {"\033[6;5~", "\033[6^"}, {scan::ctrlpgdn, 0}, unknown},
    {term::any, "kIC5",  {"\033[2;5~"}, {scan::ctrlins, 0}, unknown},
    {term::any, "kDC5",  {"\033[3;5~"}, {scan::ctrldel, 0}, unknown},

    // With Alt, as xterm sends them.
    {term::any, "kUP3",  {"\033[1;3A"}, {scan::altup, 0}, unknown},
    {term::any, "kDN3",  {"\033[1;3B"}, {scan::altdown, 0}, unknown},
    {term::any, "kLFT3", {"\033[1;3D"}, {scan::altleft, 0}, unknown},
    {term::any, "kRIT3", {"\033[1;3C"}, {scan::altright, 0}, unknown},
    {term::any, "kHOM3", {"\033[1;3H"}, {scan::althome, 0}, unknown},
    {term::any, "kEND3", {"\033[1;3F"}, {scan::altend, 0}, unknown},
    {term::any, "kPRV3", {"\033[5;3~"}, {scan::altpgup, 0}, unknown},
    {term::any, "kNXT3", {"\033[6;3~"}, {scan::altpgdn, 0}, unknown},
    {term::any, "kIC3",  {"\033[2;3~"}, {scan::altins, 0}, unknown},
    {term::any, "kDC3",  {"\033[3;3~"}, {scan::altdel, 0}, unknown},

    // Function keys. F11 and F12 stand in for the grey keypad minus and plus, which some
    // terminals cannot send.
    {term::any, "kf1",  {"\033OP", "\033[11~", "\033[[A"}, {scan::f1, 0}, {scan::altf1, 0}},
    {term::any, "kf2",  {"\033OQ", "\033[12~", "\033[[B"}, {scan::f2, 0}, {scan::altf2, 0}},
    {term::any, "kf3",  {"\033OR", "\033[13~", "\033[[C"}, {scan::f3, 0}, {scan::altf3, 0}},
    {term::any, "kf4",  {"\033OS", "\033[14~", "\033[[D"}, {scan::f4, 0}, {scan::altf4, 0}},
    {term::any, "kf5",  {"\033[15~", "\033[[E"}, {scan::f5, 0}, {scan::altf5, 0}},
    {term::any, "kf6",  {"\033[17~"}, {scan::f6, 0}, {scan::altf6, 0}},
    {term::any, "kf7",  {"\033[18~"}, {scan::f7, 0}, {scan::altf7, 0}},
    {term::any, "kf8",  {"\033[19~"}, {scan::f8, 0}, {scan::altf8, 0}},
    {term::any, "kf9",  {"\033[20~"}, {scan::f9, 0}, {scan::altf9, 0}},
    {term::any, "kf10", {"\033[21~"}, {scan::f10, 0}, {scan::altf10, 0}},
    {term::any, "kf11", {"\033[23~"}, greyminus, unknown},
    {term::any, "kf12", {"\033[24~"}, greyplus, unknown},
    {term::any, "kf13", {"\033[1;2P"}, {scan::shiftf1, 0}, unknown},      // Shift-F1 to Shift-F10
    {term::any, "kf14", {"\033[1;2Q"}, {scan::shiftf2, 0}, unknown},
    {term::any, "kf15", {"\033[1;2R"}, {scan::shiftf3, 0}, unknown},
    {term::any, "kf16", {"\033[1;2S"}, {scan::shiftf4, 0}, unknown},
    {term::any, "kf17", {"\033[15;2~"}, {scan::shiftf5, 0}, unknown},
    {term::any, "kf18", {"\033[17;2~"}, {scan::shiftf6, 0}, unknown},
    {term::any, "kf19", {"\033[18;2~"}, {scan::shiftf7, 0}, unknown},
    {term::any, "kf20", {"\033[19;2~"}, {scan::shiftf8, 0}, unknown},
    {term::any, "kf21", {"\033[20;2~"}, {scan::shiftf9, 0}, unknown},
    {term::any, "kf22", {"\033[21;2~"}, {scan::shiftf10, 0}, unknown},
    {term::any, "kf25", {"\033[1;5P"}, {scan::ctrlf1, 0}, unknown},      // Ctrl-F1 to Ctrl-F10
    {term::any, "kf26", {"\033[1;5Q"}, {scan::ctrlf2, 0}, unknown},
    {term::any, "kf27", {"\033[1;5R"}, {scan::ctrlf3, 0}, unknown},
    {term::any, "kf28", {"\033[1;5S"}, {scan::ctrlf4, 0}, unknown},
    {term::any, "kf29", {"\033[15;5~"}, {scan::ctrlf5, 0}, unknown},
    {term::any, "kf30", {"\033[17;5~"}, {scan::ctrlf6, 0}, unknown},
    {term::any, "kf31", {"\033[18;5~"}, {scan::ctrlf7, 0}, unknown},
    {term::any, "kf32", {"\033[19;5~"}, {scan::ctrlf8, 0}, unknown},
    {term::any, "kf33", {"\033[20;5~"}, {scan::ctrlf9, 0}, unknown},
    {term::any, "kf34", {"\033[21;5~"}, {scan::ctrlf10, 0}, unknown},
    {term::any, "kf49", {"\033[1;3P"}, {scan::altf1, 0}, unknown},      // Alt-F1 to Alt-F10
    {term::any, "kf50", {"\033[1;3Q"}, {scan::altf2, 0}, unknown},
    {term::any, "kf51", {"\033[1;3R"}, {scan::altf3, 0}, unknown},
    {term::any, "kf52", {"\033[1;3S"}, {scan::altf4, 0}, unknown},
    {term::any, "kf53", {"\033[15;3~"}, {scan::altf5, 0}, unknown},
    {term::any, "kf54", {"\033[17;3~"}, {scan::altf6, 0}, unknown},
    {term::any, "kf55", {"\033[18;3~"}, {scan::altf7, 0}, unknown},
    {term::any, "kf56", {"\033[19;3~"}, {scan::altf8, 0}, unknown},
    {term::any, "kf57", {"\033[20;3~"}, {scan::altf9, 0}, unknown},
    {term::any, "kf58", {"\033[21;3~"}, {scan::altf10, 0}, unknown},

    // The keypad in application mode, as xterm and tmux send it: its characters, with the
    // keypad's scan codes, so that its minus and plus are the grey keys.
    {term::any, "kpSUB", {"\033Om"}, greyminus, unknown},
    {term::any, "kpADD", {"\033Ok"}, greyplus, unknown},
    {term::any, "kpMUL", {"\033Oj"}, {scan::padstar, '*'}, unknown},
    {term::any, "kpDIV", {"\033Oo"}, {scan::slash, '/'}, unknown},
    {term::any, "kpDOT", {"\033On"}, {scan::del, '.'}, unknown},
    {term::any, "kpCMA", {"\033Ol"}, {scan::comma, ','}, unknown},
    {term::any, "kent",  {"\033OM"}, {scan::enter, 13}, {scan::enter, 0}},
    {term::any, nullptr, {"\033OX"}, {scan::equals, '='}, unknown},
    {term::any, "kpZRO", {"\033Op"}, {scan::ins, '0'}, unknown},
    {term::any, nullptr, {"\033Oq"}, {scan::end, '1'}, unknown},
    {term::any, nullptr, {"\033Or"}, {scan::down, '2'}, unknown},
    {term::any, nullptr, {"\033Os"}, {scan::pgdn, '3'}, unknown},
    {term::any, nullptr, {"\033Ot"}, {scan::left, '4'}, unknown},
    {term::any, nullptr, {"\033Ou"}, {scan::center, '5'}, unknown},
    {term::any, nullptr, {"\033Ov"}, {scan::right, '6'}, unknown},
    {term::any, nullptr, {"\033Ow"}, {scan::home, '7'}, unknown},
    {term::any, nullptr, {"\033Ox"}, {scan::up, '8'}, unknown},
    {term::any, nullptr, {"\033Oy"}, {scan::pgup, '9'}, unknown},
};
// clang-format on

// Scan codes of the US keyboard for the printable characters 20h to 7Eh.
// clang-format off
constexpr std::uint8_t asciiscan[95] = {
    scan::space, scan::digit1, scan::quote, scan::digit3, scan::digit4,  // space ! " # $
    scan::digit5, scan::digit7, scan::quote, scan::digit9, scan::digit0,  // % & ' ( )
    scan::digit8, scan::equals, scan::comma, scan::minus, scan::period, scan::slash,  // * + , - . /
    scan::digit0, scan::digit1, scan::digit2, scan::digit3, scan::digit4,  // 0 1 2 3 4
    scan::digit5, scan::digit6, scan::digit7, scan::digit8, scan::digit9,  // 5 6 7 8 9
    scan::semicolon, scan::semicolon, scan::comma, scan::equals, scan::period,  // : ; < = >
    scan::slash, scan::digit2, scan::a, scan::b, scan::c, scan::d,  // ? @ A B C D
    scan::e, scan::f, scan::g, scan::h, scan::i, scan::j,  // E F G H I J
    scan::k, scan::l, scan::m, scan::n, scan::o, scan::p,  // K L M N O P
    scan::q, scan::r, scan::s, scan::t, scan::u, scan::v,  // Q R S T U V
    scan::w, scan::x, scan::y, scan::z, scan::lbracket, scan::backslash,  // W X Y Z [ backslash
    scan::rbracket, scan::digit6, scan::minus, scan::backquote, scan::a, scan::b,  // ] ^ _ ` a b
    scan::c, scan::d, scan::e, scan::f, scan::g, scan::h,  // c d e f g h
    scan::i, scan::j, scan::k, scan::l, scan::m, scan::n,  // i j k l m n
    scan::o, scan::p, scan::q, scan::r, scan::s, scan::t,  // o p q r s t
    scan::u, scan::v, scan::w, scan::x, scan::y, scan::z,  // u v w x y z
    scan::lbracket, scan::backslash, scan::rbracket, scan::backquote,  // { | } ~
};
// clang-format on

// Scan codes for the control characters 00h to 1Fh: Ctrl with a letter gives the letter's.
// clang-format off
constexpr std::uint8_t controlscan[32] = {
    scan::digit2, scan::a, scan::b, scan::c, scan::d, scan::e,  // ^@ ^A ^B ^C ^D ^E
    scan::f, scan::g, scan::backspace, scan::tab, scan::j, scan::k,  // ^F ^G ^H ^I ^J ^K
    scan::l, scan::enter, scan::n, scan::o, scan::p, scan::q,  // ^L ^M ^N ^O ^P ^Q
    scan::r, scan::s, scan::t, scan::u, scan::v, scan::w,  // ^R ^S ^T ^U ^V ^W
    scan::x, scan::y, scan::z, scan::esc, scan::backslash, scan::rbracket,  // ^X ^Y ^Z ^[ ^\ ^]
    scan::digit6, scan::minus,  // ^^ ^_
};
// clang-format on

// The sequences of the keys, as a tree of bytes: each node one byte of a sequence, its
// children the bytes that may follow; a node that ends a sequence names its key.
struct node {
    std::uint8_t byte;
    std::int16_t child;   // first node of the next byte, -1 if none
    std::int16_t sibling; // next node for the same position, -1 if none
    std::int16_t key;     // index into keytable of the key whose sequence ends here, or -1
};
constexpr int maxnodes = 2048;
node nodes[maxnodes];
int nnodes;

constexpr int maxseq = 16; // longest sequence kept

// Input read and not yet turned into keys.
constexpr int bufsize = 512;
unsigned char inbuf[bufsize];
int inhead, intail;

// The sequences around a paste's text.
constexpr char pastestart[] = "\033[200~";
constexpr char pasteend[] = "\033[201~";
constexpr int pastemark = 6;
bool pasting; // between the start and the end of a paste
bool aftercr; // the last byte of the paste's text was a CR, so an LF now ends no line

int childof(int n, std::uint8_t b) {
    for (int c = nodes[n].child; c >= 0; c = nodes[c].sibling)
        if (nodes[c].byte == b) return c;
    return -1;
}

// Adds a child at the end of the node's children, so that the keys listed first in the table
// (the cursor keys) are found first.
int addchild(int n, std::uint8_t b) {
    if (nnodes == maxnodes) return -1;
    nodes[nnodes] = node{b, -1, -1, -1};
    std::int16_t* link = &nodes[n].child;
    while (*link >= 0) link = &nodes[*link].sibling;
    *link = static_cast<std::int16_t>(nnodes);
    return nnodes++;
}

// Adds a sequence for the key, unless the sequence or a part of it names a key already; the
// first key to claim a sequence keeps it. Only sequences that start with Esc are keys; single
// characters (Backspace as ^? or ^H, Suspend as ^Z) stay the characters they are.
void addsequence(const char* s, int key) {
    int len = static_cast<int>(std::strlen(s));
    if (len < 2 || len > maxseq || s[0] != '\033') return;
    int n = 0;
    for (int i = 0; i < len; ++i) {
        if (nodes[n].key >= 0) return;
        int c = childof(n, static_cast<std::uint8_t>(s[i]));
        if (c < 0) c = addchild(n, static_cast<std::uint8_t>(s[i]));
        if (c < 0) return;
        n = c;
    }
    if (nodes[n].key < 0 && nodes[n].child < 0) nodes[n].key = static_cast<std::int16_t>(key);
}

bool applies(const termkey& k, bool linuxconsole) {
    return k.where == term::any || linuxconsole;
}

const char* capability(const char* cap) {
    if (!cap) return nullptr;
    const char* s = tigetstr(cap);
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

keypair charpair(char32_t c) {
    if (c < 0x20) return keypair{controlscan[c], static_cast<std::uint8_t>(c)};
    if (c < 0x7F) return keypair{asciiscan[c - 0x20], static_cast<std::uint8_t>(c)};
    if (c == 0x7F) return keypair{scan::backspace, 8}; // Backspace, as byte 8
    int b = cp437byte(c);
    return b < 0 ? keypair{unknownscan, 0, c} : keypair{0, static_cast<std::uint8_t>(b), c};
}

// With Alt: the digit row and minus and equals have their own scan codes; every other key
// gives its own scan code with no character. Only for characters below 80h.
keypair altpair(char32_t c) {
    if (c >= '1' && c <= '9') return keypair{static_cast<std::uint8_t>(scan::alt1 + (c - '1')), 0};
    if (c == '0') return keypair{scan::alt0, 0};
    if (c == '-') return keypair{scan::altminus, 0};
    if (c == '=') return keypair{scan::altequals, 0};
    if (c == 0) return unknown;
    if (c == 9) return keypair{scan::alttab, 0};
    return keypair{charpair(c).scan, 0};
}

// What the tree makes of the bytes from `at`: the key of the longest sequence there, with its
// length, or -1; `more` tells that the bytes end inside the tree, so that more might follow.
struct found {
    int key;
    int len;
    bool more;
};

found lookup(int at) {
    found f{-1, 0, false};
    int n = 0, i = at;
    for (; i < intail; ++i) {
        int c = childof(n, inbuf[i]);
        if (c < 0) return f;
        n = c;
        if (nodes[n].key >= 0) f = found{nodes[n].key, i - at + 1, false};
    }
    f.more = nodes[n].child >= 0;
    return f;
}

// After Esc and '[' or 'O' that name no key: the rest of a control sequence (parameter and
// intermediate bytes, then one final byte) is one unknown key. Returns its length from the
// Esc, 0 when no sequence follows, or -1 when it may go on in bytes not yet read.
int sequencelength(int at, bool csi) {
    for (int i = at + 2; i < intail; ++i) {
        unsigned char c = inbuf[i];
        if (c >= 0x40 && c <= 0x7E) return i - at + 1;
        if (!(csi && c >= 0x20 && c <= 0x3F)) return i > at + 2 ? i - at : 0;
    }
    return -1;
}

// Whether the input from `at` holds the sequence: 1 it does, 0 it ends inside it, -1 it does not.
int holds(int at, const char* seq) {
    for (int i = 0; seq[i]; ++i) {
        if (at + i == intail) return 0;
        if (inbuf[at + i] != static_cast<unsigned char>(seq[i])) return -1;
    }
    return 1;
}

int emit(keypair* out, keypair k, int used) {
    inhead += used;
    *out = k;
    return 1;
}

// A key that starts with Esc: a known sequence, Esc before a known sequence (Alt with that
// key), Esc before a character (Alt with it), an unknown control sequence, or Esc alone.
int escape(keypair* out, bool final) {
    int avail = intail - inhead;
    int start = holds(inhead, pastestart);
    if (start == 0 && !final) return tkpartial;
    if (start == 1) {
        pasting = true;
        aftercr = false;
        return emit(out, keypair{pastescan, 0}, pastemark);
    }
    found f = lookup(inhead);
    if (f.more && !final) return tkpartial;
    if (f.key >= 0) return emit(out, keytable[f.key].pair, f.len);
    if (avail == 1) return final ? emit(out, esc, 1) : tkpartial;
    unsigned char c = inbuf[inhead + 1];
    if (c == 27) {
        found g = lookup(inhead + 1);
        if (g.more && !final) return tkpartial;
        if (g.key >= 0) return emit(out, keytable[g.key].alt, 1 + g.len);
        return emit(out, esc, 1); // Esc twice: the first stands alone
    }
    if (c == '[' || c == 'O') {
        int len = sequencelength(inhead, c == '[');
        if (len < 0) {
            if (!final) return tkpartial;
            len = avail > 2 ? avail : 0; // cut short: unknown; Esc and the bracket alone: Alt
        }
        if (len > 0) return emit(out, unknown, len);
    }
    if (c >= 0x80) return emit(out, esc, 1); // no Alt key makes such a character
    return emit(out, altpair(c), 2);
}

// A character, in the locale's encoding.
int character(keypair* out, bool final) {
    unsigned char c = inbuf[inhead];
    if (c < 0x80) return emit(out, charpair(c), 1);
    std::mbstate_t state{};
    wchar_t wc = 0;
    std::size_t n =
        std::mbrtowc(&wc, reinterpret_cast<const char*>(inbuf + inhead), intail - inhead, &state);
    if (n == static_cast<std::size_t>(-2) && !final) return tkpartial;
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0)
        return emit(out, unknown, 1);
    return emit(out, charpair(static_cast<char32_t>(wc)), static_cast<int>(n));
}

constexpr char32_t replacement = U'\uFFFD';

// A character of a paste's text, as pcpaste gives it, into out (room for 4 bytes): with utf8
// its UTF-8 (nothing for a C1 control, U+FFFD for what is no character), else its byte in code
// page 437 ('?' without one). Returns the bytes written.
int pasteout(char32_t u, bool valid, bool utf8, std::uint8_t* out) {
    if (utf8) {
        if (valid && u < 0xA0) return 0;
        bool unicode = valid && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
        return pcutf8put(unicode ? u : replacement, reinterpret_cast<char*>(out));
    }
    int c = valid ? cp437byte(u) : -1;
    out[0] = c < 0 ? '?' : static_cast<std::uint8_t>(c);
    return 1;
}

// One character of a paste's text from `at`, in the locale's encoding, into out as pasteout
// gives it, with the bytes written through *len; returns the bytes it took, 0 when it may go on
// past the input read.
int pastechar(int at, bool utf8, std::uint8_t* out, int* len) {
    std::mbstate_t state{};
    wchar_t wc = 0;
    std::size_t n =
        std::mbrtowc(&wc, reinterpret_cast<const char*>(inbuf + at), intail - at, &state);
    if (n == static_cast<std::size_t>(-2)) return 0;
    bool valid = n != static_cast<std::size_t>(-1) && n != 0;
    *len = pasteout(static_cast<char32_t>(wc), valid, utf8, out);
    return valid ? static_cast<int>(n) : 1;
}

// The end of the paste is taken.
void endofpaste() {
    pasting = false;
    inhead += pastemark;
}

} // namespace

void tkstart(bool linuxconsole) {
    nodes[0] = node{0, -1, -1, -1};
    nnodes = 1;
    inhead = intail = 0;
    constexpr int nkeys = sizeof keytable / sizeof keytable[0];
    for (int i = 0; i < nkeys; ++i)
        if (applies(keytable[i], linuxconsole))
            if (const char* s = capability(keytable[i].cap)) addsequence(s, i);
    for (int i = 0; i < nkeys; ++i)
        if (applies(keytable[i], linuxconsole))
            for (const char* s : keytable[i].seqs)
                if (s) addsequence(s, i);
}

void tkstop() {
    nnodes = 0;
    inhead = intail = 0;
    pasting = false;
}

int tkfeed(int fd) {
    if (inhead > 0) {
        std::memmove(inbuf, inbuf + inhead, intail - inhead);
        intail -= inhead;
        inhead = 0;
    }
    if (intail == bufsize) return 1;
    ssize_t n = read(fd, inbuf + intail, bufsize - intail);
    if (n > 0) intail += static_cast<int>(n);
    return static_cast<int>(n);
}

bool tkpending() {
    return !pasting && inhead < intail;
}

int tkdecode(keypair* out, bool final) {
    if (pasting || inhead == intail) return 0;
    if (holds(inhead, pasteend) == 1) { // the end of a paste whose start was lost: nothing
        inhead += pastemark;
        return tkdecode(out, final);
    }
    if (inbuf[inhead] == 27) return escape(out, final);
    return character(out, final);
}

bool tkpasting() {
    return pasting;
}

int tkpaste(std::uint8_t* out, int size, bool utf8) {
    int n = 0;
    while (pasting && n < size && inhead < intail) {
        unsigned char c = inbuf[inhead];
        if (c == 27) {
            int end = holds(inhead, pasteend);
            if (end == 1) {
                endofpaste();
                break;
            }
            if (end == 0) break; // perhaps the end, in part: wait for the rest
        }
        bool cr = false;
        int used = 1;
        if (c == '\r' || (c == '\n' && !aftercr)) {
            out[n++] = '\r';
            cr = c == '\r';
        } else if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out[n++] = c;
        } else if (c >= 0x80) {
            std::uint8_t s[4];
            int len = 0;
            used = pastechar(inhead, utf8, s, &len);
            if (used == 0 || n + len > size) break; // a character in part, or no room for it
            for (int k = 0; k < len; ++k) out[n++] = s[k];
        }
        aftercr = cr;
        inhead += used;
    }
    return n;
}

void tkendpaste() {
    pasting = false;
}

} // namespace vela
