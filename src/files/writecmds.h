// The commands that write: name, delname and rename choose the write file; write sends the first
// lines out and removes them, save writes the whole text, extract a range; closewrite ends the
// output. What a command reports as written has been written out and synced to the disk; a
// command that fails leaves the write file as it was before the command.
//
// The write file may be the file being read (delname of the read file's name, whatever name
// reaches it): its text then goes to a new file beside it, NAME.vela-part, which takes the
// file's place only when the write file is closed, so the lines not yet read stay readable.
#pragma once

#include "common/common.h"
#include "common/mode.h"

namespace vela {

// Each command takes the command line as typed and returns the next mode (stay).
mode cmdname(const byte* line);
mode cmddelname(const byte* line);
mode cmdrename(const byte* line);
mode cmdwrite(const byte* line);
mode cmdsave(const byte* line);
// Lines f to t of the command line, or the marked lines.
mode cmdextract(const byte* line);
mode cmdclosewrite(const byte* line);

// Closes the write file; one written under a temporary name then takes the place of the file it
// stands for. With ask 1 it first asks whether to go on when that would replace a read file that
// still has lines unread. Returns 1 (also when no write file was open), or -1 when the write file
// stays open (cancelled) or the close failed (shown).
int wrtclose(int ask);
// While the write file is written under a temporary name: the file it will replace, and the
// temporary file. Empty texts otherwise.
const byte* wrtpending();
const byte* wrtpartname();
// The file the write file's text goes to now: its name, or the temporary file.
const byte* wrtwriting();
// Makes an open handle the write file again, as a journal recorded it: its name, the file it
// writes and the file that one replaces at the close (empty for none).
void wrtrestore(int handle, const byte* name, const byte* path, const byte* target);
// The state at start-up: no temporary file.
void writeboot();

} // namespace vela
