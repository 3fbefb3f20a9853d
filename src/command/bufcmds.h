// The commands on the text as a whole and on settings: clear, delete, copy, move, list, tabs and
// count, and undo and redo. Ranges come from the command line, else from the marked block.
#pragma once

#include "common/common.h"
#include "common/mode.h"

namespace vela {

// Each command takes the command line as typed and returns the next mode (stay). Ranges come
// from the command line, else from the marks.
// Empties the text when the user agrees.
mode cmdclear(const byte* line);
mode cmddelete(const byte* line);
// The n lines from line f in front of line t, or the marked lines in front of the current line.
mode cmdcopy(const byte* line);
mode cmdmove(const byte* line);
// Prints the range on the printer; a destination that fails is reported.
mode cmdlist(const byte* line);
mode cmdtabs(const byte* line);
mode cmdcount(const byte* line);
mode cmdshowtab(const byte* line);
mode cmdhidetab(const byte* line);
// Take back the last n steps of the history, or do n of them again (1 when n is left out).
mode cmdundo(const byte* line);
mode cmdredo(const byte* line);

} // namespace vela
