// Terminal keys as PC keystrokes: the key table, which gives every terminal key the editor
// knows its (scan code, character code) pair, and the reader that turns the bytes the terminal
// sends (key sequences, characters in the locale's encoding, Esc prefixes) into those pairs.
// Only the terminal backend uses it.
#pragma once

#include "platform/pckeys.h"

namespace vela {

// The scan code of the pair for a key that the table does not know (no key table lists it).
inline constexpr std::uint8_t unknownscan = 0xFF;

// Learns the keys' sequences, after curses has read the terminal's description. linuxconsole:
// the terminal is the Linux console, whose keypad sends its own sequences.
void tkstart(bool linuxconsole);
// Forgets the sequences and any input not yet decoded.
void tkstop();

// Reads once from fd what the terminal has sent (call it when fd is readable). Returns the
// number of bytes read, 0 at end of input, -1 on an error (errno tells).
int tkfeed(int fd);
// 1 when input has been read that is not yet decoded into keys (inside a paste: never).
bool tkpending();

inline constexpr int tkpartial = -1; // the input ends inside a key: wait a little for the rest

// Decodes one key from the input read, with everything that belongs to it (an Esc prefix, the
// rest of an unknown sequence), into *out. Returns 1, 0 when nothing is left, or tkpartial when
// the input may be the start of a longer key and final is false. With final true, what has
// come is taken as it is: a lone Esc is Esc.
// A paste (the bracketed paste of xterm: its text between Esc [ 200 ~ and Esc [ 201 ~) decodes
// as one pair {pastescan, 0}; after it, until the paste ends, tkdecode gives no keys and the
// text is taken with tkpaste.
int tkdecode(keypair* out, bool final);

// True from the pair that starts a paste to the end of its text.
bool tkpasting();
// Copies up to size bytes of the paste's text from the input read to out, as pcpaste gives it
// (with utf8, in UTF-8). Returns how many; 0 with tkpasting() still true means that more must be
// read first.
int tkpaste(std::uint8_t* out, int size, bool utf8);
// Ends the paste where it is (its end never came): what follows is keys again.
void tkendpaste();

} // namespace vela
