// The editor's outermost control: console set-up, the banner, the empty editing state, the file
// named on the command line, and the mode loop of command, edit and insert mode until command
// mode asks to leave.
#pragma once

#include "common/mode.h"

namespace vela {

inline constexpr const char* banner1 = "vela " VELA_VERSION " - a full-screen text editor";
inline constexpr const char* banner2 =
    "F1/Esc: commands   F2: edit mode   F4: insert mode   help: the command words";

// Runs the editor on the word list (word 0 empty, word 1 the file to load); returns when the
// user leaves. With recover 1 the text comes from the journal journalfind found instead. A line
// other than 0 is made current once the file is loaded (lastlineword and past the end: the last
// line).
int edmain(int count, const char* const* words, int recover = 0, int line = 0);
void scrinit();
void scrdone();
// The mode loop from the given mode until exit.
void modeloop(mode first);

} // namespace vela
