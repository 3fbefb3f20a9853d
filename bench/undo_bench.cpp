// The history of changes when it is full: every new step makes the oldest go. A line deleted and
// put back again, each a step of its own, as Del and a put would record them; and one undo and
// redo of a change of the whole of a full text area.
#include "buffer/linebuf.h"
#include "buffer/undo.h"
#include "platform/headless.h"
#include "shell/boot.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace vela {
namespace {

// A fresh buffer of lines of 40 bytes until fewer than `spare` bytes are left.
void fill(int spare) {
    headlessclear();
    bootall();
    byte text[40];
    std::fill(std::begin(text), std::end(text), static_cast<byte>('x'));
    for (;;) {
        bufview v = bufstate();
        if (v.bufceil - v.buffree <= spare + 41) break;
        bufseek(32000);
        bufinsert(text, 40);
    }
    undoclear();
    bufseek(1);
}

void BM_undo_steps_fullhistory(benchmark::State& state) {
    fill(100);
    byte text[40];
    bufseek(2);
    int len = bufcopyline(text, 40);
    for (int i = 0; i < 20000; ++i) { // fills the history
        bufdelete();
        undoclose();
        bufinsert(text, len);
        undoclose();
    }
    for (auto _ : state) {
        bufdelete();
        undoclose();
        bufinsert(text, len);
        undoclose();
        benchmark::DoNotOptimize(bufstate().buffree);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_undo_steps_fullhistory);

// Every line of a full text area replaced by one of the same length, as one step; then the step
// taken back and done again.
void BM_undo_redo_fulltext(benchmark::State& state) {
    fill(0);
    byte text[40];
    std::fill(std::begin(text), std::end(text), static_cast<byte>('y'));
    for (bufseek(1); !bufbeyond(); bufdn()) bufreplace(text, 40);
    undoclose();
    int size = bufstate().buffree - bufstate().bufbase;
    for (auto _ : state) {
        undoback();
        undoforward();
        benchmark::DoNotOptimize(bufstate().buffree);
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<long>(size));
}
BENCHMARK(BM_undo_redo_fulltext);

} // namespace
} // namespace vela
