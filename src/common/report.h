// What the lowest layers need from above them: the error reports of the status line, the
// command row's message writer and the end of recording and replay. Declared here, below the
// line buffer, and defined by the status line (status/), the command row's messages and the
// recorder (console/), so that the buffer and the argument readers include nothing above them.
#pragma once

namespace vela {

// An error on the status line in bold and blinking, with its prefix ("system error: ", "error: ",
// "disk error: "); it waits for one key and then puts the status line back.
void syserr(const char* msg);
void usererr(const char* msg);
void diskerr(const char* msg);
// The message in the status line's message field; the whole status line drawn again.
void showmsg(const char* msg);
void showstatus();
// The message in bold on the bottom row, then a new line.
void cmdsay(const char* msg);
// Ends recording and replay; the recording is kept; nothing is shown.
void stopmacro();

} // namespace vela
