/*
 * Runs editor commands under the conditions the command loop gives them, and sets up surroundings
 * in which file access fails. The command helpers start from prompt and bracket the command
 * between sayopen and sayclose; rdfield and wrtfield read their fields from row 0 of the grid.
 * fullat and permissionsheld change process or thread state in their constructors and put it back
 * on destruction, so their scope should enclose just the calls under test.
 */
#include "support/files.h"

#include "support/harness.h"

#include "buffer/linebuf.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "files/readcmds.h"
#include "files/writecmds.h"

#include <csignal>
#include <cstdio>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace vela {

std::ostream& operator<<(std::ostream& os, ioresult r) {
    switch (r) {
    case ioresult::ok: return os << "ok";
    case ioresult::end: return os << "end";
    case ioresult::failed: return os << "failed";
    case ioresult::stopped: return os << "stopped";
    }
    return os << "?";
}

} // namespace vela

namespace vela::test {

std::ostream& operator<<(std::ostream& os, const gotline& g) {
    return g.what == ioresult::ok ? os << "a line of " << g.len : os << g.what;
}

gotline getln(int handle, byte* dest, int limit) {
    int len = 0;
    ioresult r = sysgetln(handle, dest, limit, &len);
    return gotline{r, r == ioresult::ok ? len : 0};
}

namespace {

// Columns col to col + width - 1 of row 0, trailing blanks dropped.
std::string field(int col, int width) {
    std::string s = row(0).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width));
    // On an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    return s.erase(s.find_last_not_of(' ') + 1);
}

} // namespace

void prompt() {
    scrgoto(0, 24);
    putnl();
}

void docmd(mode (*cmd)(const byte*), const char* line) {
    prompt();
    sayopen();
    cmd(bytes(line));
    sayclose();
}

void loadcmd(const char* line) {
    prompt();
    sayopen();
    cmdload(bytes(line));
    sayclose();
}

void namecmd(const char* line) {
    docmd(cmdname, line);
}

void writecmd(const char* line) {
    docmd(cmdwrite, line);
}

std::string dos(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

std::string unixtext(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

void touch() {
    strings l = lines();
    ASSERT_FALSE(l.empty());
    int at = curline;
    bufseek(1);
    bufreplace(bytes(l[0].c_str()), static_cast<int>(l[0].size()));
    bufseek(at);
    ASSERT_EQ(bufchanged(), 1);
}

void makesocket(const char* name) {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", name);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Closing the descriptor leaves the name on disk; only unlinking removes it.
    close(s);
}

fullat::fullat(unsigned long bytes) {
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    oldcur = old.rlim_cur;
    oldmax = old.rlim_max;
    // Ignored, so that a write past the limit returns an error; the default action of SIGXFSZ ends
    // the process.
    before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit goes down, as raising a lowered hard limit again takes privilege.
    small.rlim_cur = bytes;
    set = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

void fullat::free() {
    // After an early free the destructor finds set false and does nothing.
    if (!set) return;
    rlimit old{oldcur, oldmax};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, before);
    set = false;
}

namespace {

// Version 3 passes the capability bits as two structs of 32 each, so data must point to two
// elements; pid 0 means the calling thread.
int capabilities(bool set, __user_cap_data_struct* data) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    return static_cast<int>(set ? syscall(SYS_capset, &head, data)
                                : syscall(SYS_capget, &head, data));
}

constexpr unsigned int overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

permissionsheld::permissionsheld() {
    __user_cap_data_struct data[2] = {};
    ok = capabilities(false, data) == 0;
    effective = data[0].effective;
    if (!ok || (effective & overrides) == 0) return;
    // The permitted set stays as it was, which is what lets the destructor raise the bits again.
    data[0].effective &= ~overrides;
    ok = capabilities(true, data) == 0;
}

permissionsheld::~permissionsheld() {
    __user_cap_data_struct data[2] = {};
    if (!ok || (effective & overrides) == 0 || capabilities(false, data) != 0) return;
    data[0].effective = effective;
    capabilities(true, data);
}

std::string rdfield() {
    return field(25, 15);
}

std::string wrtfield() {
    return field(40, 20);
}

} // namespace vela::test
