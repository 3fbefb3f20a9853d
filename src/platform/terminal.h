// The real terminal behind the grid and the keyboard: curses takes the terminal at pcopen and
// gives it back, as it was, at pcclose, on a fatal signal and on a hang-up.
#pragma once

namespace vela {

// Takes the terminal. Returns 1; -1 when standard input and output are not a terminal or the
// terminal cannot be used, pcunknown when TERM names no terminal the system describes (nothing
// is changed then).
inline constexpr int pcunknown = -2;
int pcopen();
// Gives the terminal back as it was before pcopen.
void pcclose();
// Called, outside any signal handler, when the terminal has gone away (SIGHUP, end of input) or
// the process has been told to stop (SIGTERM). The function does not return.
void pconhangup(void (*fn)(int signo));

} // namespace vela
