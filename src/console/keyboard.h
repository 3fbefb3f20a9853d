// The editor's key codes. Keys that deliver a character give its code; extended keys are looked
// up in keytab by scan code; the grey keypad minus and plus give 204 and 205 before anything
// else is looked at; an extended key that keytab does not list gives 255. The undo and redo
// keys give codes above the byte range, so that no byte is taken for them. In UTF-8 mode a
// typed character from U+0080 up gives key::unichar and the character instead of a byte.
#pragma once

#include "common/common.h"

namespace vela {

// Key codes with a meaning of their own, named by what they do, with the keys that give them
// beside them; the control characters Ctrl-A to Ctrl-Z give the codes 1 to 26 too.
namespace key {
inline constexpr int kill = 1;        // Alt-3
inline constexpr int search = 2;      // Alt-4
inline constexpr int linedown = 4;    // Down
inline constexpr int toedit = 5;      // F2
inline constexpr int screenedge = 6;  // Home
inline constexpr int scrolldown = 7;  // PgDn
inline constexpr int delunder = 8;    // Backspace
inline constexpr int tab = 9;         // Tab
inline constexpr int openline = 10;   // Ins
inline constexpr int linestart = 11;  // Ctrl-Left
inline constexpr int lineend = 12;    // Ctrl-Right
inline constexpr int newline = 13;    // Enter
inline constexpr int toinsert = 14;   // F4
inline constexpr int scrollup = 15;   // PgUp
inline constexpr int join = 16;       // Alt-2
inline constexpr int gotoline = 17;   // F3
inline constexpr int charright = 18;  // Right
inline constexpr int split = 19;      // Alt-1
inline constexpr int deltoend = 20;   // F5
inline constexpr int lineup = 21;     // Up
inline constexpr int undoline = 24;   // F6
inline constexpr int charleft = 25;   // Left
inline constexpr int delline = 26;    // Del
inline constexpr int tocommand = 27;  // Esc, F1
inline constexpr int delbefore = 127; // End
inline constexpr int marktop = 200;   // F7
inline constexpr int markend = 201;   // F8
inline constexpr int put = 202;       // F10
inline constexpr int pick = 203;      // F9
inline constexpr int record = 204;    // grey minus
inline constexpr int replay = 205;    // grey plus
inline constexpr int colleft = 206;   // Alt-minus
inline constexpr int colright = 207;  // Alt-equals
inline constexpr int leapup = 208;    // Ctrl-PgUp
inline constexpr int leapdn = 209;    // Ctrl-PgDn
inline constexpr int unknown = 255;   // an extended key not in keytab
// Not a key: pasted text has come in the place of a key (outside the byte range, so that no
// key can be taken for it). Its text is read with kbdpaste.
inline constexpr int paste = 256;
inline constexpr int undostep = 257; // Alt-U, Alt-Backspace: the last change taken back
inline constexpr int redostep = 258; // Alt-R: the change taken back done again
// In UTF-8 mode a typed character from U+0080 up is text of its own: unichar plus the
// character, above every key code, so that nothing typed is taken for a command code.
inline constexpr int unichar = 2097152; // 2 to the 21st, above U+10FFFF
} // namespace key

struct keyentry {
    unsigned char scan;
    unsigned short code;
};
// The table of extended keys in its stored order, ended by the pair with scan code 0.
extern const keyentry keytab[];

// Waits for a key and returns its code (1 to 255, undostep, redostep, a typed character above
// key::unichar), or key::paste.
int kbdread();
// -1 when no key is waiting (the keyboard is left alone), else the waiting key's code, as
// kbdread gives it (the key is taken).
int keypoll();
// Lets about ms milliseconds pass, showing the screen, unless a key arrives first; 1 when a key
// is waiting (it is not taken).
int kbdpace(int ms);
// Waits until fd can be read (1), a key is waiting when keys is 1 (0, the key not taken) or ms
// milliseconds have passed (-1; ms -1 waits as long as it takes).
int kbdwaitfd(int fd, int ms, int keys);
// The text of the paste that kbdread announced last, a piece at a time: up to size bytes into
// out, the count returned, 0 at its end. Each line break is one CR; tabs and the bytes 20h and up
// but 7Fh are the rest, in UTF-8 mode the UTF-8 of whole characters. What is not read before
// the next key is asked for is dropped.
int kbdpaste(byte* out, int size);

} // namespace vela
