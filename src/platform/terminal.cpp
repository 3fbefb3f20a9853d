// The terminal backend: the terminal's description read and the terminal set up and given back,
// as it was, on exit, on a fatal signal and on a hang-up, and the BIOS keyboard service on terminal
// input. Each wait and poll first brings the view up to date; keys wait in a small queue of pairs
// so that a poll can look without taking. The signal handlers only note what happened; the waits
// act on it.
#include "platform/terminal.h"

#include "platform/clock.h"
#include "platform/pckeys.h"
#include "platform/printer.h"
#include "platform/termkeys.h"
#include "platform/termview.h"
#include "platform/unicode.h"

#include <curses.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vela {

namespace {

constexpr int defaultescdelay = 25; // ms to wait after Esc for the rest of a key
constexpr int emptylimit = 3;       // input reported ready but giving nothing this often: the end
constexpr int pastegap = 5000;      // ms a paste may pause before it is taken as ended
// pckeyready looks at the terminal at most this often. A long scan asks before every line, and
// a look (a poll, and the view brought up to date) costs far more than the line; a key still
// stops the scan within a few ms (this and one tick of the kernel's clock at most).
constexpr long lookevery = 3000; // µs

bool opened;
bool linuxconsole; // the Linux console, told by the program to use application keypad mode
termios saved;     // the terminal's modes before pcopen
bool havesaved;

// Written by the fatal signal handler, which may not build anything: leaves the alternate
// screen with normal attributes, the cursor visible and the keypad in normal mode.
char restore[256];
int restorelen;

volatile std::sig_atomic_t hangsig;  // a signal that ends the program was received, 0 if none
volatile std::sig_atomic_t winched;  // the terminal changed size
volatile std::sig_atomic_t stopping; // SIGTSTP: give the terminal back and stop
volatile std::sig_atomic_t resumed;  // SIGCONT: take the terminal again and repaint
int wake[2] = {-1, -1};              // the handlers write a byte here to end a wait at once
void (*onhangup)(int);
int (*oncrash)(int, char*, int);
bool hanging; // the hang-up function runs
bool unicode; // the locale is UTF-8

enum class act { end, resize, stop, resume, fatal, ignore };

struct handler {
    int signo;
    act what;
    struct sigaction old;
    bool set;
};
// Every signal that would end the program ends it through the emergency exit; a crash writes
// what it can before the signal takes its course.
handler handlers[] = {
    {SIGHUP, act::end, {}, false},      {SIGTERM, act::end, {}, false},
    {SIGINT, act::end, {}, false},      {SIGQUIT, act::end, {}, false},
    {SIGUSR1, act::end, {}, false},     {SIGUSR2, act::end, {}, false},
    {SIGALRM, act::end, {}, false},     {SIGVTALRM, act::end, {}, false},
    {SIGPROF, act::end, {}, false},     {SIGXCPU, act::end, {}, false},
    {SIGXFSZ, act::end, {}, false},     {SIGPWR, act::end, {}, false},
    {SIGWINCH, act::resize, {}, false}, {SIGTSTP, act::stop, {}, false},
    {SIGCONT, act::resume, {}, false},  {SIGPIPE, act::ignore, {}, false},
    {SIGSEGV, act::fatal, {}, false},   {SIGBUS, act::fatal, {}, false},
    {SIGFPE, act::fatal, {}, false},    {SIGABRT, act::fatal, {}, false},
    {SIGILL, act::fatal, {}, false},
};

// Keys read from the terminal and not yet taken.
constexpr int queuesize = 32;
keypair queue[queuesize];
int queuehead, queuecount;

int escdelay = defaultescdelay; // or what the user set in ESCDELAY
bool deferred;                  // the view was left behind because input was waiting
int empties;                    // reads in a row that found input ready and got nothing
bool pastetaken;                // the pair of a paste has been taken and its text is being read
long lookedat = -lookevery;     // when the terminal was last looked at for keys, in µs
long lookedtick = -1;           // the tick in which the fine clock was last read for that

void wakeup() {
    int e = errno;
    char c = 0;
    if (write(wake[1], &c, 1) < 0) {
    }
    errno = e;
}

extern "C" void caughthangup(int signo) {
    hangsig = signo;
    wakeup();
}

extern "C" void caughtresize(int) {
    winched = 1;
    wakeup();
}

extern "C" void caughtstop(int) {
    stopping = 1;
    wakeup();
}

extern "C" void caughtresume(int) {
    resumed = 1;
    wakeup();
}

handler* handlerfor(int signo) {
    for (handler& h : handlers)
        if (h.signo == signo) return &h;
    return nullptr;
}

// Writes what the emergency copy has to say (async-signal-safe calls only), gives the terminal
// back as well as a signal handler can, then lets the signal do what it would have done without
// us.
extern "C" void caughtfatal(int signo) {
    static char said[2048];
    int n = oncrash && !hanging ? oncrash(signo, said, sizeof said) : 0;
    if (havesaved) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (restorelen > 0 && write(STDOUT_FILENO, restore, restorelen) < 0) {
    }
    if (n > 0 && write(STDERR_FILENO, said, static_cast<std::size_t>(n)) < 0) {
    }
    handler* h = handlerfor(signo);
    if (h && h->old.sa_handler != SIG_IGN) {
        sigaction(signo, &h->old, nullptr);
    } else {
        signal(signo, SIG_DFL);
    }
    raise(signo);
}

void install(int signo, void (*fn)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(signo, &sa, nullptr);
}

void catchsignal(handler& h) {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    switch (h.what) {
    case act::end: sa.sa_handler = caughthangup; break;
    case act::resize: sa.sa_handler = caughtresize; break;
    case act::stop: sa.sa_handler = caughtstop; break;
    case act::resume: sa.sa_handler = caughtresume; break;
    case act::ignore: sa.sa_handler = SIG_IGN; break;
    case act::fatal:
        sa.sa_handler = caughtfatal;
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        break;
    }
    h.set = sigaction(h.signo, &sa, &h.old) == 0;
}

// Before the view starts. A signal that ends the program and was ignored when it started
// (nohup, a background job of a shell without job control) stays ignored, and so does a stop
// signal ignored from the start. SIGPIPE is ignored: a write to a pipe that has no reader fails
// as a write, it never ends the editor.
void catchsignals() {
    for (handler& h : handlers) {
        h.set = false;
        if (h.what == act::end || h.what == act::stop) {
            struct sigaction cur {};
            sigaction(h.signo, nullptr, &cur);
            if (cur.sa_handler == SIG_IGN) continue;
        }
        catchsignal(h);
    }
}

void releasesignals() {
    for (handler& h : handlers)
        if (h.set) sigaction(h.signo, &h.old, nullptr);
    for (handler& h : handlers) h.set = false;
}

// The escapes that undo what the view set up, worked out now for the fatal signal handler.
void makerestore() {
    restorelen = tvrestore(restore, sizeof restore);
}

void emptywake() {
    char buf[64];
    while (read(wake[0], buf, sizeof buf) > 0) {
    }
}

void closewake() {
    for (int& fd : wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int delayfromenv() {
    const char* s = std::getenv("ESCDELAY");
    if (!s || !*s) return defaultescdelay;
    char* end = nullptr;
    long ms = std::strtol(s, &end, 10);
    return *end == '\0' && ms >= 0 && ms <= 60000 ? static_cast<int>(ms) : defaultescdelay;
}

bool islinuxconsole() {
    const char* t = std::getenv("TERM");
    return t && std::strncmp(t, "linux", 5) == 0;
}

// Raw input: no echo, no signal keys, no flow control, no CR or NL translation; output as it
// is written.
void rawmodes() {
    termios t = saved;
    t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8;
    t.c_cc[VMIN] = 1; // a read returns what has come, at least one byte
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// The terminal's size now, or 25 by 80 when it cannot be told.
void sizeview() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        tvrepaint(ws.ws_row, ws.ws_col);
    else
        tvrepaint(tigetnum("lines") > 0 ? tigetnum("lines") : 25,
                  tigetnum("cols") > 0 ? tigetnum("cols") : 80);
}

void resized() {
    sizeview();
    makerestore();
    tvsync();
}

// Takes the terminal again after the program was stopped: its modes as they are now (the shell
// may have changed them), raw input, the view set up and the whole screen drawn anew.
void retake() {
    havesaved = tcgetattr(STDIN_FILENO, &saved) == 0;
    rawmodes();
    tvstart(unicode, linuxconsole);
    sizeview();
    makerestore();
    tvsync();
}

// Job control: the terminal is given back as at the end, the program stops, and when it is
// continued it takes the terminal again.
void suspend() {
    tvstop();
    if (havesaved) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
    install(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP); // stops here until SIGCONT
    install(SIGTSTP, caughtstop, SA_RESTART);
    resumed = 0;
    retake();
}

[[noreturn]] void hangup(int signo) {
    if (onhangup && !hanging) {
        hanging = true;
        onhangup(signo);
    }
    pcclose();
    _exit(128 + signo);
}

// What the handlers noted: a resize is shown at once, a stop stops, a hang-up or a signal that
// ends the program ends it through the emergency exit.
void events() {
    if (int signo = hangsig) {
        hangsig = 0;
        hangup(signo);
    }
    if (stopping) {
        stopping = 0;
        suspend();
    }
    if (resumed) {
        resumed = 0;
        retake();
    }
    if (winched) {
        winched = 0;
        resized();
    }
}

bool readable(int ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// Reads what the terminal has sent. A terminal that keeps reporting input that never comes
// (end of input, or errors: the terminal is gone) has hung up.
bool feed() {
    int n = tkfeed(STDIN_FILENO);
    if (n > 0) {
        empties = 0;
        return true;
    }
    if ((n == 0 || (errno != EINTR && errno != EAGAIN)) && ++empties >= emptylimit) hangup(SIGHUP);
    return false;
}

// Turns the input read into keys in the queue, waiting a little for the rest of a key that
// came in part (Esc alone is a key only when nothing follows it soon).
void decode() {
    keypair k;
    while (queuecount < queuesize && tkpending()) {
        int n = tkdecode(&k, false);
        if (n == tkpartial) {
            if (readable(escdelay) && feed()) continue;
            n = tkdecode(&k, true);
        }
        if (n <= 0) break;
        queue[(queuehead + queuecount++) % queuesize] = k;
    }
}

// Brings the view up to date, unless input is already waiting (it is read now): then nothing
// shown now would last, and the view catches up before the next wait that finds no key.
void show() {
    if (queuecount == 0 && !tkpending() && readable(0)) feed();
    if (queuecount > 0 || tkpending()) {
        deferred = true;
        return;
    }
    deferred = false;
    tvsync();
}

void catchup() {
    if (!deferred) return;
    deferred = false;
    tvsync();
}

// The kernel's tick, as the coarse clock counts it. Reading it costs a fraction of a read of the
// fine clock, and pckeyready asks once a line of a scan.
long tick() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts.tv_sec * 1000000000L + ts.tv_nsec;
}

// The terminal has just been looked at for keys.
void looked() {
    lookedat = pcclockus();
    lookedtick = tick();
}

// Waits for a key to reach the queue, for at most ms milliseconds (-1: as long as it takes).
bool waitkey(int ms) {
    long end = ms < 0 ? 0 : pcclockms() + ms;
    for (;;) {
        events();
        decode();
        if (queuecount > 0) return true;
        int left = -1;
        if (ms >= 0) {
            long rest = end - pcclockms();
            if (rest <= 0) return false;
            left = static_cast<int>(rest);
        }
        catchup();
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (poll(p, 2, left) <= 0) continue;
        if (p[1].revents & POLLIN) emptywake();
        if (p[0].revents) feed();
    }
}

keypair take() {
    keypair k = queue[queuehead];
    queuehead = (queuehead + 1) % queuesize;
    --queuecount;
    pastetaken = k.scan == pastescan;
    return k;
}

// Waits for more of a paste's text; false when none came for a long while (the end is lost).
bool pastemore() {
    long end = pcclockms() + pastegap;
    for (;;) {
        events();
        long rest = end - pcclockms();
        if (rest <= 0) return false;
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (poll(p, 2, static_cast<int>(rest)) <= 0) continue;
        if (p[1].revents & POLLIN) emptywake();
        if (p[0].revents) {
            feed();
            return true;
        }
    }
}

// The rest of a paste that was taken and not read goes before the next key is looked for.
void droppaste() {
    std::uint8_t rest[256];
    while (pastetaken && pcpaste(rest, sizeof rest, false) > 0) {
    }
    pastetaken = false;
}

void closeatexit() {
    pcclose();
}

// While a print job waits for its command, the screen is shown and signals are acted on as in
// any wait.
void printidle() {
    show();
    events();
}

} // namespace

int pcopen() {
    if (opened) return 1;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return -1;
    std::setlocale(LC_ALL, "");
    pcnewlocale();
    unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    havesaved = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    hangsig = 0;
    winched = 0;
    stopping = 0;
    resumed = 0;
    catchsignals();
    // Only the description: no curses screen, no curses signal handlers.
    if (int described = tvdescribe(); described != 1) {
        releasesignals();
        closewake();
        return described == 0 ? pcunknown : pcnocursor;
    }
    linuxconsole = islinuxconsole();
    rawmodes();
    sizeview();
    escdelay = delayfromenv();
    tkstart(linuxconsole); // the keys' sequences as the terminal's description gives them
    tvstart(unicode, linuxconsole);
    makerestore();
    queuehead = queuecount = 0;
    pastetaken = false;
    deferred = false;
    empties = 0;
    pcprintidle(printidle);
    static bool registered = false;
    if (!registered) registered = std::atexit(closeatexit) == 0;
    opened = true;
    return 1;
}

void pcclose() {
    if (!opened) return;
    opened = false;
    pcprintidle(nullptr);
    tkstop();
    tvstop();
    if (havesaved) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    tvforget();
    releasesignals();
    closewake();
    restorelen = 0;
}

void pconhangup(void (*fn)(int signo)) {
    onhangup = fn;
}

void pconcrash(int (*fn)(int signo, char* said, int size)) {
    oncrash = fn;
}

namespace {

// Waits for the events (POLLIN or POLLOUT) on fd, the keys and the signals, as pcwaitfd tells.
int waitfor(int fd, short what, int ms, int keys) {
    droppaste();
    show();
    long end = ms < 0 ? 0 : pcclockms() + ms;
    for (;;) {
        events();
        if (keys) {
            decode();
            if (queuecount > 0) return 0;
        }
        int left = -1;
        if (ms >= 0) {
            long rest = end - pcclockms();
            left = rest > 0 ? static_cast<int>(rest) : 0;
        }
        catchup();
        pollfd p[3] = {{fd, what, 0}, {wake[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        int n = poll(p, keys ? 3 : 2, left);
        if (n > 0 && (p[1].revents & POLLIN)) emptywake();
        if (n > 0 && keys && p[2].revents) feed();
        if (n > 0 && p[0].revents) return 1;
        if (n == 0 && ms >= 0 && left == 0) return -1;
    }
}

} // namespace

int pcwaitfd(int fd, int ms, int keys) {
    return waitfor(fd, POLLIN, ms, keys);
}

int pcwaitout(int fd, int ms, int keys) {
    return waitfor(fd, POLLOUT, ms, keys);
}

keypair pckeywait() {
    droppaste();
    show();
    waitkey(-1);
    looked();
    return take();
}

// A key already in the queue is seen at once; the terminal itself is looked at (and the view
// brought up to date) only when lookevery has passed since the last look, by a poll or a wait.
// So a scan shorter than that, run for a key just read, neither polls nor draws a frame of its
// own half-way.
int pckeyready() {
    droppaste();
    if (queuecount > 0) return 1;
    // The fine clock once a tick at most, and a look once lookevery at most.
    long tk = tick();
    if (tk == lookedtick) return 0;
    lookedtick = tk;
    long t = pcclockus();
    if (t - lookedat < lookevery) return 0;
    lookedat = t;
    show();
    events();
    decode();
    if (queuecount > 0) return 1;
    catchup();
    return 0;
}

int pckeyidle(int ms) {
    droppaste();
    show();
    bool key = waitkey(ms < 0 ? 0 : ms);
    looked();
    return key ? 1 : 0;
}

int pcpaste(std::uint8_t* out, int size, bool utf8) {
    while (pastetaken) {
        int n = tkpaste(out, size, utf8);
        if (n > 0) return n;
        if (!tkpasting()) break;
        if (!pastemore()) tkendpaste();
    }
    pastetaken = false;
    return 0;
}

} // namespace vela
