// One journal write of a full text area: the whole text (59,818 bytes of lines), the header and
// the checksum built, written to a temporary file, synced and renamed over the journal.
#include "buffer/linebuf.h"
#include "files/journal.h"
#include "lineedit/editline.h"
#include "platform/headless.h"
#include "shell/boot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

void BM_journal_fulltext(benchmark::State& state) {
    char dir[] = "/tmp/velabench.XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    setenv("XDG_STATE_HOME", dir, 1);
    fillall();
    journalon(1);
    int text = bufstate().buffree - bufstate().bufbase;
    for (auto _ : state)
        if (journalwrite() != 1) state.SkipWithError("the journal could not be written");
    struct stat st {};
    stat(journalname(), &st);
    state.counters["text_bytes"] = text;
    state.counters["journal_bytes"] = static_cast<double>(st.st_size);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(st.st_size));
    journaldone();
    journalon(0);
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0) state.SkipWithError("cannot remove the directory");
}
BENCHMARK(BM_journal_fulltext)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vela
