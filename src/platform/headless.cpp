// The scripted keyboard of the tests. Keys wait in a ring; see headless.h for when a poll sees
// them.
#include "platform/headless.h"

#include <cstdio>
#include <poll.h>
#include <stdexcept>

namespace vela {

namespace {

struct scripted {
    keypair key;
    int delay; // polls that still see nothing; nopoll: only a wait sees the key
};

constexpr int ringsize = 1 << 16;
scripted ring[ringsize];
int head;
int tail;
long idles;

void (*onempty)() = nullptr;
void (*onwait)() = nullptr;

} // namespace

void headlesspush(keypair k, int delay) {
    int next = (tail + 1) % ringsize;
    if (next == head) throw std::runtime_error("headless keyboard: the key script is too long");
    ring[tail] = scripted{k, delay};
    tail = next;
}

void headlessclear() {
    head = tail = 0;
    idles = 0;
}

int headlesspending() {
    return (tail - head + ringsize) % ringsize;
}

void headlessonempty(void (*fn)()) {
    onempty = fn;
}

void headlessonwait(void (*fn)()) {
    onwait = fn;
}

long headlessidles() {
    return idles;
}

keypair pckeywait() {
    ++idles;
    if (onwait) onwait();
    if (head == tail && onempty) onempty();
    if (head == tail) {
        std::fputs("headless keyboard: the editor waits for a key but the key script is empty\n",
                   stderr);
        throw std::runtime_error("headless keyboard: the key script is empty");
    }
    keypair k = ring[head].key;
    head = (head + 1) % ringsize;
    return k;
}

int pckeyready() {
    ++idles;
    if (head == tail) return 0;
    scripted& s = ring[head];
    if (s.delay == nopoll) return 0;
    if (s.delay > 0) {
        --s.delay;
        return 0;
    }
    return 1;
}

int pckeyidle(int) {
    ++idles;
    return head != tail && ring[head].delay == 0 ? 1 : 0;
}

// A key typed ahead is seen as a poll would see it. A wait that no key and no input would ever
// end reports the fault and throws after a few seconds instead of hanging the test.
int pcwaitfd(int fd, int ms, int keys) {
    constexpr int longest = 5000; // ms
    if (keys && pckeyready()) return 0;
    bool endless = ms < 0 || ms > longest;
    pollfd p{fd, POLLIN, 0};
    int step = keys && head != tail && ring[head].delay != nopoll ? 1 : endless ? longest : ms;
    if (poll(&p, 1, step) > 0) return 1;
    if (step < longest || !endless) return -1;
    std::fputs("headless keyboard: the editor waits on a file that gives nothing and no key can "
               "stop it\n",
               stderr);
    throw std::runtime_error("headless keyboard: endless wait on a file");
}

} // namespace vela
