// The shared checks and the working directory of the fuzz targets.
#include "fuzzcheck.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "platform/pcgrid.h"
#include "platform/unicode.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vela::fuzz {

namespace {

// Stays empty until freshdir has made the directory, and both freshdir and removedir read that as
// "nothing made yet".
std::string dir;
void (*context)() = nullptr;

// Unlinks each entry by its joined path, so it works from whatever directory the process is in. A
// subdirectory is not descended into, and unlink results are ignored.
void removeall() {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            unlink((dir + "/" + name).c_str());
        }
        closedir(d);
    }
}

// Runs from the exit handler and from fail, which may come before the directory exists.
void removedir() {
    if (dir.empty()) return;
    removeall();
    // The process steps out of the directory first; if that fails, the emptied directory stays
    // behind.
    if (chdir("/") == 0) rmdir(dir.c_str());
}

} // namespace

void freshdir() {
    if (dir.empty()) {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six X in place, so name itself becomes the real path. dir is set
        // only after success, so a failure here leaves removedir nothing to do.
        std::string name = std::string(base && *base ? base : "/tmp") + "/velafuzz.XXXXXX";
        if (!mkdtemp(name.data())) fail("cannot make a temporary directory in %s", name.c_str());
        dir = name;
        std::atexit(removedir);
    }
    // Entered again on every call, since a run may have changed directory; relative names given to
    // writefile and readfile then resolve here.
    if (chdir(dir.c_str()) != 0) fail("cannot enter %s", dir.c_str());
    removeall();
}

const std::string& dirpath() {
    return dir;
}

void writefile(const char* name, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) fail("cannot write %s", name);
    // With size 0 bytes is not read, and an empty file is left.
    if (size > 0 && std::fwrite(bytes, 1, size, f) != size) fail("cannot write %s", name);
    std::fclose(f);
}

// On false, out keeps its old contents; an empty file gives true and an empty string.
bool readfile(const char* name, std::string* out) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

void setcontext(void (*fn)()) {
    context = fn;
}

void fail(const char* fmt, ...) {
    // dir keeps its string, so a pointer into it among the arguments can still be printed below.
    removedir(); // abort skips the exit handlers
    std::fflush(stdout);
    std::fputs("\n==== vela fuzz check failed: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputs("\n", stderr);
    if (void (*fn)() = context) {
        context = nullptr; // a failure inside it must not come back here
        fn();
    }
    std::fflush(stderr);
    std::abort();
}

// Does nothing when the variable is unset or empty, or when the file cannot be opened, so missing
// figures never fail a run.
void addstats(const char* fmt, ...) {
    const char* path = std::getenv("VELA_FUZZ_STATS");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "a");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fputs("\n", f);
    std::fclose(f);
}

