// When the journal is written: only at a top-level wait for a key while no key is waiting (never
// in a burst of keys or a replay), once the text differs from the journal: at once when 200 keys
// have come or 10 s have passed since the first wait that saw it differ, else when no key comes
// for 2 s (or until those 10 s are up, if sooner). So at most the last 2 s before an idle wait,
// or the last 200 keys or 10 s of typing, are not in the journal.
#pragma once

namespace vela {

// Nothing waits to be written; the text as it is now counts as the text last seen.
void whenboot();
// At a top-level wait while the text holds unsaved changes: true when the journal is to be
// written now, after waiting for that moment as long as no key came (false: a key came, a replay
// runs, or the journal has the text as it is).
bool writedue();
// The journal was written (it has the text as it is now), or could not be: then it is tried again
// as a change just made would be.
void wrotejournal(bool ok);
// Nothing is left unsaved: nothing waits to be written.
void nothingunsaved();
// The journal on disk no longer has the text as it is (it was removed, or recovered from).
void journalstale();
// How long a top-level wait waits for a key before it writes the journal, waits having come and
// ms passed since the first of them saw the text differ from the journal: 0 (at once) after 200
// of them or 10 s, else 2 s, or what is left of the 10 s when that is less.
long journaldue(int waits, long ms);

} // namespace vela
