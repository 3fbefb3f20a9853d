// Writing the emergency copy.
#include "files/rescue.h"

#include "buffer/linebuf.h"
#include "files/fileio.h"
#include "lineedit/editline.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vela {

namespace {

constexpr int maxtries = 1000;

bool putline(std::FILE* f, const byte* text, int len) {
    if (len > 0 &&
        std::fwrite(text, 1, static_cast<std::size_t>(len), f) != static_cast<std::size_t>(len))
        return false;
    if (syswritestyle() == linestyle::dos && std::fputc(CR, f) == EOF) return false;
    return std::fputc(LF, f) != EOF;
}

// Every line of the buffer, the edit line in place of the current line when it has changes.
bool writeall(std::FILE* f) {
    bufview v = bufstate();
    int line = 1, start = v.bufbase;
    for (int p = v.bufbase; p < v.buffree; ++p) {
        if (v.area[p] != CR) continue;
        bool edited = lndirty && line == curline;
        if (!putline(f, edited ? lnbuf : v.area + start, edited ? lnlen : p - start)) return false;
        ++line;
        start = p + 1;
    }
    if (lndirty && curline > lastline && !putline(f, lnbuf, lnlen)) return false;
    return true;
}

// Opens a new file dir/vela.save, dir/vela.save.1, ... that did not exist before.
std::FILE* createnew(const char* dir, char* where, int size) {
    for (int i = 0; i < maxtries; ++i) {
        if (i == 0)
            std::snprintf(where, static_cast<std::size_t>(size), "%s/vela.save", dir);
        else
            std::snprintf(where, static_cast<std::size_t>(size), "%s/vela.save.%d", dir, i);
        std::FILE* f = std::fopen(where, "wbx");
        if (f) return f;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool writeto(const char* dir, char* where, int size) {
    std::FILE* f = createnew(dir, where, size);
    if (!f) return false;
    bool ok = writeall(f);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) std::remove(where);
    return ok;
}

} // namespace

int rescueneeded() {
    return bufchanged() || lndirty ? 1 : 0;
}

int rescuetext(char* where, int size) {
    if (writeto(".", where, size)) return 1;
    const char* home = std::getenv("HOME");
    if (home && *home && writeto(home, where, size)) return 1;
    return -1;
}

} // namespace vela