void checkbuffer(bool whole, bool utf8) {
    bufview v = bufstate();
    // The range test comes first so that the index cannot be negative. The later checks likewise
    // establish the bounds before they read the bytes before buffree and bufp.
    if (v.bufbase < 1 || v.area[v.bufbase - 1] != CR)
        fail("line buffer: the sentinel CR before bufbase (%d) is gone", v.bufbase);
    if (!(v.bufbase <= v.bufp && v.bufp <= v.buffree))
        fail("line buffer: bufp %d outside bufbase %d .. buffree %d", v.bufp, v.bufbase, v.buffree);
    if (v.buffree > bufareasize)
        fail("line buffer: buffree %d past the end of the reserve (%d)", v.buffree, bufareasize);
    if (curline < 1 || curline > lastline + 1)
        fail("line buffer: curline %d outside 1 .. lastline + 1 (%d)", curline, lastline + 1);
    if (v.buffree > v.bufbase && v.area[v.buffree - 1] != CR)
        fail("line buffer: the byte before buffree (%d) is not a CR", v.buffree);
    if (v.bufp > v.bufbase && v.area[v.bufp - 1] != CR)
        fail("line buffer: bufp %d does not start a line (no CR before it)", v.bufp);
    if ((curline > lastline) != (v.bufp == v.buffree))
        fail("line buffer: curline %d of %d lines, yet bufp %d and buffree %d", curline, lastline,
             v.bufp, v.buffree);
    if (!whole) return;
    int crs = 0, crsbefore = -1, len = 0, line = 1;
    for (int p = v.bufbase; p < v.buffree; ++p) {
        // Taken before the byte at p is looked at, so a CR at bufp, which ends an empty current
        // line, is not counted as before it.
        if (p == v.bufp) crsbefore = crs;
        if (v.area[p] != CR) {
            ++len;
            continue;
        }
        // At most 80 characters, a valid UTF-8 sequence counted as one (a UTF-8 text's lines
        // are taken as code page 437 after the word cp437, and keep their bytes).
        int chars = 0;
        // The line's bytes run from p - len up to its CR at p. A byte that starts no sequence
        // counts as one character, so the loop moves on even through invalid text.
        for (int i = p - len; i < p; ++chars) {
            char32_t u;
            int n = utf8seq(v.area + i, p - i, &u);
            i += n > 0 ? n : 1;
        }
        if (chars > 80 || len > linebytes)
            fail("line buffer: line %d holds %d characters, %d bytes (at most 80)", line, chars,
                 len);
        if (int at = utf8 ? notutf8(v.area + p - len, len) : -1; at >= 0)
            fail("line buffer: line %d holds the byte %02x at %d, part of no UTF-8 sequence", line,
                 v.area[p - len + at], at);
        ++crs;
        ++line;
        len = 0;
    }
    // The loop stops short of buffree, so a bufp standing there has not been met yet.
    if (v.bufp == v.buffree) crsbefore = crs;
    if (crs != lastline) fail("line buffer: %d CRs in the text but lastline is %d", crs, lastline);
    if (crsbefore != curline - 1)
        fail("line buffer: bufp %d starts line %d but curline is %d", v.bufp, crsbefore + 1,
             curline);
}

