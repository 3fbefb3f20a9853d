// The print destination behind DOS printer output. A job opens its destination at its first
// byte: a file is opened for appending, a command or the spooler is started with its output and
// errors sent to /dev/null, so nothing of it reaches the screen. SIGPIPE is ignored while a job
// runs, so a command that dies early fails the job instead of the editor.
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vela {

namespace {

enum class job { none, open, failed };

char destination[4096]; // a path, "|command", or empty for the spooler
job state = job::none;
std::FILE* out;
pid_t child = -1;
struct sigaction oldpipe;

// Starts argv[0] (looked up on PATH) with its standard input reading from a new pipe and its
// output and errors going to /dev/null. Returns the pipe's write end as a stream, or nullptr.
std::FILE* spawnreader(const char* const* argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_adddup2(&acts, fds[0], 0);
    posix_spawn_file_actions_addopen(&acts, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&acts, 1, 2);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &acts, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&acts);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return nullptr;
    }
    child = pid;
    std::FILE* f = fdopen(fds[1], "w");
    if (!f) close(fds[1]);
    return f;
}

std::FILE* opendestination() {
    if (destination[0] == '|') {
        const char* argv[] = {"/bin/sh", "-c", destination + 1, nullptr};
        return spawnreader(argv);
    }
    if (destination[0] != 0) return std::fopen(destination, "ab");
    const char* lp[] = {"lp", "-s", nullptr};
    if (std::FILE* f = spawnreader(lp)) return f;
    const char* lpr[] = {"lpr", nullptr};
    return spawnreader(lpr);
}

void openjob() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &oldpipe);
    out = opendestination();
    state = out ? job::open : job::failed;
}

// Waits for the command of the job, if one runs; 1 when it ended with status 0.
int reapchild() {
    if (child < 0) return 1;
    int status = 0;
    pid_t r;
    do r = waitpid(child, &status, 0);
    while (r < 0 && errno == EINTR);
    child = -1;
    return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : -1;
}

} // namespace

void pcprintdest(const char* dest) {
    std::snprintf(destination, sizeof destination, "%s", dest ? dest : "");
}

int pcprint(std::uint8_t b) {
    if (state == job::none) openjob();
    if (state == job::failed) return -1;
    if (std::fputc(b, out) == EOF) state = job::failed;
    return state == job::failed ? -1 : 1;
}

int pcprintend() {
    bool started = state != job::none;
    int ok = state == job::failed ? -1 : 1;
    if (out && std::fclose(out) != 0) ok = -1;
    out = nullptr;
    if (reapchild() < 0) ok = -1;
    if (started) sigaction(SIGPIPE, &oldpipe, nullptr);
    state = job::none;
    return ok;
}

void pcprintboot() {
    if (state != job::none) pcprintend();
    destination[0] = 0;
}

} // namespace vela
