// The file commands as the command loop runs them, on files in the test's temporary directory:
// texts with DOS line ends, a changed buffer, a name that exists but cannot be opened as a file,
// and the two file fields of the status line.
#pragma once

#include "common/common.h"
#include "common/mode.h"
#include "files/fileio.h"

#include <ostream>
#include <string>
#include <vector>

namespace vela {
// A result of the file layer by its name, in the tests' messages.
std::ostream& operator<<(std::ostream& os, ioresult r);
} // namespace vela

namespace vela::test {

// What one sysgetln handed over: ok and the line's full length, or why no line came (len 0).
struct gotline {
    ioresult what;
    int len;
    bool operator==(const gotline&) const = default;
};
std::ostream& operator<<(std::ostream& os, const gotline& g);
gotline getln(int handle, byte* dest, int limit);
// A line of len bytes handed over; the end of the file.
inline gotline lineof(int len) {
    return gotline{ioresult::ok, len};
}
inline constexpr gotline atend{ioresult::end, 0};

// The command loop echoes the command and starts a new line: the cursor stands at the start of
// the blank bottom row when a command runs.
void prompt();
// A command that takes its whole line, run on it as the command loop runs it (what it says and
// its own drawing covers is said again at its end).
void docmd(mode (*cmd)(const byte*), const char* line);
// "load" is an open followed by a rest; name and write as typed at the command prompt.
void loadcmd(const char* line);
void namecmd(const char* line);
void writecmd(const char* line);

// The lines, each ended by CR LF; by LF.
std::string dos(const std::vector<std::string>& lines);
std::string unixtext(const std::vector<std::string>& lines);
// Marks the buffer changed without changing its text or the current line.
void touch();
// A Unix-domain socket on disk: a name that exists but that no one can open as a file.
void makesocket(const char* name);

// A file-size limit stands in for a full disk: the writes past it fail, as they would with no
// space left (root too), and lifting it frees the space. The limit lasts as long as the object.
struct fullat {
    explicit fullat(unsigned long bytes);
    ~fullat() { free(); }
    fullat(const fullat&) = delete;
    fullat& operator=(const fullat&) = delete;
    void free();
    unsigned long oldcur, oldmax;
    void (*before)(int);
    bool set;
};

// File permissions hold back the tests for the life of the object, also when they run as root:
// the superuser's power to pass them by (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) is dropped from
// the thread's effective set and given back at the end. ok is false when that failed.
struct permissionsheld {
    permissionsheld();
    ~permissionsheld();
    permissionsheld(const permissionsheld&) = delete;
    permissionsheld& operator=(const permissionsheld&) = delete;
    bool ok;
    unsigned int effective; // the first word of the effective set before
};

// The read-file and write-file fields of the status line, trailing blanks dropped.
std::string rdfield();
std::string wrtfield();

} // namespace vela::test
