// Journal writes of a full text area. The first write of a session: the whole text (59,818 bytes
// of lines), the header and the checksum built, written to a temporary file, synced and renamed
// over the journal. A later write after one line changed: the change found, its record appended
// and synced (and, once the records pass the size of the text, the journal written whole again,
// as a session does).
#include "buffer/linebuf.h"
#include "files/journal.h"
#include "lineedit/editline.h"
#include "platform/headless.h"
#include "shell/boot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {
namespace {

// A fresh buffer filled to the last byte below the ceiling with lines of 0 to 79 bytes.
void fillall() {
    headlessclear();
    bootall();
    byte text[80];
    std::fill(std::begin(text), std::end(text), static_cast<byte>('j'));
    for (int len = 0;; len = (len + 37) % 80) {
        bufview v = bufstate();
        int spare = v.bufceil - v.buffree - 1;
        if (spare <= 0 || lastline >= bufmaxlines) break;
        bufseek(32000);
        bufinsert(text, len < spare ? len : spare - 1);
    }
    bufseek(1);
    lnload();
}

// A temporary state directory for the journals, removed at the end.
struct statedir {
    char dir[32] = "/tmp/velabench.XXXXXX";
    bool made = mkdtemp(dir) != nullptr;
    statedir() {
        if (made) setenv("XDG_STATE_HOME", dir, 1);
    }
    ~statedir() {
        std::string rm = std::string("rm -rf ") + dir;
        if (made && std::system(rm.c_str()) != 0) std::perror(rm.c_str());
    }
};

// A full text area and the journal on, in the state directory; false, and the benchmark
// skipped, when there is no directory.
bool ready(benchmark::State& state, const statedir& at) {
    if (!at.made) {
        state.SkipWithError("no temporary directory");
        return false;
    }
    fillall();
    journalon(1);
    return true;
}

void BM_journal_fulltext(benchmark::State& state) {
    statedir at;
    if (!ready(state, at)) return;
    int text = bufstate().buffree - bufstate().bufbase;
    struct stat st {};
    for (auto _ : state) {
        if (journalwrite() != 1) state.SkipWithError("the journal could not be written");
        state.PauseTiming();
        stat(journalname(), &st);
        journaldone(); // the next write is a session's first
        journalon(1);
        state.ResumeTiming();
    }
    state.counters["text_bytes"] = text;
    state.counters["journal_bytes"] = static_cast<double>(st.st_size);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(st.st_size));
    journalon(0);
}
BENCHMARK(BM_journal_fulltext)->Unit(benchmark::kMicrosecond);

void BM_journal_oneline(benchmark::State& state) {
    statedir at;
    if (!ready(state, at)) return;
    if (journalwrite() != 1) state.SkipWithError("the journal could not be written");
    byte line[80];
    std::fill(std::begin(line), std::end(line), static_cast<byte>('k'));
    bufseek(lastline / 2);
    while (buflinelength() == 0) bufdn();
    long long before = 0;
    struct stat st {};
    stat(journalname(), &st);
    before = st.st_size;
    long long grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        line[0] = static_cast<byte>('a' + state.iterations() % 26);
        bufreplace(line, buflinelength());
        state.ResumeTiming();
        if (journalwrite() != 1) state.SkipWithError("the journal could not be written");
        state.PauseTiming();
        stat(journalname(), &st);
        grown += st.st_size > before ? st.st_size - before : st.st_size;
        before = st.st_size;
        state.ResumeTiming();
    }
    state.counters["bytes_per_write"] =
        benchmark::Counter(static_cast<double>(grown) / static_cast<double>(state.iterations()));
    journaldone();
    journalon(0);
}
BENCHMARK(BM_journal_oneline)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vela
