// The undo and redo keys, and where the steps of the history end as the keys are handled: a
// stored edit line is a step of its own, every other key's changes are one step, and a replay
// is one step however many passes it makes.
#pragma once

namespace vela {

// The step that is open ends, unless a replay runs: the replay's changes are one step.
void lnstepend();
// Alt-U: the edit line's unstored changes are stored as a step first; then the newest step is
// taken back, and the first line it changed becomes current, shown with the rows below it.
void lnundostep();
// Alt-R: the step taken back last is done again, shown the same way. Unstored changes of the
// edit line are a new change: they are stored, and nothing is left to redo.
void lnredostep();

} // namespace vela
