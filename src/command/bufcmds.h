// The commands on the text as a whole and on settings: clear, delete, copy, move, list, tabs and
// count. Ranges come from the command line, else from the marked block.
#pragma once

#include "common/common.h"

namespace vela {

// 1 when the text was cleared, 0 when the user declined.
int cmdclear();
void cmddelete(const byte* line, int top, int end);
void cmdcopy(const byte* line, int top, int end, int current);
void cmdmove(const byte* line, int top, int end, int current);
// Prints the range on the printer; a destination that fails is reported.
void cmdlist(const byte* line, int top, int end);
void cmdtabs(const byte* line);
void cmdcount(const byte* line);

} // namespace vela
