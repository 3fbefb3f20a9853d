// The keyboard without a terminal, for tests: a scripted queue of keystroke pairs. A key is seen
// by a wait at once; by a poll only when it was pushed as typed ahead (after `delay` polls that
// see nothing); an idle sees a key only when a poll would, and does not count as a poll. A wait
// on an empty queue calls the empty handler, which may push more keys; when the queue is still
// empty after it, the wait reports the fault and throws. A wait on a file sees a key as a poll
// does, and throws when neither the file nor a key could ever end it.
#pragma once

#include "platform/pckeys.h"

namespace vela {

inline constexpr int nopoll = -1; // the key is seen by waits only, never by polls

void headlesspush(keypair k, int delay = nopoll);
// Pushes a paste: the pair {pastescan, 0} and the text that pcpaste gives after it is taken, as
// the terminal backend gives it (code page 437, or UTF-8 when pcpaste asks for it; each line
// break a CR), at most piece bytes a call (0: as many as asked for), a UTF-8 character not cut
// at the end of a piece when pcpaste asks for UTF-8.
void headlesspaste(const char* text, int len, int piece = 0, int delay = nopoll);
// How many bytes of pasted text the editor has read since the last clear.
long headlesspasted();
void headlessclear();
int headlesspending();
void headlessonempty(void (*fn)());
// Called at every wait, before the key is taken (nullptr: none).
void headlessonwait(void (*fn)());
// Called at every idle, before it looks for a key (nullptr: none): where the terminal would be
// brought up to date before idle work.
void headlessonidle(void (*fn)());
// How many times the editor has looked at the keyboard (waits, polls and idles) since the last
// clear; a paced loop idles once a step.
long headlessidles();

} // namespace vela
