// The renderer alone: what one sync of the terminal view costs for the screens that typing and
// moving make, drawn for xterm-256color into /dev/null. Each iteration changes the grid as the
// editor does (a scroll of the text rows and a new bottom row, a typed character, a line opened
// with the rows below drawn again) and syncs.
#include "platform/pcgrid.h"
#include "platform/termview.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace vela {
namespace {

void writerow(int row, int n, std::uint8_t attr = 0x07) {
    char text[96];
    int len =
        std::snprintf(text, sizeof text, "line %d of a text that fills a good part of a row", n);
    pcsetcursor(row, 0);
    pcwritechar(' ', attr, gridcols);
    for (int c = 0; c < len && c < gridcols; ++c) {
        pcsetcursor(row, c);
        pcwritechar(static_cast<std::uint8_t>(text[c]), attr, 1);
    }
}

void status(int line, int col) {
    char text[40];
    int len = std::snprintf(text, sizeof text, "line: %-5d column: %-3d", line, col);
    for (int c = 0; c < len; ++c) {
        pcsetcursor(0, c);
        pcwritechar(static_cast<std::uint8_t>(text[c]), 0x0F, 1);
    }
}

// While it lives, standard output (where the view draws) goes to /dev/null; then back where it
// went, so that the benchmark's own report still shows.
struct drawnaway {
    int saved;
    drawnaway() {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~drawnaway() {
        if (saved < 0) return;
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

// A terminal view on /dev/null showing a screen of text rows.
bool start() {
    static bool described = false;
    if (!described) {
        setenv("TERM", "xterm-256color", 1);
        described = tvdescribe();
    }
    if (!described) return false;
    pcscreenboot();
    tvstart(true, false);
    tvrepaint(gridrows, gridcols);
    status(1, 0);
    for (int r = 1; r < gridrows; ++r) writerow(r, r);
    pcsetcursor(24, 0);
    tvsync();
    return true;
}

// Down on the last row: the text rows up by one, a new bottom row, the line number.
void BM_render_down(benchmark::State& state) {
    drawnaway away;
    if (!start()) state.SkipWithError("no terminal description");
    int n = 24;
    for (auto _ : state) {
        pcscrollup(1, 1, 0, 24, gridcols - 1, 0x07);
        writerow(24, ++n);
        status(n, 0);
        pcsetcursor(24, 0);
        tvsync();
    }
}
BENCHMARK(BM_render_down);

// A character typed at the end of a row: the cell and the column field.
void BM_render_typed(benchmark::State& state) {
    drawnaway away;
    if (!start()) state.SkipWithError("no terminal description");
    int col = 0;
    for (auto _ : state) {
        if (col == 60) {
            pcsetcursor(10, 0);
            pcwritechar(' ', 0x07, gridcols);
            col = 0;
        }
        pcsetcursor(10, col);
        pcwritechar('x', 0x07, 1);
        status(10, ++col);
        pcsetcursor(10, col);
        tvsync();
    }
}
BENCHMARK(BM_render_typed);

// Enter on row 5: the rows below drawn again one row lower, as insert mode does, and back.
void BM_render_enter(benchmark::State& state) {
    drawnaway away;
    if (!start()) state.SkipWithError("no terminal description");
    int shift = 0;
    for (auto _ : state) {
        shift ^= 1;
        for (int r = 6; r < gridrows; ++r) writerow(r, r - shift);
        if (shift) {
            pcsetcursor(6, 0);
            pcwritechar(' ', 0x07, gridcols);
        }
        status(5 + shift, 0);
        pcsetcursor(5 + shift, 0);
        tvsync();
    }
}
BENCHMARK(BM_render_enter);

} // namespace
} // namespace vela
