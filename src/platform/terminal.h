// The real terminal behind the grid and the keyboard: the terminal is taken at pcopen and given
// back, as it was, at pcclose, on a fatal signal, on a hang-up and while the program is stopped
// (job control: SIGTSTP gives it back and stops, SIGCONT takes it again and repaints).
#pragma once

namespace vela {

// Takes the terminal. Returns 1; -1 when standard input and output are not a terminal or the
// terminal cannot be used, pcunknown when TERM names no terminal the system describes,
// pcnocursor when its description cannot move the cursor (nothing is changed then).
inline constexpr int pcunknown = -2;
inline constexpr int pcnocursor = -3;
int pcopen();
// Gives the terminal back as it was before pcopen.
void pcclose();
// Called, outside any signal handler, when the terminal has gone away (SIGHUP, end of input) or
// the process has been told to end (SIGTERM, SIGINT and every other signal that would end it).
// The function does not return.
void pconhangup(void (*fn)(int signo));
// Called inside the handler of a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), before the
// terminal is given back: it may use async-signal-safe calls only, and returns the length of
// what it put in said for standard error.
void pconcrash(int (*fn)(int signo, char* said, int size));

} // namespace vela
