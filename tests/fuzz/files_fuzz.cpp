// Fuzzes the file reader: the input is a file, loaded as the start-up loads a file, then written
// out twice: to a new file with name and save, and back onto itself with delname of its own name,
// which writes beside it and takes its place only when the write file is closed. What each byte
// sequence must become is worked out here from the line-end rules, apart from the reader:
//
// - the style is taken from the first line end: a CR first makes a DOS file, an LF first (or no
//   line end at all) a Unix file;
// - DOS: a line is the bytes up to a CR; every LF is dropped except an LF that directly follows
//   a dropped LF, which stays in the line;
// - Unix: each LF ends a line, a CR directly before it is dropped, a lone CR also ends a line;
// - an unfinished last line is still a line, but a lone Ctrl-Z after the last line end is none;
// - the file's first 59,818 bytes tell its character set: UTF-8 when they hold bytes from 80h up
//   and all of those form valid UTF-8 (a sequence cut by the end counts as valid), code page
//   437 when one does not, the locale's when there are none; inputs of an odd size run in a
//   UTF-8 locale, the others in one that is not;
// - a line over 80 characters keeps its first 80 (in a code page 437 text, or in a locale that
//   is not UTF-8, a character is a byte; in a UTF-8 text each valid sequence is one character
//   and each other byte one of its own), and "line truncated" tells of it once (each reading
//   command says it once, with the number of lines it cut when there were several);
// - the buffer takes lines while the reserve still holds a forced line of 80 bytes, or the line
//   itself when it is longer, and fewer than 31,999 lines are held; the line that passes the
//   ceiling is still taken in, and reading stops.
//
// A file larger than the buffer is edited in portions, as the user would: after the load,
// "write 32000" sends the buffer to the write file and empties it, and "rest" brings the next
// portion in, until the read file is at its end; "save" writes the last portion. The written
// file must hold exactly the lines of the file, each ended in the file's style; written back
// onto itself (the question about cut lines answered y), the file keeps its old bytes until the
// close. Everything runs in printer mode, so that every message written on the command row lands
// in the printer file, where the "line truncated" messages are counted.
//
// Then the editor crashes while it writes the file back onto itself: once at each write to the
// disk in turn, after half of that write's bytes went out. The emergency exit then runs as the
// crash handler runs it; the file must still hold its old bytes, and the new text must be kept
// beside it, named, holding whole lines of the text and nothing else.
#include "fuzzcheck.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/screen.h"
#include "console/text.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/readcmds.h"
#include "files/rescue.h"
#include "files/writecmds.h"
#include "platform/headless.h"
#include "platform/printer.h"
#include "platform/scancodes.h"
#include "shell/boot.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vela;
using namespace vela::fuzz;

namespace {

constexpr std::size_t maxfile = 262144;

struct expectation {
    bool unixstyle;
    bool characters;                // a line is cut by UTF-8 characters, not by bytes
    std::vector<std::string> lines; // as loaded: cut to 80 characters
    std::vector<bool> cut;          // the line was longer than 80 characters
};

// The bytes of the line's first 80 characters.
std::size_t first80(const expectation& e, const std::string& line) {
    if (!e.characters) return line.size() < 80 ? line.size() : 80;
    const byte* p = reinterpret_cast<const byte*>(line.data());
    std::size_t i = 0;
    int n = static_cast<int>(line.size());
    for (int k = 0; k < 80 && i < line.size(); ++k) {
        char32_t u;
        int len = utf8seq(p + i, n - static_cast<int>(i), &u);
        i += len > 0 ? static_cast<std::size_t>(len) : 1;
    }
    return i;
}

void endline(expectation* e, std::string* line) {
    std::size_t keep = first80(*e, *line);
    e->cut.push_back(keep < line->size());
    line->resize(keep);
    e->lines.push_back(*line);
    line->clear();
}

void finish(expectation* e, std::string* line) {
    if (line->empty() || (line->size() == 1 && (*line)[0] == 26)) return;
    endline(e, line);
}

// What the first bytes tell, worked out byte by byte: the set of the text, in a UTF-8 locale or
// not, and whether its lines are cut by characters.
bool utf8text(const std::uint8_t* data, std::size_t size, bool utf8locale) {
    std::size_t n = size < 59818 ? size : 59818;
    bool high = false;
    for (std::size_t i = 0; i < n;) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        high = true;
        char32_t u;
        int len = utf8seq(data + i, static_cast<int>(n - i), &u);
        if (len > 0) {
            i += static_cast<std::size_t>(len);
            continue;
        }
        // Not whole: valid only as the start of a sequence that the end of the bytes cuts.
        for (int want = 2; want <= 4 && len == 0; ++want) {
            if (n - i >= static_cast<std::size_t>(want)) continue;
            std::uint8_t tail[4] = {data[i], 0x80, 0x80, 0x80};
            for (std::size_t k = 1; k < n - i; ++k) tail[k] = data[i + k];
            if (data[i] == 0xE0) tail[1] = n - i > 1 ? tail[1] : 0xA0;
            if (data[i] == 0xF0) tail[1] = n - i > 1 ? tail[1] : 0x90;
            len = utf8seq(tail, want, &u) == want ? want : 0;
        }
        if (len == 0) return false;
        break; // the end of the bytes looked at
    }
    return high || utf8locale;
}

