// The shared checks and the working directory of the fuzz targets.
#include "fuzzcheck.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "platform/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vela::fuzz {

namespace {

std::string dir;
void (*context)() = nullptr;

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

void removedir() {
    if (dir.empty()) return;
    removeall();
    if (chdir("/") == 0) rmdir(dir.c_str());
}

} // namespace

void freshdir() {
    if (dir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/velafuzz.XXXXXX";
        if (!mkdtemp(name.data())) fail("cannot make a temporary directory in %s", name.c_str());
        dir = name;
        std::atexit(removedir);
    }
    if (chdir(dir.c_str()) != 0) fail("cannot enter %s", dir.c_str());
    removeall();
}

const std::string& dirpath() {
    return dir;
}

void writefile(const char* name, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) fail("cannot write %s", name);
    if (size > 0 && std::fwrite(bytes, 1, size, f) != size) fail("cannot write %s", name);
    std::fclose(f);
}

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

void checkbuffer(bool whole) {
    bufview v = bufstate();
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
        if (p == v.bufp) crsbefore = crs;
        if (v.area[p] != CR) {
            ++len;
            continue;
        }
        // At most 80 characters, a valid UTF-8 sequence counted as one (a UTF-8 text's lines
        // are taken as code page 437 after the word cp437, and keep their bytes).
        int chars = 0;
        for (int i = p - len; i < p; ++chars) {
            char32_t u;
            int n = utf8seq(v.area + i, p - i, &u);
            i += n > 0 ? n : 1;
        }
        if (chars > 80 || len > linebytes)
            fail("line buffer: line %d holds %d characters, %d bytes (at most 80)", line, chars,
                 len);
        ++crs;
        ++line;
        len = 0;
    }
    if (v.bufp == v.buffree) crsbefore = crs;
    if (crs != lastline) fail("line buffer: %d CRs in the text but lastline is %d", crs, lastline);
    if (crsbefore != curline - 1)
        fail("line buffer: bufp %d starts line %d but curline is %d", v.bufp, crsbefore + 1,
             curline);
}

rowimage drawrow(const std::uint8_t* text, int len, int tabwidth, bool showtabs) {
    rowimage img;
    for (int c = 0; c < 80; ++c) {
        img.ch[c] = ' ';
        img.attr[c] = plainattr;
    }
    int col = 0;
    for (int i = 0; i < len; ++i) {
        std::uint8_t c = text[i];
        int w = c == TAB ? tabwidth - col % tabwidth : 1;
        if (col + w > 79) break;
        if (c != TAB) img.ch[col] = static_cast<char>(c < 32 ? c + 64 : c);
        if (c == TAB ? showtabs : c < 32)
            for (int k = col; k < col + w; ++k) img.attr[k] = reverseattr;
        col += w;
    }
    return img;
}

std::string quoted(const std::string& bytes) {
    std::string out = "\"";
    char hex[8];
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

std::string gridrow(int r) {
    std::string s(gridcols, ' ');
    for (int c = 0; c < gridcols; ++c) s[c] = static_cast<char>(pccell(r, c).ch);
    return quoted(s);
}

std::string imagetext(const rowimage& img) {
    return quoted(std::string(img.ch, 80));
}

namespace {

char looks(std::uint8_t attr) {
    return attr == plainattr ? '.' : attr == reverseattr ? 'r' : '?';
}

} // namespace

std::string gridlooks(int r) {
    std::string s(gridcols, ' ');
    for (int c = 0; c < gridcols; ++c) s[c] = looks(pccell(r, c).attr);
    return s;
}

std::string imagelooks(const rowimage& img) {
    std::string s(80, ' ');
    for (int c = 0; c < 80; ++c) s[c] = looks(img.attr[c]);
    return s;
}

} // namespace vela::fuzz
