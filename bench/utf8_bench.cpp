// A UTF-8 text beside its ASCII twin, on the headless platform: the same lines, each word of the
// UTF-8 one turned into accented Latin, Cyrillic, Greek, CJK or emoji the way the terminal
// benchmark's texts are. The pairs of figures show what handling characters of several bytes
// costs over plain bytes: Downs through edit mode (the scroll, the new row drawn on the in-memory
// screen, the status line) and a find that matches no line (the scan alone).
#include "buffer/linebuf.h"
#include "command/patterns.h"
#include "common/charset.h"
#include "console/screen.h"
#include "platform/headless.h"
#include "platform/scancodes.h"
#include "platform/unicode.h"
#include "shell/boot.h"
#include "shell/modes.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <random>
#include <string>

namespace vela {
namespace {

// Words with no q, z or j, so that "zqxj" is in no line.
const char* const words[] = {"the",  "editor", "keeps", "every", "line", "of",    "text",
                             "in",   "memory", "and",   "shows", "it",   "on",    "a",
                             "row",  "while",  "files", "are",   "read", "write", "portion",
                             "mark", "block",  "pick",  "buffer"};
constexpr int nwords = sizeof words / sizeof words[0];

const char* const cyrillic[26] = {"а", "б", "ц", "д", "е", "ф", "г", "х", "и", "й", "к", "л", "м",
                                  "н", "о", "п", "я", "р", "с", "т", "у", "в", "ш", "ь", "ы", "з"};
const char* const greek[26] = {"α", "β", "ψ", "δ", "ε", "φ", "γ", "η", "ι", "ξ", "κ", "λ", "μ",
                               "ν", "ο", "π", "θ", "ρ", "σ", "τ", "υ", "ω", "ς", "χ", "υ", "ζ"};
const char* const ideographs[] = {"日", "本", "語", "中", "文", "字", "漢", "東"};
const char* const emoji[] = {"😀", "😃", "🎉", "👍", "🔥", "💡", "🚀", "😊"};

// Line n of the ASCII twin: words up to about 40 columns, about 38 KB in all.
std::string twinline(int n) {
    std::string line;
    for (int w = n % nwords, k = 0; line.size() < static_cast<std::size_t>(18 + n % 22); ++k) {
        if (!line.empty()) line += ' ';
        line += words[(w + k * 7) % nwords];
    }
    return line;
}

// The accented forms of a letter, or none.
const char* accented(char c, unsigned pick) {
    static const char *const a[] = {"á", "à", "â", "ä"}, *const e[] = {"é", "è", "ê", "ë"},
                             *const i[] = {"í", "î", "ï"}, *const o[] = {"ó", "ô", "ö"},
                             *const u[] = {"ú", "û", "ü"};
    switch (c) {
    case 'a': return a[pick % 4];
    case 'e': return e[pick % 4];
    case 'i': return i[pick % 3];
    case 'o': return o[pick % 3];
    case 'u': return u[pick % 3];
    case 'c': return "ç";
    case 'n': return "ñ";
    default: return nullptr;
    }
}

// The same line in one script (by its number): accents on about two in five of the letters that
// have them, at random as in the terminal benchmark's text (no branch learns where they fall),
// every letter Cyrillic or Greek, or pairs of letters as one wide ideograph or emoji (two columns
// for two).
std::string utf8line(const std::string& twin, int n) {
    int kind = n % 20;
    std::minstd_rand pick(static_cast<unsigned>(n) + 1);
    std::string out;
    for (std::size_t i = 0; i < twin.size(); ++i) {
        char c = twin[i];
        bool letter = c >= 'a' && c <= 'z';
        bool pair = letter && i + 1 < twin.size() && twin[i + 1] >= 'a' && twin[i + 1] <= 'z';
        if (kind < 9) {
            unsigned r = static_cast<unsigned>(pick());
            const char* a = r % 5 < 2 ? accented(c, r / 5) : nullptr;
            out += a ? std::string(a) : std::string(1, c);
        } else if (kind < 15 && letter) {
            out += (kind < 13 ? cyrillic : greek)[c - 'a'];
        } else if (kind < 18 && pair) {
            out += ideographs[(c + i) % 8];
            ++i;
        } else if (kind >= 18 && pair && i % 4 == 0) {
            out += emoji[(c + i) % 8];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// A fresh editor holding 1,300 lines of the UTF-8 text or of its twin, line 1 current. Both are
// in the UTF-8 set, as an ASCII file is in a UTF-8 locale.
bool fill(bool utf8) {
    headlessclear();
    bootall();
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) return false;
    pcnewlocale();
    setlocaleutf8(true);
    settextcharset(charset::utf8);
    bufseek(32000);
    for (int n = 0; n < 1300; ++n) {
        std::string line = twinline(n);
        if (utf8) line = utf8line(line, n);
        bufinsert(reinterpret_cast<const byte*>(line.data()), static_cast<int>(line.size()));
        bufdn();
    }
    bufsaved();
    bufseek(1);
    return lastline == 1300;
}

void push(std::uint8_t scan, std::uint8_t ascii) {
    headlesspush(keypair{scan, ascii});
}

// 1,000 Downs from line 1 in edit mode, then F1 to leave it.
void BM_utf8_down(benchmark::State& state) {
    if (!fill(state.range(0) == 1)) state.SkipWithError("no UTF-8 locale");
    for (auto _ : state) {
        state.PauseTiming();
        bufseek(1);
        scrgoto(0, 1);
        for (int k = 0; k < 1000; ++k) push(scan::down, 0);
        push(scan::f1, 0);
        state.ResumeTiming();
        if (editmode() != mode::command) state.SkipWithError("edit mode did not end on F1");
        benchmark::DoNotOptimize(curline);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_utf8_down)->Arg(0)->Arg(1)->ArgName("utf8");

// A find of "zqxj" from line 1: every line looked at, none matched.
void BM_utf8_findmiss(benchmark::State& state) {
    if (!fill(state.range(0) == 1)) state.SkipWithError("no UTF-8 locale");
    for (auto _ : state) {
        bufseek(1);
        for (const char* k = "zqxj"; *k; ++k) push(0x39, static_cast<std::uint8_t>(*k));
        push(0x1C, 13);
        scrgoto(0, 24);
        if (cmdfind() != -1) state.SkipWithError("the find matched");
        if (headlesspending() != 0) state.SkipWithError("the mask was not taken");
        benchmark::DoNotOptimize(curline);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_utf8_findmiss)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vela
