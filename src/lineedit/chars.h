// Character editing on the edit line: overtype, insert, the deletions, kill and search within the
// line, undo, and movement by character and by screen column. None leaves the current line.
#pragma once

namespace vela {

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