expectation expect(const std::uint8_t* data, std::size_t size, bool utf8locale) {
    expectation e{true, utf8locale && utf8text(data, size, utf8locale), {}, {}};
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == CR) {
            e.unixstyle = false;
            break;
        }
        if (data[i] == LF) break;
    }
    std::string line;
    if (e.unixstyle) {
        for (std::size_t i = 0; i < size; ++i) {
            std::uint8_t b = data[i];
            if (b == CR && i + 1 < size && data[i + 1] == LF) ++i;
            if (b == CR || b == LF)
                endline(&e, &line);
            else
                line += static_cast<char>(b);
        }
    } else {
        bool dropped = false; // the byte before was an LF that was dropped
        for (std::size_t i = 0; i < size; ++i) {
            std::uint8_t b = data[i];
            if (b == LF && !dropped) {
                dropped = true;
                continue;
            }
            dropped = false;
            if (b == CR)
                endline(&e, &line);
            else
                line += static_cast<char>(b);
        }
    }
    finish(&e, &line);
    return e;
}

// How many of the lines the buffer takes in, and whether the read file stays open. Before each
// line the buffer must still be able to take a forced line, else "main buffer is full" stops
// the reading (at the end of the file too: the end is not seen then); the line that passes the
// ceiling is taken in with "Caution: main buffer is full" and stops the reading as well.
struct intake {
    std::size_t lines;
    bool open;
};

// Into an empty buffer, from line from (0-based) of the file on.
intake taken(const expectation& e, std::size_t from) {
    long buffree = 1; // the text area's offsets: the sentinel at 0, bufbase 1
    const long bufceil = 1 + buftextsize;
    std::size_t k = 0;
    for (;;) {
        long len = from + k < e.lines.size() ? static_cast<long>(e.lines[from + k].size()) + 1 : 0;
        long need = len > bufmaxline ? len : bufmaxline;
        if (k >= static_cast<std::size_t>(bufmaxlines) || buffree + need > bufareasize)
            return {k, true};
        if (from + k == e.lines.size()) return {k, false};
        bool fits = buffree + len < bufceil;
        buffree += len;
        ++k;
        if (!fits) return {k, true};
    }
}

std::string lineof(int n) {
    bufseek(n);
    bufview v = bufstate();
    std::string s;
    for (int p = v.bufp; v.area[p] != CR; ++p) s += static_cast<char>(v.area[p]);
    return s;
}

// A report that waits for a key (the buffer is full) gets one.
void anykey() {
    headlesspush({scan::esc, 27});
}

std::size_t inputsize;
void report() {
    std::fprintf(stderr, "file of %zu bytes; lastline %d\n", inputsize, lastline);
}

long totalruns, totallines, totalcrashes;
void printtotals() {
    std::fprintf(stderr, "files fuzz: %ld runs, %ld lines loaded and saved, %ld crashes\n",
                 totalruns, totallines, totalcrashes);
    addstats("files %ld %ld", totalruns, totallines);
}

