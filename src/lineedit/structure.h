// The keys that change the line structure around the cursor: open a line below, insert one
// above, split, join and delete. Each redraws only the rows that changed.
#pragma once

namespace vela {

void lnnewline();
void lninsline();
void lnsplit();
void lnjoin();
void lndelline();

// The split that the split key and a paste's line break share, drawing nothing.
//
// The growth of the text and the lines more that a split of the edit line at the cursor takes,
// when the line buffer holds the current line in `stored` bytes, its CR included (0 at the end
// position); bufhasroom or bufneedroom says whether they fit.
struct splitsize {
    int bytes;
    int lines;
};
splitsize lnsplitsize(int stored);
// The split, its room checked: the part left of the cursor takes the current line's place, the
// part right of it follows as the current line and stays in the edit line, the cursor at its
// start.
enum class splitresult {
    done,
    nothing,  // the left part could not be stored: nothing changed
    leftonly, // the right part could not follow it (the line buffer has said why): the edit line
              // is still the whole line, marked changed
};
splitresult lnbreak();

} // namespace vela
