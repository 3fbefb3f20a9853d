// Character editing on the edit line: overtype, insert, the deletions, kill and search within the
// line, undo, and movement by character and by screen column. None leaves the current line.
#pragma once

#include "console/text.h"

namespace vela {

// The two changes that typing and pasting share. Neither draws nor sets the changed mark.
//
// Puts c in at the cursor index and the cursor after it: false, with the line as it was, when the
// line would pass column 79.
bool lnputch(const textch& c);
// count blanks at the end of the line, the cursor after them.
void lnblanks(int count);

void lnover(int c);
void lninsert(int c);
void lndelback();
void lndelchar();
void lntrunc();
void lnundo();
void lnkill(int c);
void lnsearch(int c);
void lnhome();
void lnend();
void lnleft();
void lnright();
void colleft();
void colright();

} // namespace vela
