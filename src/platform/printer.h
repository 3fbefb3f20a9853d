// DOS printer output: one byte at a time to the print destination. A destination is a file path
// (appended to), "|command" (piped into), or, when none is set, the system print spooler. One
// listing is one print job: the destination is opened at the job's first byte and closed by
// pcprintend. The spooler's own output never reaches the screen.
#pragma once

#include <cstdint>

namespace vela {

// Sets the destination; nullptr or an empty text chooses the system spooler.
void pcprintdest(const char* dest);
// Sends one byte; the job is opened first when none is open. Returns 1, or -1 when the job has
// failed (the destination could not be opened or written); a failed job takes no more bytes.
int pcprint(std::uint8_t b);
// Ends the job. Returns 1 when every byte of it reached the destination (or nothing was sent),
// -1 when the job failed.
int pcprintend();
// Called every few milliseconds while a job waits for its command (nullptr: nothing).
void pcprintidle(void (*fn)());
// No job open, the spooler chosen.
void pcprintboot();

} // namespace vela
