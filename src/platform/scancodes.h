// The PC keyboard's scan codes: the number the BIOS keyboard service gives for each key,
// beside the character the key types. A key with Shift gives the scan code of the key alone;
// with Ctrl or Alt, the cursor keys, the function keys and the digit row give codes of their
// own, and every other key its own scan code with no character.
#pragma once

#include <cstdint>

namespace vela::scan {

// The main keyboard, as the US layout has it.
inline constexpr std::uint8_t esc = 0x01;
inline constexpr std::uint8_t digit1 = 0x02;
inline constexpr std::uint8_t digit2 = 0x03;
inline constexpr std::uint8_t digit3 = 0x04;
inline constexpr std::uint8_t digit4 = 0x05;
inline constexpr std::uint8_t digit5 = 0x06;
inline constexpr std::uint8_t digit6 = 0x07;
inline constexpr std::uint8_t digit7 = 0x08;
inline constexpr std::uint8_t digit8 = 0x09;
inline constexpr std::uint8_t digit9 = 0x0A;
inline constexpr std::uint8_t digit0 = 0x0B;
inline constexpr std::uint8_t minus = 0x0C;  // - and _
inline constexpr std::uint8_t equals = 0x0D; // = and +
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t q = 0x10;
inline constexpr std::uint8_t w = 0x11;
inline constexpr std::uint8_t e = 0x12;
inline constexpr std::uint8_t r = 0x13;
inline constexpr std::uint8_t t = 0x14;
inline constexpr std::uint8_t y = 0x15;
inline constexpr std::uint8_t u = 0x16;
inline constexpr std::uint8_t i = 0x17;
inline constexpr std::uint8_t o = 0x18;
inline constexpr std::uint8_t p = 0x19;
inline constexpr std::uint8_t lbracket = 0x1A; // [ and {
inline constexpr std::uint8_t rbracket = 0x1B; // ] and }
inline constexpr std::uint8_t enter = 0x1C;    // Enter, and the keypad's Enter
inline constexpr std::uint8_t a = 0x1E;
inline constexpr std::uint8_t s = 0x1F;
inline constexpr std::uint8_t d = 0x20;
inline constexpr std::uint8_t f = 0x21;
inline constexpr std::uint8_t g = 0x22;
inline constexpr std::uint8_t h = 0x23;
inline constexpr std::uint8_t j = 0x24;
inline constexpr std::uint8_t k = 0x25;
inline constexpr std::uint8_t l = 0x26;
inline constexpr std::uint8_t semicolon = 0x27; // ; and :
inline constexpr std::uint8_t quote = 0x28;     // ' and "
inline constexpr std::uint8_t backquote = 0x29; // ` and ~
inline constexpr std::uint8_t backslash = 0x2B; // \ and |
inline constexpr std::uint8_t z = 0x2C;
inline constexpr std::uint8_t x = 0x2D;
inline constexpr std::uint8_t c = 0x2E;
inline constexpr std::uint8_t v = 0x2F;
inline constexpr std::uint8_t b = 0x30;
inline constexpr std::uint8_t n = 0x31;
inline constexpr std::uint8_t m = 0x32;
inline constexpr std::uint8_t comma = 0x33;   // , and <
inline constexpr std::uint8_t period = 0x34;  // . and >
inline constexpr std::uint8_t slash = 0x35;   // / and ?, and the keypad's /
inline constexpr std::uint8_t padstar = 0x37; // the keypad's *
inline constexpr std::uint8_t space = 0x39;   // the space bar

// The function keys F1 to F10.
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f2 = 0x3C;
inline constexpr std::uint8_t f3 = 0x3D;
inline constexpr std::uint8_t f4 = 0x3E;
inline constexpr std::uint8_t f5 = 0x3F;
inline constexpr std::uint8_t f6 = 0x40;
inline constexpr std::uint8_t f7 = 0x41;
inline constexpr std::uint8_t f8 = 0x42;
inline constexpr std::uint8_t f9 = 0x43;
inline constexpr std::uint8_t f10 = 0x44;

// The keypad: its cursor keys with NumLock off, its digits (with the same scan codes) with
// NumLock on.
inline constexpr std::uint8_t numlock = 0x45;
inline constexpr std::uint8_t home = 0x47;      // Home, keypad 7
inline constexpr std::uint8_t up = 0x48;        // Up, keypad 8
inline constexpr std::uint8_t pgup = 0x49;      // PgUp, keypad 9
inline constexpr std::uint8_t greyminus = 0x4A; // the grey minus of the keypad
inline constexpr std::uint8_t left = 0x4B;      // Left, keypad 4
inline constexpr std::uint8_t center = 0x4C;    // keypad 5
inline constexpr std::uint8_t right = 0x4D;     // Right, keypad 6
inline constexpr std::uint8_t greyplus = 0x4E;  // the grey plus of the keypad
inline constexpr std::uint8_t end = 0x4F;       // End, keypad 1
inline constexpr std::uint8_t down = 0x50;      // Down, keypad 2
inline constexpr std::uint8_t pgdn = 0x51;      // PgDn, keypad 3
inline constexpr std::uint8_t ins = 0x52;       // Ins, keypad 0
inline constexpr std::uint8_t del = 0x53;       // Del, keypad .

// The function keys with Shift, with Ctrl and with Alt: ten codes in a row each.
inline constexpr std::uint8_t shiftf1 = 0x54;
inline constexpr std::uint8_t shiftf2 = 0x55;
inline constexpr std::uint8_t shiftf3 = 0x56;
inline constexpr std::uint8_t shiftf4 = 0x57;
inline constexpr std::uint8_t shiftf5 = 0x58;
inline constexpr std::uint8_t shiftf6 = 0x59;
inline constexpr std::uint8_t shiftf7 = 0x5A;
inline constexpr std::uint8_t shiftf8 = 0x5B;
inline constexpr std::uint8_t shiftf9 = 0x5C;
inline constexpr std::uint8_t shiftf10 = 0x5D;
inline constexpr std::uint8_t ctrlf1 = 0x5E;
inline constexpr std::uint8_t ctrlf2 = 0x5F;
inline constexpr std::uint8_t ctrlf3 = 0x60;
inline constexpr std::uint8_t ctrlf4 = 0x61;
inline constexpr std::uint8_t ctrlf5 = 0x62;
inline constexpr std::uint8_t ctrlf6 = 0x63;
inline constexpr std::uint8_t ctrlf7 = 0x64;
inline constexpr std::uint8_t ctrlf8 = 0x65;
inline constexpr std::uint8_t ctrlf9 = 0x66;
inline constexpr std::uint8_t ctrlf10 = 0x67;
inline constexpr std::uint8_t altf1 = 0x68;
inline constexpr std::uint8_t altf2 = 0x69;
inline constexpr std::uint8_t altf3 = 0x6A;
inline constexpr std::uint8_t altf4 = 0x6B;
inline constexpr std::uint8_t altf5 = 0x6C;
inline constexpr std::uint8_t altf6 = 0x6D;
inline constexpr std::uint8_t altf7 = 0x6E;
inline constexpr std::uint8_t altf8 = 0x6F;
inline constexpr std::uint8_t altf9 = 0x70;
inline constexpr std::uint8_t altf10 = 0x71;

// The cursor keys with Ctrl.
inline constexpr std::uint8_t ctrlleft = 0x73;
inline constexpr std::uint8_t ctrlright = 0x74;
inline constexpr std::uint8_t ctrlend = 0x75;
inline constexpr std::uint8_t ctrlpgdn = 0x76;
inline constexpr std::uint8_t ctrlhome = 0x77;
inline constexpr std::uint8_t ctrlpgup = 0x84;
inline constexpr std::uint8_t ctrlup = 0x8D;
inline constexpr std::uint8_t ctrldown = 0x91;
inline constexpr std::uint8_t ctrlins = 0x92;
inline constexpr std::uint8_t ctrldel = 0x93;

// The digit row with Alt: Alt-1 to Alt-9 follow each other, then Alt-0, Alt-minus and
// Alt-equals.
inline constexpr std::uint8_t alt1 = 0x78;
inline constexpr std::uint8_t alt2 = 0x79;
inline constexpr std::uint8_t alt3 = 0x7A;
inline constexpr std::uint8_t alt4 = 0x7B;
inline constexpr std::uint8_t alt5 = 0x7C;
inline constexpr std::uint8_t alt6 = 0x7D;
inline constexpr std::uint8_t alt7 = 0x7E;
inline constexpr std::uint8_t alt8 = 0x7F;
inline constexpr std::uint8_t alt9 = 0x80;
inline constexpr std::uint8_t alt0 = 0x81;
inline constexpr std::uint8_t altminus = 0x82;
inline constexpr std::uint8_t altequals = 0x83;

// The cursor keys and Tab with Alt.
inline constexpr std::uint8_t althome = 0x97;
inline constexpr std::uint8_t altup = 0x98;
inline constexpr std::uint8_t altpgup = 0x99;
inline constexpr std::uint8_t altleft = 0x9B;
inline constexpr std::uint8_t altright = 0x9D;
inline constexpr std::uint8_t altend = 0x9F;
inline constexpr std::uint8_t altdown = 0xA0;
inline constexpr std::uint8_t altpgdn = 0xA1;
inline constexpr std::uint8_t altins = 0xA2;
inline constexpr std::uint8_t altdel = 0xA3;
inline constexpr std::uint8_t alttab = 0xA5;

} // namespace vela::scan
