// The owner and mode of a journal, and whether its writer runs, through /proc.
#include "files/journaltrust.h"

#include "files/fileio.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace vela {

namespace {

struct session {
    long long started; // ns
    char host[256];    // empty until read
};

session me;

void hostinit() {
    if (gethostname(me.host, sizeof me.host - 1) != 0) std::strcpy(me.host, "?");
    me.host[sizeof me.host - 1] = 0;
}

// Only a regular file of the user running the editor that no one else may write.
bool trusted(int handle) {
    struct stat st;
    return sysstat(handle, &st) == 1 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The program that a process runs, from its /proc link, into dest: its length, or -1 when it
// cannot be read. A program replaced on disk since it started is still the same program.
int programof(const char* link, char* dest, int size) {
    int n = sysreadlink(bytes(link), dest, size);
    if (n <= 0) return -1;
    constexpr char gone[] = " (deleted)";
    constexpr int g = sizeof gone - 1;
    if (n > g && std::memcmp(dest + n - g, gone, g) == 0) n -= g;
    dest[n] = 0;
    return n;
}

bool samehost(jbytes host) {
    jbytes here = sessionhost();
    return host.len == here.len &&
           std::memcmp(host.at, here.at, static_cast<std::size_t>(here.len)) == 0;
}

} // namespace

void trustboot() {
    hostinit();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    me.started = ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

jbytes sessionhost() {
    if (me.host[0] == 0) hostinit();
    return jbytes{me.host, static_cast<long long>(std::strlen(me.host))};
}

long long sessionstart() {
    return me.started;
}

int openjournal(const char* path, jfound* verdict) {
    struct stat st;
    *verdict = jfound::none;
    if (sysstatname(bytes(path), &st, false) == -1) return -1;
    int h = sysopenhere(bytes(path));
    if (h == -1) {
        *verdict = errno == ENOENT ? jfound::none : jfound::foreign;
        return -1;
    }
    if (trusted(h)) return h;
    sysclose(h);
    *verdict = jfound::foreign;
    return -1;
}

bool ownjournal(const char* path) {
    jfound verdict;
    int h = openjournal(path, &verdict);
    if (h < 0) return false;
    char head[512];
    long n = sysreadat(h, head, sizeof head - 1, 0);
    sysclose(h);
    char want[400];
    int k = ownerhead(getpid(), sessionhost(), sessionstart(), want, sizeof want);
    return n > 0 && k > 0 && n >= k && std::memcmp(head, want, static_cast<std::size_t>(k)) == 0;
}

bool writerruns(const jstate& j) {
    if (!samehost(j.host) || j.pid <= 0 || j.pid > INT_MAX) return false;
    if (kill(static_cast<pid_t>(j.pid), 0) != 0 && errno != EPERM) return false;
    if (j.pid == getpid()) return j.started == sessionstart();
    char self[PATH_MAX], other[PATH_MAX], link[64];
    std::snprintf(link, sizeof link, "/proc/%lld/exe", j.pid);
    int a = programof("/proc/self/exe", self, sizeof self);
    int b = programof(link, other, sizeof other);
    return a > 0 && a == b && std::memcmp(self, other, static_cast<std::size_t>(a)) == 0;
}

} // namespace vela
