// The keys that change the line structure around the cursor: open a line below, insert one
// above, split, join and delete. Each redraws only the rows that changed.
#pragma once

namespace vela {

void lnnewline();
void lninsline();
void lnsplit();
void lnjoin();
void lndelline();

} // namespace vela
