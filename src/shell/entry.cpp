// The process: options, the terminal, and the editor on the words of the command line.
#include "common/charset.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/rescue.h"
#include "platform/fsname.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "shell/boot.h"
#include "shell/shell.h"
#include "shell/words.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// main prints only the part up to the first blank line when a word is refused, so the synopsis
// must stay first and a blank line must follow it.
const char usage[] =
    "usage: vela [--printer=DEST] [--utf8 | --cp437] [+N | +] [--] [FILE]\n"
    "       vela --recover [FILE]\n"
    "       vela -h | --help | -V | --version\n"
    "\n"
    "A full-screen text editor. FILE is loaded at start; later words are ignored.\n"
    "\n"
    "Modes: command mode comes first (a prompt on the bottom row); F2 goes to edit mode\n"
    "(typing overtypes), F4 to insert mode (typing inserts, Enter opens a line), F1 or Esc\n"
    "back to command mode. In command mode, help lists the command words and dos leaves;\n"
    "update writes the text back to the file it was read from; utf8 and cp437 take the\n"
    "text as UTF-8 or as code page 437 (its bytes stay as they are). At the prompt Up and\n"
    "Down bring back the earlier command lines, newest first, and a line longer than the\n"
    "row scrolls sideways.\n"
    "\n"
    "Keys in edit and insert mode:\n"
    "  arrows       move                Ctrl-Left/Right  start/end of line\n"
    "  PgUp/PgDn    scroll until a key  Ctrl-PgUp/PgDn   20 lines up/down\n"
    "  Home         top/bottom row      F3               go to line\n"
    "  Backspace    delete character    End              delete before cursor\n"
    "  F5           delete to end       F6               undo the line\n"
    "  Ins          open line above     Del              delete line\n"
    "  Alt-1        split line          Alt-2            join to line above\n"
    "  Alt-3 c      kill up to c        Alt-4 c          search for c\n"
    "  F7/F8        mark top/end        F9/F10           pick/put marked lines\n"
    "  keypad -     record keys         keypad +         replay (F11/F12 too)\n"
    "  Alt-U        undo a change       Alt-R            redo it\n"
    "Alt-Backspace undoes too; in command mode, undo [n] and redo [n] take n steps.\n"
    "Pasted text goes in at the cursor; at a prompt, its first line is typed.\n"
    "\n"
    "Options:\n"
    "  +N, +           start on line N of FILE (+ alone: its last line), as the command\n"
    "                  g N would go there\n"
    "  --printer=DEST  where the list command prints: a file (appended to) or |command;\n"
    "                  the default is the print spooler (lp -s, or lpr)\n"
    "  --recover       take the text from FILE's journal of unsaved changes (left by an\n"
    "                  editor that was killed) instead of from FILE\n"
    "  --utf8          take every text of the session as UTF-8 ...\n"
    "  --cp437         ... or as code page 437; without either, a file's first bytes tell\n"
    "                  (UTF-8 when all its bytes from 80h up form UTF-8), and a text of\n"
    "                  ASCII only, or none, follows the locale\n"
    "  -h, --help      this text\n"
    "  -V, --version   the version\n"
    "  --              the end of the options: a word after it is a file name\n"
    "\n"
    "Exit status: 0 after leaving with dos; 2 when vela cannot start (for example when\n"
    "standard input or output is not a terminal, TERM names no known terminal or one that\n"
    "cannot move the cursor, a word is refused, or there is no journal to recover).\n";

// Why the terminal cannot be used, on standard error.
void cannotopen(int why) {
    // Null when TERM is unset, and possibly empty when it is set; both count as not set, and the
    // test below keeps a null away from the %s of the later messages.
    const char* term = std::getenv("TERM");
    const char* advice = "set TERM, for example TERM=xterm-256color";
    if (why != vela::pcunknown && why != vela::pcnocursor)
        std::fputs("vela: cannot use this terminal\n", stderr);
    else if (!term || !*term)
        std::fprintf(stderr, "vela: TERM is not set; %s\n", advice);
    else if (why == vela::pcnocursor)
        std::fprintf(stderr, "vela: terminal type '%s' cannot move the cursor; %s\n", term, advice);
    else
        std::fprintf(stderr, "vela: unknown terminal type '%s'; %s\n", term, advice);
}

