// change and search over a text area filled to the top, on the headless platform. In the change
// runs every line matches, so each line is rebuilt, listed on the command row (the in-memory
// screen scrolls once a line) and stored back; the search that matches nothing is the scan alone.
#include "buffer/linebuf.h"
#include "command/patterns.h"
#include "console/screen.h"
#include "platform/headless.h"
#include "shell/boot.h"

#include <benchmark/benchmark.h>

#include <string>

namespace vela {
namespace {

// The keys of the text as the keyboard gives them; "\r" is Enter.
void keys(const char* text) {
    for (; *text; ++text) {
        auto c = static_cast<std::uint8_t>(*text);
        headlesspush(c == '\r' ? keypair{0x1C, 13} : keypair{0x39, c});
    }
}

// A fresh editor whose text area is full but for a few bytes: lines of 3 to 80 bytes of x with
// one "abc" in each, at a place that moves from line to line.
int fill() {
    headlessclear();
    bootall();
    for (int n = 0;; ++n) {
        int len = 3 + (n * 37) % 78;
        std::string line(static_cast<std::size_t>(len), 'x');
        line.replace(static_cast<std::size_t>(n % (len - 2)), 3, "abc");
        if (bufhasroom(len + 1) == 0 || lastline >= bufmaxlines) break;
        bufseek(32000);
        bufinsert(reinterpret_cast<const byte*>(line.data()), len);
    }
    bufseek(1);
    bufview v = bufstate();
    return v.buffree - v.bufbase;
}

// One change over the whole text, the masks typed as a user types them.
bool change(const char* smask, const char* cmask) {
    keys(smask);
    keys("\r");
    keys(cmask);
    keys("\r");
    scrgoto(0, 24);
    cmdchange(reinterpret_cast<const byte*>("change 1 32000"));
    return headlesspending() == 0;
}

void report(benchmark::State& state, int size, int changes) {
    state.SetBytesProcessed(state.iterations() * changes * static_cast<long>(size));
    state.counters["lines"] = lastline;
    state.counters["bytes"] = size;
}

// abc to xyz and back: every line rewritten in place, nothing in the text area moves.
void BM_change_samelength(benchmark::State& state) {
    int size = fill();
    int step = 0;
    for (auto _ : state) {
        bool done = (step ^= 1) ? change("abc", "xyz") : change("xyz", "abc");
        if (!done) state.SkipWithError("a mask was not taken");
        benchmark::DoNotOptimize(bufstate().buffree);
    }
    report(state, size, 1);
}
BENCHMARK(BM_change_samelength)->Unit(benchmark::kMillisecond);

// abc to ab and back within one iteration: every change moves the rest of the text once.
void BM_change_shorterlonger(benchmark::State& state) {
    int size = fill();
    for (auto _ : state) {
        if (!change("abc", "ab") || !change("ab", "abc"))
            state.SkipWithError("a mask was not taken");
        benchmark::DoNotOptimize(bufstate().buffree);
    }
    if (bufstate().buffree - bufstate().bufbase != size) state.SkipWithError("the text changed");
    report(state, size, 2);
}
BENCHMARK(BM_change_shorterlonger)->Unit(benchmark::kMillisecond);

// A ? mask anchored to the line start with a change mask that keeps the line: the matcher and
// the rebuild of every line, with the listing.
void BM_change_wildcards(benchmark::State& state) {
    int size = fill();
    for (auto _ : state) {
        if (!change("^???", "???")) state.SkipWithError("a mask was not taken");
        benchmark::DoNotOptimize(bufstate().buffree);
    }
    report(state, size, 1);
}
BENCHMARK(BM_change_wildcards)->Unit(benchmark::kMillisecond);

// A search that matches no line: the scan of the whole text with nothing listed.
void BM_search_nomatch(benchmark::State& state) {
    int size = fill();
    for (auto _ : state) {
        keys("abd\r");
        scrgoto(0, 24);
        cmdsearch(reinterpret_cast<const byte*>("search 1 32000"));
        if (headlesspending() != 0) state.SkipWithError("the mask was not taken");
        benchmark::DoNotOptimize(curline);
    }
    report(state, size, 1);
}
BENCHMARK(BM_search_nomatch)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vela