int utf8at(const std::uint8_t* p, int n, char32_t* u) {
    if (n < 1) return 0;
    std::uint8_t b = p[0];
    if (b < 0x80) {
        *u = b;
        return 1;
    }
    // C0 and C1 could only begin overlong forms and F5 upwards only values past 10FFFF, so they
    // get length 0, as continuation bytes do.
    int len = b >= 0xC2 && b <= 0xDF   ? 2
              : b >= 0xE0 && b <= 0xEF ? 3
              : b >= 0xF0 && b <= 0xF4 ? 4
                                       : 0;
    if (len == 0 || n < len) return 0;
    // The shift leaves the lead byte's payload: 1F, 0F or 07 for 2, 3 or 4 bytes. E2 82 AC gives
    // 2, then 82h, then 20ACh.
    char32_t v = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[k] & 0x3F);
    }
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values past the last code point: E0 80 80 decodes to
    // 0, below the 800h that three bytes must reach. *u is written only on success.
    if (v < least[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *u = v;
    return len;
}

int notutf8(const std::uint8_t* p, int n) {
    for (int i = 0; i < n;) {
        char32_t u;
        int k = utf8at(p + i, n - i, &u);
        if (k == 0) return i;
        i += k;
    }
    return -1;
}

namespace {

// uni 0 in a cell means that its character is the byte in ch.
rowimage blankimage() {
    rowimage img;
    for (int c = 0; c < 80; ++c) {
        img.ch[c] = ' ';
        img.attr[c] = plainattr;
        img.uni[c] = 0;
        img.half[c] = 0;
    }
    return img;
}

// Byte c at column col of the image, as drawrow draws a byte: the column after it, or -1 when
// it would pass column 78.
int drawbyte(rowimage& img, std::uint8_t c, int col, int tabwidth, bool showtabs) {
    // With tab width 8, a tab at column 10 takes 8 - 2 = 6 columns and ends at 16. tabwidth must
    // not be 0.
    int w = c == TAB ? tabwidth - col % tabwidth : 1;
    // Tested before anything is written, so a tab that does not fit leaves no part of itself; the
    // -1 ends the caller's loop.
    if (col + w > 79) return -1;
    if (c != TAB) img.ch[col] = static_cast<char>(c < 32 ? c + 64 : c);
    // A tab is reversed only while tabs are shown, a control byte in either case: 01h becomes a
    // reversed "A".
    if (c == TAB ? showtabs : c < 32)
        for (int k = col; k < col + w; ++k) img.attr[k] = reverseattr;
    return col + w;
}

// Unicode character u at column col: the column after it, or -1 when it would pass column 78.
int drawunicode(rowimage& img, char32_t u, int col) {
    // wcwidth answers by the current LC_CTYPE locale, so the caller must have set it. C1 controls
    // are not asked about.
    int w = u < 0xA0 ? 1 : wcwidth(static_cast<wchar_t>(u));
    if (col + (w == 2 ? 2 : 1) > 79) return -1;
    img.ch[col] = '?';
    // A width of 0 and the -1 of an unprintable character are treated alike. The control 85h
    // becomes 45h, "E".
    if (u < 0xA0 || w < 1) {
        if (u < 0xA0)
            img.ch[col] = static_cast<char>(u - 0x40);
        else
            img.uni[col] = U'\u25CC';
        img.attr[col] = reverseattr;
        return col + 1;
    }
    img.uni[col] = u;
    if (w != 2) return col + 1;
    img.half[col] = 1;
    img.ch[col + 1] = '?';
    img.uni[col + 1] = u;
    img.half[col + 1] = 2;
    return col + 2;
}

} // namespace

rowimage drawrowutf8(const std::uint8_t* text, int len, int tabwidth, bool showtabs) {
    rowimage img = blankimage();
    for (int i = 0, col = 0; i < len && col >= 0;) {
        char32_t u = 0;
        int n = utf8at(text + i, len - i, &u);
        // A length of 0 or 1 means an invalid byte or ASCII; both are drawn as a single byte and
        // advance by one.
        col = n < 2 ? drawbyte(img, text[i], col, tabwidth, showtabs) : drawunicode(img, u, col);
        i += n < 2 ? 1 : n;
    }
    return img;
}

rowimage drawrow(const std::uint8_t* text, int len, int tabwidth, bool showtabs) {
    rowimage img = blankimage();
    for (int i = 0, col = 0; i < len && col >= 0; ++i)
        col = drawbyte(img, text[i], col, tabwidth, showtabs);
    return img;
}

std::string quoted(const std::string& bytes) {
    std::string out = "\"";
    char hex[8];
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so that a literal one cannot be taken for the start of
        // \xNN.
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

namespace {

// A cell's character for a report: its byte, or the UTF-8 of its Unicode character.
std::string celltext(std::uint8_t ch, char32_t uni, std::uint8_t half) {
    // The left half has already given the whole character.
    if (half == 2) return "";
    if (uni == 0) return std::string(1, static_cast<char>(ch));
    char s[4];
    return std::string(s, static_cast<std::size_t>(pcutf8put(uni, s)));
}

} // namespace

std::string gridrow(int r) {
    std::string s;
    for (int c = 0; c < gridcols; ++c) {
        cell x = pccell(r, c);
        s += celltext(x.ch, x.uni, x.half);
    }
    // quoted turns each UTF-8 byte into \xNN, so a row with such characters is longer than its
    // columns.
    return quoted(s);
}

std::string imagetext(const rowimage& img) {
    std::string s;
    for (int c = 0; c < 80; ++c)
        s += celltext(static_cast<std::uint8_t>(img.ch[c]), img.uni[c], img.half[c]);
    return quoted(s);
}

namespace {

// Attributes other than these two share the "?", so two differing cells can look the same here.
char looks(std::uint8_t attr) {
    return attr == plainattr ? '.' : attr == reverseattr ? 'r' : '?';
}

} // namespace

std::string gridlooks(int r) {
    std::string s(gridcols, ' ');
    for (int c = 0; c < gridcols; ++c) s[c] = looks(pccell(r, c).attr);
    return s;
}

// One letter a column, so it lines up with gridlooks of the same row.
std::string imagelooks(const rowimage& img) {
    std::string s(80, ' ');
    for (int c = 0; c < 80; ++c) s[c] = looks(img.attr[c]);
    return s;
}

} // namespace vela::fuzz