// Static, so that the way out on a hangup needs neither the heap nor 16 KB of stack.
char said[16384]; // what the emergency exit tells standard error

// Writes the first n bytes of said. n must lie between 0 and the size of said: a negative count
// would become a huge one in the cast.
void tell(int n) {
    vela::sysputall(STDERR_FILENO, said, static_cast<std::size_t>(n));
}

// The terminal has gone away or the process was told to end: unsaved text is written to an
// emergency file before the terminal is given back.
[[noreturn]] void hangup(int signo) {
    // The text is saved before anything is torn down, and the message waits in said until pcclose
    // has given the terminal back, so that it does not land on the editor's screen.
    int n = vela::rescue(said, sizeof said);
    vela::pcclose();
    tell(n);
    // The shell's convention for an end by signal: SIGHUP (1) gives 129, SIGTERM (15) gives 143.
    std::exit(128 + signo);
}

// A crash: the same, inside the signal handler, which gives the terminal back and tells.
int crash(int, char* out, int size) {
    // The message goes into the caller's buffer, not into said, and rescue's result is handed back
    // unchanged as its length.
    return vela::rescue(out, size);
}

} // namespace

// What can be refused without the terminal is settled first, so those returns need no pcclose.
// Once pcopen has given 1, the terminal must be given back on the way out: here after edmain, or
// in hangup.
int main(int argc, char** argv) {
    vela::startwords w = vela::readwords(argc, argv);
    if (w.what == vela::ask::help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (w.what == vela::ask::version) {
        std::printf("vela %s\n", VELA_VERSION);
        return 0;
    }
    if (w.what == vela::ask::refused) {
        std::fprintf(stderr, "vela: %s: %s\n", w.bad, w.why);
        // The distance to the blank line counts the synopsis without its last newline; the 1 added
        // takes that newline in, but not the empty line after it.
        std::fwrite(usage, 1, static_cast<std::size_t>(std::strstr(usage, "\n\n") - usage + 1),
                    stderr);
        return 2;
    }
    // Without a file words[1] is null and count is 1, so count must be looked at before words[1]
    // is used.
    const char* words[] = {"", w.file};
    int count = w.file ? 2 : 1;
    char why[8192];
    // The journal is looked for only with --recover, and any answer but 1 ends the start with the
    // reason in why. Without a file name the search gets an empty string, not the null in
    // words[1].
    if (w.recover && vela::journalfind(count > 1 ? words[1] : "", why, sizeof why) != 1) {
        std::fprintf(stderr, "vela: %s\n", why);
        return 2;
    }
    // Both are needed, one for keys and one for the screen; standard error is left out and may be
    // redirected.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("vela: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    // Must come before the settings below: it puts the printer, character set and journal modules
    // back to their load values, which would undo a choice made earlier.
    vela::bootall();
    vela::pcprintdest(w.printer);
    // Any result but 1 is the reason cannotopen explains.
    if (int opened = vela::pcopen(); opened != 1) {
        cannotopen(opened);
        return 2;
    }
    // The locale is known once the terminal is open, before anything is read; a text that starts
    // empty follows it.
    vela::setlocaleutf8(vela::pcutf8() == 1);
    // --utf8 or --cp437 holds for the whole session; otherwise this is only the set to start with,
    // UTF-8 in a UTF-8 locale and code page 437 in any other.
    if (w.holdset)
        vela::holdcharset(w.set);
    else
        vela::settextcharset(vela::localeutf8() ? vela::charset::utf8 : vela::charset::cp437);
    // Before the two handlers are set, since both call rescue and a signal may come as soon as
    // they are in place.
    vela::rescueprepare();
    vela::pconhangup(hangup);
    vela::pconcrash(crash);
    // bootall left the journal off; it goes on before edmain loads the file or takes the recovered
    // text.
    vela::journalon(1);
    // Comes back only when the mode loop reaches mode::exit; a line of 0 means none was asked for.
    vela::edmain(count, words, w.recover ? 1 : 0, w.line);
    vela::pcclose();
    return 0;
}
