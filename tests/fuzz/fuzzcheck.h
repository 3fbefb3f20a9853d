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
// With utf8, a line holds at most 80 characters, and every byte of it is part of a valid UTF-8
// sequence.
void checkbuffer(bool whole = true, bool utf8 = false);

// The bytes of the valid UTF-8 sequence at p (n bytes there), 1 to 4, with its character in *u;
// 0 when none starts at p (worked out here, apart from the editor's own decoder).
int utf8at(const std::uint8_t* p, int n, char32_t* u);
// The first byte of the n at p that is part of no valid UTF-8 sequence, or -1.
int notutf8(const std::uint8_t* p, int n);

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
    char32_t uni[80];      // a Unicode character, 0 for none
    std::uint8_t half[80]; // 1, 2: the left, the right half of a wide character
};
rowimage drawrow(const std::uint8_t* text, int len, int tabwidth, bool showtabs);
// The same for a UTF-8 text in a UTF-8 locale: a valid sequence from 80h up is its character in
// the columns wcwidth gives it (a wide one in two halves, not drawn at all when it would pass
// column 78), a C1 control the letter of its 7-bit form (the control's code less 40h) and a
// character of no width (or not printed) a dotted circle, both in one column in reverse; a byte
// that is part of no valid sequence its code page 437 glyph (the byte itself in the cell).
rowimage drawrowutf8(const std::uint8_t* text, int len, int tabwidth, bool showtabs);
// Bytes in double quotes, those that are not plain printable ASCII as \xNN, for a report.
std::string quoted(const std::string& bytes);
// Row r of the grid, and a row image, quoted; their attributes as one letter a cell ('.' plain,
// 'r' reverse, '?' any other).
std::string gridrow(int r);
std::string imagetext(const rowimage& img);
std::string gridlooks(int r);
std::string imagelooks(const rowimage& img);

} // namespace vela::fuzz