// The buffer holds the portion of the file from line from (0-based) on, and the read file is
// open or closed as it must be.
void compareportion(const expectation& e, std::size_t from, const char* what) {
    intake in = taken(e, from);
    checkbuffer();
    if (static_cast<std::size_t>(lastline) != in.lines)
        fail("%s: %d lines in the buffer, %zu expected from line %zu on (of %zu in the file)", what,
             lastline, in.lines, from + 1, e.lines.size());
    for (std::size_t i = 0; i < in.lines; ++i) {
        std::string got = lineof(static_cast<int>(i + 1));
        if (got != e.lines[from + i])
            fail("%s: buffer line %zu (line %zu of the file) is %s, expected %s", what, i + 1,
                 from + i + 1, quoted(got).c_str(), quoted(e.lines[from + i]).c_str());
    }
    if (in.open != (rdhandle != -1))
        fail("%s: %zu lines from line %zu on, of %zu, yet the read file is %s", what, in.lines,
             from + 1, e.lines.size(), rdhandle == -1 ? "closed" : "open");
}

const std::string* original; // the input file's bytes

// The input file still holds what it held.
void compareoriginal(const char* what) {
    std::string now;
    if (!readfile("in", &now) || now != *original)
        fail("%s: the file being read changed before the write file was closed", what);
}

// Loads the file, writes each portion out and reads the next until the end; returns the lines
// read. The write file is ot, or with back the file itself.
std::size_t edit(const expectation& e, bool back) {
    scrinit();
    scrclear();
    scrgoto(0, 24);
    cmdopenword(bytes("in"));
    cmdrest(bytes("in"));
    compareportion(e, 0, "load");
    scrgoto(0, 24);
    cmdname(bytes("name ot"));
    // Written back onto itself, the file keeps its bytes until the close. delname asks about the
    // lines cut so far ("N lines were cut to 80 bytes.  Proceed  ? "), the close about those cut
    // in the later portions.
    std::size_t first = static_cast<std::size_t>(lastline);
    bool cutfirst = false, cutlater = false;
    for (std::size_t i = 0; i < e.cut.size(); ++i) (i < first ? cutfirst : cutlater) |= e.cut[i];
    if (back) {
        cmdclosewrite(bytes("closewrite"));
        std::remove("ot");
        if (cutfirst) headlesspush({scan::y, 'y'});
        cmddelname(bytes("delname ./in"));
    }
    bool pending = back;
    if (wrthandle == -1) fail("name: no write file");
    std::size_t done = static_cast<std::size_t>(lastline);
    for (int portion = 2; rdhandle != -1; ++portion) {
        if (portion > 8) fail("rest: still reading after %d portions", portion - 1);
        scrgoto(0, 24);
        cmdwrite(bytes("write 32000"));
        if (lastline != 0 || bufchanged() != 0)
            fail("write: %d lines left in the buffer (changed flag %d)", lastline, bufchanged());
        scrgoto(0, 24);
        cmdrest(bytes("rest"));
        compareportion(e, done, "rest");
        if (pending) compareoriginal("rest");
        done += static_cast<std::size_t>(lastline);
    }
    scrgoto(0, 24);
    cmdsave(bytes("save"));
    if (bufchanged() != 0) fail("save: every line written, yet the buffer is marked changed");
    if (pending) compareoriginal("save");
    if (back && cutlater) headlesspush({scan::y, 'y'});
    cmdclosewrite(bytes("closewrite"));
    if (wrthandle != -1) fail("closewrite: the write file is still open");
    if (back) std::rename("in", "ot");
    return done;
}

void comparemessages(const expectation& e) {
    setprint(0);
    sysprtdone();
    std::string printed;
    readfile("pr", &printed);
    std::size_t cut = 0;
    for (bool c : e.cut) cut += c;
    // Each reading command says it once: alone for one line, with the number for several. A
    // message ends in CR LF, which a line of the file drawn in printer mode never does, so a
    // file line of the same words is not taken for one.
    std::size_t said = 0;
    const std::string one = "line truncated\r\n";
    const std::string many = "line truncated: ";
    const std::string tail =
        e.characters ? " lines cut to 80 characters\r\n" : " lines cut to 80 bytes\r\n";
    for (std::size_t at = printed.find(one); at != std::string::npos;
         at = printed.find(one, at + 1))
        ++said;
    for (std::size_t at = printed.find(many); at != std::string::npos;
         at = printed.find(many, at + 1)) {
        char* end = nullptr;
        unsigned long n = std::strtoul(printed.c_str() + at + many.size(), &end, 10);
        std::size_t after = static_cast<std::size_t>(end - printed.c_str());
        if (printed.compare(after, tail.size(), tail) == 0) said += n;
    }
    if (said != cut) fail("\"line truncated\" told of %zu lines for %zu long lines", said, cut);
}

