// The print destination behind DOS printer output. A job opens its destination at its first
// byte: a file is opened for appending, a command or the spooler is started with its output and
// errors sent to /dev/null, so nothing of it reaches the screen. SIGPIPE is ignored while a job
// runs, so a command that dies early fails the job instead of the editor; the command itself
// runs with SIGPIPE as usual. While the job waits for a command that does not take its input or
// does not end, the idle function runs every few milliseconds, so that the editor still hears a
// hang-up.
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vela {

namespace {

enum class job { none, open, failed };

constexpr int idlems = 20; // between two looks at a command that keeps the job waiting

struct state {
    char destination[4096]; // a path, "|command", or empty for the spooler
    job status = job::none;
    int out = -1;       // the destination's descriptor
    char pending[4096]; // bytes not yet written to it
    int npending = 0;
    pid_t child = -1;
    struct sigaction oldpipe;
};
state st;
// What a wait on the destination runs: the terminal's wiring, given once it is open, not part of
// the state a boot resets.
void (*idle)() = nullptr;

void waitabit() {
    if (idle) idle();
    poll(nullptr, 0, idlems);
}

// Writes all pending bytes; false when the destination fails.
bool drain() {
    for (int done = 0; done < st.npending;) {
        ssize_t n = write(st.out, st.pending + done, static_cast<std::size_t>(st.npending - done));
        if (n > 0) {
            done += static_cast<int>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{st.out, POLLOUT, 0};
            if (poll(&p, 1, idlems) <= 0) waitabit();
        } else if (n < 0 && errno != EINTR) {
            st.npending = 0;
            return false;
        }
    }
    st.npending = 0;
    return true;
}

// Starts argv[0] (looked up on PATH) with its standard input reading from a new pipe, its
// output and errors going to /dev/null and SIGPIPE at its default. Returns the pipe's write end
// (which does not block), or -1.
int spawnreader(const char* const* argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_adddup2(&acts, fds[0], 0);
    posix_spawn_file_actions_addopen(&acts, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&acts, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t dfl;
    sigemptyset(&dfl);
    sigaddset(&dfl, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &acts, &attr, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&acts);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return -1;
    }
    st.child = pid;
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    return fds[1];
}

int opendestination() {
    if (st.destination[0] == '|') {
        const char* argv[] = {"/bin/sh", "-c", st.destination + 1, nullptr};
        return spawnreader(argv);
    }
    if (st.destination[0] != 0)
        return open(st.destination, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    const char* lp[] = {"lp", "-s", nullptr};
    int fd = spawnreader(lp);
    if (fd >= 0) return fd;
    const char* lpr[] = {"lpr", nullptr};
    return spawnreader(lpr);
}

void openjob() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &st.oldpipe);
    st.npending = 0;
    st.out = opendestination();
    st.status = st.out >= 0 ? job::open : job::failed;
}

// Waits for the command of the job, if one runs; 1 when it ended with status 0.
int reapchild() {
    if (st.child < 0) return 1;
    int status = 0;
    pid_t r;
    while ((r = waitpid(st.child, &status, WNOHANG)) == 0 || (r < 0 && errno == EINTR))
        if (r == 0) waitabit();
    st.child = -1;
    return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
}

} // namespace

void pcprintdest(const char* dest) {
    std::snprintf(st.destination, sizeof st.destination, "%s", dest ? dest : "");
}

int pcprint(std::uint8_t b) {
    if (st.status == job::none) openjob();
    if (st.status == job::failed) return -1;
    st.pending[st.npending++] = static_cast<char>(b);
    if (st.npending == static_cast<int>(sizeof st.pending) && !drain()) st.status = job::failed;
    return st.status == job::failed ? -1 : 1;
}

int pcprintend() {
    bool started = st.status != job::none;
    if (st.status == job::open && !drain()) st.status = job::failed;
    int ok = st.status == job::failed ? -1 : 1;
    st.npending = 0;
    if (st.out >= 0 && close(st.out) != 0 && errno != EINTR) ok = -1;
    st.out = -1;
    if (reapchild() < 0) ok = -1;
    if (started) sigaction(SIGPIPE, &st.oldpipe, nullptr);
    st.status = job::none;
    return ok;
}

void pcprintidle(void (*fn)()) {
    idle = fn;
}

void pcprintboot() {
    if (st.status != job::none) pcprintend();
    st = state{};
}

} // namespace vela
