// The process: options, the terminal, and the editor on the words of the command line.
#include "common/charset.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/rescue.h"
#include "platform/fsname.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "shell/boot.h"
#include "shell/shell.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int maxwords = 64;

const char usage[] =
    "usage: vela [--printer=DEST] [--utf8 | --cp437] [--] [FILE]\n"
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
    "Pasted text goes in at the cursor; at a prompt, its first line is typed.\n"
    "\n"
    "Options:\n"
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
    "\n"
    "Exit status: 0 after leaving with dos; 2 when vela cannot start (for example when\n"
    "standard input or output is not a terminal, TERM names no known terminal, or there is\n"
    "no journal to recover).\n";

bool isoption(const char* a, const char* shortname, const char* longname) {
    return std::strcmp(a, shortname) == 0 || std::strcmp(a, longname) == 0;
}

// Why the terminal cannot be used, on standard error.
void cannotopen(int why) {
    const char* term = std::getenv("TERM");
    if (why != vela::pcunknown)
        std::fputs("vela: cannot use this terminal\n", stderr);
    else if (!term || !*term)
        std::fputs("vela: TERM is not set; set TERM, for example TERM=xterm-256color\n", stderr);
    else
        std::fprintf(stderr,
                     "vela: unknown terminal type '%s'; set TERM, for example "
                     "TERM=xterm-256color\n",
                     term);
}

char said[16384]; // what the emergency exit tells standard error

void tell(int n) {
    for (int done = 0; done < n;) {
        ssize_t w = write(STDERR_FILENO, said + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<int>(w);
    }
}

// The terminal has gone away or the process was told to end: unsaved text is written to an
// emergency file before the terminal is given back.
[[noreturn]] void hangup(int signo) {
    int n = vela::rescue(said, sizeof said);
    vela::pcclose();
    tell(n);
    std::exit(128 + signo);
}

// A crash: the same, inside the signal handler, which gives the terminal back and tells.
int crash(int, char* out, int size) {
    return vela::rescue(out, size);
}

} // namespace

int main(int argc, char** argv) {
    const char* words[maxwords] = {""};
    int count = 1;
    const char* printer = nullptr;
    bool options = true;
    bool recover = false;
    int held = 0; // the character set the options hold: 1 UTF-8, 2 code page 437
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && isoption(a, "-h", "--help")) {
            std::fputs(usage, stdout);
            return 0;
        } else if (options && isoption(a, "-V", "--version")) {
            std::printf("vela %s\n", VELA_VERSION);
            return 0;
        } else if (options && std::strcmp(a, "--recover") == 0) {
            recover = true;
        } else if (options && std::strncmp(a, "--printer=", 10) == 0) {
            printer = a + 10;
        } else if (options && (std::strcmp(a, "--utf8") == 0 || std::strcmp(a, "--cp437") == 0)) {
            held = a[2] == 'u' ? 1 : 2;
        } else if (options && a[0] == '-' && a[1] == '-') {
            std::fprintf(stderr, "vela: unknown option %s (try vela --help)\n", a);
            return 2;
        } else if (count < maxwords) {
            words[count++] = a;
        }
    }
    char why[8192];
    if (recover && vela::journalfind(count > 1 ? words[1] : "", why, sizeof why) != 1) {
        std::fprintf(stderr, "vela: %s\n", why);
        return 2;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("vela: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    vela::bootall();
    vela::pcprintdest(printer);
    if (int opened = vela::pcopen(); opened != 1) {
        cannotopen(opened);
        return 2;
    }
    // The locale is known once the terminal is open, before anything is read; a text that starts
    // empty follows it.
    vela::setlocaleutf8(vela::pcutf8() == 1);
    if (held != 0)
        vela::holdcharset(held == 1 ? vela::charset::utf8 : vela::charset::cp437);
    else
        vela::settextcharset(vela::localeutf8() ? vela::charset::utf8 : vela::charset::cp437);
    vela::rescueprepare();
    vela::pconhangup(hangup);
    vela::pconcrash(crash);
    vela::journalon(1);
    vela::edmain(count, words, recover ? 1 : 0);
    vela::pcclose();
    return 0;
}