// The bytes of the first k lines as written.
std::string written(const expectation& e, std::size_t k) {
    std::string want;
    for (std::size_t i = 0; i < k; ++i) want += e.lines[i] + (e.unixstyle ? "\n" : "\r\n");
    return want;
}

void comparesaved(const expectation& e, std::size_t k) {
    std::string want = written(e, k);
    std::string got;
    if (!readfile("ot", &got)) fail("save: no file ot");
    if (got == want) return;
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    fail("save: the file (%zu bytes) differs from the %zu bytes expected at byte %zu:\n"
         "  file     %s\n  expected %s",
         got.size(), want.size(), at, quoted(got.substr(at, 40)).c_str(),
         quoted(want.substr(at, 40)).c_str());
}

// The crash: the write of the given number (from 1) puts half its bytes out and never returns.
struct crashed {};
int writes, crashat;
ssize_t crashingwrite(int fd, const void* buf, std::size_t n) {
    if (++writes < crashat) return ::write(fd, buf, n);
    if (n > 1 && ::write(fd, buf, n / 2) < 0) return -1;
    throw crashed{};
}
const sysio crashio = {::read, crashingwrite, ::fsync};

bool utf8locale; // the run's locale

void startrun() {
    bootall();
    setlocaleutf8(utf8locale);
    std::remove("pr");
    pcprintdest((dirpath() + "/pr").c_str());
    headlessclear();
    headlessonwait(nullptr);
    headlessonempty(anykey);
    setprint(1);
}

// After a crash at a write: the file whole, the new text beside it whole lines of the text, and
// standard error told where it is.
void comparecrash(const expectation& e) {
    char said[4096];
    int n = rescue(said, sizeof said);
    std::string told(said, static_cast<std::size_t>(n > 0 ? n : 0));
    compareoriginal("crash");
    std::string part;
    if (!readfile("in.vela-part", &part))
        fail("crash at write %d: the new text is not kept in in.vela-part", crashat);
    std::string want = written(e, e.lines.size());
    if (want.compare(0, part.size(), part) != 0 || (!part.empty() && part.back() != '\n'))
        fail("crash at write %d: in.vela-part (%zu bytes) is not whole lines of the text", crashat,
             part.size());
    if (told.find("is kept as ./in.vela-part; ./in itself is unchanged\n") == std::string::npos)
        fail("crash at write %d: the emergency exit said %s", crashat, quoted(told).c_str());
}

// Crashes at each write of the write-back in turn, until a run has no write left to crash at.
void crashes(const expectation& e) {
    rescueprepare();
    for (crashat = 1;; ++crashat) {
        startrun();
        writes = 0;
        syssetio(&crashio);
        bool crash = false;
        try {
            edit(e, true);
        } catch (const crashed&) {
            crash = true;
        }
        syssetio(nullptr);
        if (!crash) break;
        ++totalcrashes;
        comparecrash(e);
        std::remove("in.vela-part");
        std::remove("ot");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (totalruns == 0) {
        std::atexit(printtotals);
        setcontext(report);
    }
    if (size > maxfile) size = maxfile;
    inputsize = size;
    freshdir();
    writefile("in", data, size);
    utf8locale = size % 2 == 1;
    expectation e = expect(data, size, utf8locale);
    std::string bytesin(reinterpret_cast<const char*>(data), size);
    original = &bytesin;

    for (bool back : {false, true}) {
        startrun();
        std::size_t done = edit(e, back);
        if (done != e.lines.size())
            fail("%zu lines read of the %zu in the file", done, e.lines.size());
        comparemessages(e);
        comparesaved(e, done);
        totallines += static_cast<long>(done);
        std::remove("ot");
        if (back) writefile("in", data, size);
    }
    crashes(e);

    headlessonempty(nullptr);
    ++totalruns;
    return 0;
}
