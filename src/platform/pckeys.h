// The BIOS keyboard service: keystrokes as the PC gives them, a pair of scan code and character
// code. The terminal backend makes them from terminal input; the headless backend takes them
// from a scripted queue. Both show the grid before they wait or look.
#pragma once

#include <cstdint>

namespace vela {

struct keypair {
    std::uint8_t scan;
    std::uint8_t ch;
    // A character from U+0080 up that the key typed, else 0. ch is its code page 437 byte then,
    // or 0 (with the scan code of an unknown key) when it has none.
    char32_t uni = 0;
};

// BIOS 16h function 00h: waits for a key and takes it.
keypair pckeywait();
// BIOS 16h function 01h: 1 when a key is waiting (it stays waiting), else 0.
int pckeyready();
// Lets up to ms milliseconds pass, showing the screen, unless a key arrives first. Returns 1
// when a key is waiting. The paced loops use it so that a person can follow and stop them.
int pckeyidle(int ms);
// Waits until fd can be read, a key is waiting (only when keys is 1) or ms milliseconds have
// passed (-1: no limit), showing the screen and acting on signals as the waits for a key do.
// Returns 1 when fd can be read (or has ended or failed: a read tells), 0 when a key is waiting
// (it stays waiting), -1 when the time ran out. The file commands wait on pipes and devices
// with it, so that a source that stalls can be stopped.
int pcwaitfd(int fd, int ms, int keys);
// The same for a file being written: returns 1 when fd can take more (or has failed: a write
// tells), 0 when a key is waiting, -1 when the time ran out.
int pcwaitout(int fd, int ms, int keys);

// Pasted text. A paste reaches the keyboard as one pair in the place of a key, scan code
// pastescan with character 0, and its text is then read with pcpaste: characters in code page
// 437 (a character with no glyph there as '?'), tabs, and each line break (CR, LF or CR LF) as
// one CR; other control characters are left out. With utf8, the characters from U+00A0 up are
// their UTF-8 instead, whole in each piece (the C1 controls are left out with the others, and
// what is not a character in the locale's encoding comes as U+FFFD). Text not yet read when the
// keyboard is next asked for a key is dropped.
inline constexpr std::uint8_t pastescan = 0xF0;
// Copies up to size bytes of the text of the paste taken last to out, waiting for it as long as
// it keeps coming. Returns how many, 0 when the paste has ended (or none was taken).
int pcpaste(std::uint8_t* out, int size, bool utf8);

} // namespace vela
