// The history of the changes to the text, for undo and redo. The line buffer tells it of every
// change before making it; the changes between two closes form one step. Undo takes the newest
// step back and keeps what it took out for redo; a new change drops what could be redone. The
// history lives in a fixed area of its own, and the oldest steps make room for new ones.
#pragma once

#include "common/common.h"

namespace vela {

inline constexpr long undosize = 256 * 1024; // bytes of the history area

// From the line buffer, before each change: at line `line`, the `gone` lines held in the `bytes`
// bytes of text (each with its CR) make way for `came` lines. A change that does not fit the
// area even alone clears the history ("too large to undo: undo history cleared").
void undonote(int line, const byte* text, int bytes, int gone, int came);
// The step that is open ends; the next change begins a new one.
void undoclose();
// Takes the newest step back. Returns the first line the step changed, which is then current,
// or 0 when there is nothing to undo.
int undoback();
// Does the step that undo took back last again; the same result as undoback.
int undoforward();
// The history starts afresh, and the changes until the step closes are not recorded: for the
// commands that move text between the buffer and a file. Says "undo history cleared" when
// there was history to lose.
void undoforget();
// An empty history, the next change beginning the first step: for the start-up, whose load or
// recovery is no change to take back.
void undoclear();
// An empty history in the whole area, as at load time.
void undoboot();
// For the tests: only the first `bytes` bytes of the area are used (at most undosize), and the
// history is empty.
void undolimit(long bytes);
// The steps that undo can take back and that redo can do again, and the steps begun since
// start-up.
struct undocounts {
    int back;
    int forward;
    long begun;
};
undocounts undosteps();

} // namespace vela
