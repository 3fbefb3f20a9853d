// What the fuzz targets share: a private working directory made once per process and emptied
// between runs, the checks of the line buffer's invariants, the drawing rules of a text row
// worked out apart from the editor's own drawing code, and the report of a broken check, which
// aborts so that the fuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vela::fuzz {

// Enters the private directory (made on the first call in $TMPDIR or /tmp, removed at exit)
// and removes every file in it.
void freshdir();
// The directory's absolute path.
const std::string& dirpath();
void writefile(const char* name, const std::uint8_t* bytes, std::size_t size);
// The whole file, or false when it cannot be read.
bool readfile(const char* name, std::string* out);

// Prints the message and the context of the run, then aborts.
[[noreturn]] void fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// What a failure prints after its message (the state of the run, the last keys).
void setcontext(void (*fn)());

// Appends a line of figures to the file named by VELA_FUZZ_STATS, when it is set, so that a
// script can add up the work of several fuzzing processes.
void addstats(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Every line of the line buffer ends in one CR and the CRs number lastline; bufp starts line
// curline; the sentinel CR stands before bufbase; nothing lies past the reserve; no line is
// longer than 80 bytes. With whole false only what needs no walk through the text is checked.
void checkbuffer(bool whole = true);

// A text row as the drawing rules make it from len bytes: a tab expands to blanks up to the next
// multiple of the tab width counted from the start of the line, in reverse while tabs are shown;
// any other byte below 32 shows as that byte + 64 in reverse, the rest as themselves; a
// character that would pass column 78 is not drawn, nor anything after it; the rest of the row
// is blank. Everything not in reverse is in the plain attribute.
inline constexpr std::uint8_t plainattr = 0x07;
inline constexpr std::uint8_t reverseattr = 0x70;
struct rowimage {
    char ch[80];
    std::uint8_t attr[80];
};
rowimage drawrow(const std::uint8_t* text, int len, int tabwidth, bool showtabs);
// Bytes in double quotes, those that are not plain printable ASCII as \xNN, for a report.
std::string quoted(const std::string& bytes);
// Row r of the grid, and a row image, quoted; their attributes as one letter a cell ('.' plain,
// 'r' reverse, '?' any other).
std::string gridrow(int r);
std::string imagetext(const rowimage& img);
std::string gridlooks(int r);
std::string imagelooks(const rowimage& img);

} // namespace vela::fuzz
