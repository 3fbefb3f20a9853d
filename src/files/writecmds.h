// The commands that write: name, delname and rename choose the write file; write sends the first
// lines out and removes them, save writes the whole text, extract a range; closewrite ends the
// output; update writes the whole text back onto the file it was read from. What a command
// reports as written has been written out and synced to the disk; a command that fails leaves
// the write file as it was before the command.
//
// An existing file is never emptied before its new text is whole: delname of an existing regular
// file (whatever name reaches it) writes to a new file beside it, NAME.vela-part, which takes the
// file's place only when the write file is closed, synced and with the file's permissions and
// owner; until then the file keeps its old text, and its lines not yet read stay readable. A text
// with lines that were cut to 80 bytes on reading is written back onto their file only after the
// user has said so.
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
// Writes the whole text back onto the file last read (lastread) through a new file beside it that
// replaces it at once; the text then counts as saved. Refused while a write file is open or the
// read file has lines unread.
mode cmdupdate(const byte* line);

// Closes the write file; one written under a temporary name then takes the place of the file it
// stands for. With ask 1 it first asks whether to go on when that would replace a read file that
// still has lines unread; whatever ask, when lines were cut from that file since delname asked.
// Returns 1 (also when no write file was open), or -1 when the write file stays open (cancelled)
// or the close failed (shown).
int wrtclose(int ask);
// While the write file is written under a temporary name: the file it will replace, and the
// temporary file. Empty texts otherwise.
const byte* wrtpending();
const byte* wrtpartname();
// The file the write file's text goes to now: its name, or the temporary file.
const byte* wrtwriting();
// The state at start-up: no temporary file.
void writeboot();

} // namespace vela
