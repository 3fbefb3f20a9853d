// The scripted keyboard of the tests. Keys wait in a ring; see headless.h for when a poll sees
// them.
#include "platform/headless.h"

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <stdexcept>

namespace vela {

namespace {

struct scripted {
    keypair key;
    int delay; // polls that still see nothing; nopoll: only a wait sees the key
    int text;  // a paste: where its text starts in pastes
    int len;   // and its length
    int piece; // bytes a read gives at most, 0: no limit
};

constexpr int pastesize = 1 << 20;
char pastes[pastesize]; // the text of the pastes pushed since the last clear
int pasteused;
const char* pasting; // the rest of the paste taken last
int pasteleft, pastepiece;
long pasted;

constexpr int ringsize = 1 << 16;
scripted ring[ringsize];
int head;
int tail;
long idles;

void (*onempty)() = nullptr;
void (*onwait)() = nullptr;
void (*onidle)() = nullptr;

} // namespace

void headlesspush(keypair k, int delay) {
    int next = (tail + 1) % ringsize;
    if (next == head) throw std::runtime_error("headless keyboard: the key script is too long");
    ring[tail] = scripted{k, delay, 0, 0, 0};
    tail = next;
}

void headlesspaste(const char* text, int len, int piece, int delay) {
    if (pasteused + len > pastesize) throw std::runtime_error("headless keyboard: pastes too long");
    std::memcpy(pastes + pasteused, text, static_cast<std::size_t>(len));
    headlesspush(keypair{pastescan, 0}, delay);
    int last = (tail - 1 + ringsize) % ringsize;
    ring[last].text = pasteused;
    ring[last].len = len;
    ring[last].piece = piece;
    pasteused += len;
}

long headlesspasted() {
    return pasted;
}

void headlessclear() {
    head = tail = 0;
    idles = 0;
    pasteused = 0;
    pasteleft = 0;
    pasted = 0;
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

void headlessonidle(void (*fn)()) {
    onidle = fn;
}

long headlessidles() {
    return idles;
}

keypair pckeywait() {
    ++idles;
    pasteleft = 0;
    if (onwait) onwait();
    if (head == tail && onempty) onempty();
    if (head == tail) {
        std::fputs("headless keyboard: the editor waits for a key but the key script is empty\n",
                   stderr);
        throw std::runtime_error("headless keyboard: the key script is empty");
    }
    const scripted& s = ring[head];
    head = (head + 1) % ringsize;
    if (s.key.scan == pastescan) {
        pasting = pastes + s.text;
        pasteleft = s.len;
        pastepiece = s.piece;
    }
    return s.key;
}

int pckeyready() {
    ++idles;
    pasteleft = 0;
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
    pasteleft = 0;
    if (onidle) onidle();
    return head != tail && ring[head].delay == 0 ? 1 : 0;
}

namespace {

// A key typed ahead is seen as a poll would see it. A wait that no key and no event would ever
// end reports the fault and throws after a few seconds instead of hanging the test.
int waitfor(int fd, short what, int ms, int keys) {
    constexpr int longest = 5000; // ms
    pasteleft = 0;
    if (keys && pckeyready()) return 0;
    bool endless = ms < 0 || ms > longest;
    pollfd p{fd, what, 0};
    int step = keys && head != tail && ring[head].delay != nopoll ? 1 : endless ? longest : ms;
    if (poll(&p, 1, step) > 0) return 1;
    if (step < longest || !endless) return -1;
    std::fputs("headless keyboard: the editor waits on a file that never gets ready and no key "
               "can stop it\n",
               stderr);
    throw std::runtime_error("headless keyboard: endless wait on a file");
}

} // namespace

int pcwaitfd(int fd, int ms, int keys) {
    return waitfor(fd, POLLIN, ms, keys);
}

int pcwaitout(int fd, int ms, int keys) {
    return waitfor(fd, POLLOUT, ms, keys);
}

namespace {

// The first n of the left bytes of the text, less a UTF-8 sequence that they cut short at their
// end (a lead byte and fewer continuation bytes than it calls for); when that would leave
// nothing, the whole of that sequence, as far as size bytes and the text reach.
int wholechars(const char* text, int n, int left, int size) {
    auto at = [&](int i) { return static_cast<unsigned char>(text[i]); };
    int k = n;
    while (k > 0 && n - k < 3 && (at(k - 1) & 0xC0) == 0x80) --k;
    if (k == 0 || at(k - 1) < 0xC0) return n;
    int need = at(k - 1) >= 0xF0 ? 4 : at(k - 1) >= 0xE0 ? 3 : 2;
    if (n - (k - 1) >= need) return n;
    if (k - 1 > 0) return k - 1;
    int most = left < size ? left : size;
    return need < most ? need : most;
}

} // namespace

int pcpaste(std::uint8_t* out, int size, bool utf8) {
    int n = pasteleft < size ? pasteleft : size;
    if (pastepiece > 0 && n > pastepiece) n = pastepiece;
    if (n <= 0) return 0;
    if (utf8 && n < pasteleft) n = wholechars(pasting, n, pasteleft, size);
    std::memcpy(out, pasting, static_cast<std::size_t>(n));
    pasting += n;
    pasteleft -= n;
    pasted += n;
    return n;
}

} // namespace vela
