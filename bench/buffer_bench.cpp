// The line buffer at its largest: walking the whole text, and replacing a line near the top,
// which moves nearly all of the text once per change.
#include "buffer/linebuf.h"
#include "platform/headless.h"
#include "shell/boot.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace vela {
namespace {

// A fresh buffer filled with lines of 0 to 79 bytes until fewer than `spare` bytes are left.
void fill(int spare) {
    headlessclear();
    bootall();
    byte text[80];
    std::fill(std::begin(text), std::end(text), static_cast<byte>('x'));
    for (int len = 0;; len = (len + 37) % 80) {
        bufview v = bufstate();
        if (v.bufceil - v.buffree <= spare + len + 1 || lastline >= bufmaxlines) break;
        bufseek(32000);
        bufinsert(text, len);
    }
    bufseek(1);
}

// One pass from the first line to the end position and back, across the whole text.
void BM_bufseek_fulltext(benchmark::State& state) {
    fill(0);
    int size = bufstate().buffree - bufstate().bufbase;
    for (auto _ : state) {
        bufseek(32000);
        bufseek(1);
        benchmark::DoNotOptimize(bufstate().bufp);
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<long>(size));
    state.counters["lines"] = lastline;
}
BENCHMARK(BM_bufseek_fulltext);

// Line 2 alternately one byte longer and one byte shorter: each change moves the tail once.
void BM_bufreplace_neartop(benchmark::State& state) {
    fill(8);
    byte text[80];
    std::fill(std::begin(text), std::end(text), static_cast<byte>('y'));
    bufseek(2);
    int len = bufcopyline(text, 80);
    int size = bufstate().buffree - bufstate().bufbase;
    int step = 0;
    for (auto _ : state) {
        bufreplace(text, len + (step ^= 1));
        benchmark::DoNotOptimize(bufstate().buffree);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(size));
}
BENCHMARK(BM_bufreplace_neartop);

} // namespace
} // namespace vela
