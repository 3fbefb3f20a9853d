// The files as a Unix machine has them, and the faults it can throw at them: the read file
// written back onto itself, a write file moved or replaced under the editor, full disks, syncs
// that fail, names that appear between a test and a creation, endless lines and endless or
// stalled sources, interrupted and failing system calls, and the emergency copy.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "command/cmdloop.h"
#include "console/keyboard.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/readcmds.h"
#include "files/rescue.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"
#include "platform/printer.h"
#include "status/status.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vela::test {
namespace {

struct unixfiles : fixture {
    tempdir dir;
    void TearDown() override {
        syssetio(nullptr);
        fixture::TearDown();
    }
};

// Lines "0001 ..." of 79 bytes, more than the text area holds when n is over 750.
strings widefile(int n) {
    strings out;
    for (int i = 1; i <= n; ++i) {
        std::string l = std::to_string(i);
        l = std::string(4 - l.size(), '0') + l + " ";
        out.push_back(l + std::string(79 - l.size(), 'a' + i % 26));
    }
    return out;
}

mode_t modeof(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_mode & 07777 : 0;
}

bool exists(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0;
}

ino_t inodeof(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_ino : 0;
}

void savecmd() {
    docmd(cmdsave, "save");
}
void restcmd() {
    docmd(cmdrest, "rest");
}

// The whole file passes through the buffer in portions and back onto itself: the file being read
// keeps its bytes, under its own name, until the write file is closed, and then holds the text.
// Whatever name reaches the read file counts; a symlink's target is the file replaced, a hard
// link's own name is.
TEST_F(unixfiles, a_file_written_back_onto_itself_passes_through_unchanged) {
    const strings text = widefile(2000);
    const std::string bytes = unixtext(text);
    const std::pair<const char*, const char*> names[] = {
        {"big", "big"}, {"./big", "big"}, {"sym", "big"}, {"link", "link"}};
    for (const auto& [name, replaced] : names) {
        SCOPED_TRACE(name);
        boot();
        ASSERT_EQ(system("rm -f big* link* sym*"), 0);
        writefile("big", bytes);
        chmod("big", 0640);
        ASSERT_EQ(link("big", "link"), 0);
        ASSERT_EQ(symlink("big", "sym"), 0);
        ino_t before = inodeof(replaced);
        std::string part = std::string(replaced) + ".vela-part";
        loadcmd("load big");
        ASSERT_NE(rdhandle, -1) << "the file is larger than the text area";
        docmd(cmddelname, (std::string("delname ") + name).c_str());
        EXPECT_EQ(str(wrtname), name);
        EXPECT_EQ(readfile(replaced), bytes) << "not emptied: its unread lines are still needed";
        for (int portion = 0; rdhandle != -1 && portion < 10; ++portion) {
            docmd(cmdwrite, "write 32000"); // the buffer empty and saved: rest does not ask
            restcmd();
            EXPECT_EQ(readfile(replaced), bytes);
        }
        savecmd();
        EXPECT_EQ(readfile(replaced), bytes) << "still the old file until the close";
        EXPECT_TRUE(exists(part.c_str()));
        prompt();
        cmdclosewrite(vela::bytes("closewrite"));
        EXPECT_EQ(readfile(replaced), bytes) << "the new file holds the same text";
        EXPECT_FALSE(exists(part.c_str()));
        EXPECT_NE(inodeof(replaced), before) << "a new file took the old one's place";
        EXPECT_EQ(modeof(replaced), 0640u) << "with the old one's permissions";
        struct stat st;
        ASSERT_EQ(lstat("sym", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "a symlink stays a symlink to the file";
    }
}

// A file read to its end keeps its text too until the write file is closed: the editor may end
// in any way before that, and the loaded text is not an edit the emergency copy keeps.
TEST_F(unixfiles, a_file_read_to_its_end_keeps_its_text_until_the_close) {
    writefile("small", "one\ntwo\n");
    loadcmd("load small");
    ASSERT_EQ(rdhandle, -1);
    docmd(cmddelname, "delname small");
    EXPECT_EQ(readfile("small"), "one\ntwo\n");
    EXPECT_TRUE(exists("small.vela-part"));
    savecmd();
    EXPECT_EQ(readfile("small"), "one\ntwo\n");
    prompt();
    cmdclosewrite(vela::bytes("closewrite"));
    EXPECT_EQ(readfile("small"), "one\ntwo\n");
    EXPECT_FALSE(exists("small.vela-part"));
}

// A disk with no room left at all.
ssize_t fullwrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
const sysio fullio = {::read, fullwrite, ::fsync};

std::string seenatwait; // the write file as the first wait for a key found it
const char* watched;
void lookatfile() {
    if (seenatwait.empty()) seenatwait = readfile(watched) + "#";
}
// Runs op with a key for the report it makes, and returns what the file held when the report
// waited for that key ("" when nothing waited).
std::string fileatwait(const char* name, const std::function<void()>& op) {
    seenatwait.clear();
    watched = name;
    headlessonwait(lookatfile);
    press(key::tocommand);
    op();
    headlessonwait(nullptr);
    EXPECT_EQ(headlesspending(), 0) << "a report took its key";
    return seenatwait.empty() ? "" : seenatwait.substr(0, seenatwait.size() - 1);
}

// Until the close nothing can touch the old file: not a failed write, not the emergency exit,
// which names the file that holds the new text.
TEST_F(unixfiles, a_loaded_file_written_back_stays_whole_whatever_happens) {
    const std::string old = unixtext(widefile(300));
    writefile("in", old);
    loadcmd("load in");
    docmd(cmddelname, "delname in");
    syssetio(&fullio);
    std::string seen = fileatwait("in.vela-part", [] { savecmd(); });
    syssetio(nullptr);
    EXPECT_EQ(seen, "") << "the new file already taken back when the report waits";
    EXPECT_EQ(readfile("in"), old);
    EXPECT_EQ(readfile("in.vela-part"), "");

    char said[4096];
    rescueprepare();
    EXPECT_EQ(rescueneeded(), 0);
    int n = rescue(said, sizeof said);
    EXPECT_EQ(std::string(said, static_cast<std::size_t>(n)),
              "vela: the new in (0 lines) is kept as in.vela-part; in itself is unchanged\n");
    savecmd();
    EXPECT_EQ(readfile("in"), old);
    EXPECT_EQ(readfile("in.vela-part"), old);
    n = rescue(said, sizeof said);
    EXPECT_EQ(std::string(said, static_cast<std::size_t>(n)),
              "vela: the new in (300 lines) is kept as in.vela-part; in itself is unchanged\n");
    EXPECT_EQ(readfile("in"), old);
}

// Closing a write file that would replace a read file with lines unread asks first; so does dos
// whenever a write file takes the output and the read file is not finished.
TEST_F(unixfiles, closing_over_unread_lines_asks_first) {
    const std::string text1000 = unixtext(widefile(1000));
    struct closecase {
        const char* what;
        void (*close)();
        int answer;
        bool closed;
    };
    const closecase cases[] = {
        {"closewrite, no", [] { cmdclosewrite(bytes("closewrite")); }, 'n', false},
        {"closewrite, yes", [] { cmdclosewrite(bytes("closewrite")); }, 'y', true},
        {"rename, no", [] { cmdrename(bytes("rename other")); }, 'N', false},
        {"rename, yes", [] { cmdrename(bytes("rename other")); }, 'Y', true},
    };
    for (const closecase& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        ASSERT_EQ(system("rm -f big* other"), 0);
        writefile("big", text1000);
        loadcmd("load big");
        docmd(cmddelname, "delname big");
        prompt();
        press(c.answer);
        c.close();
        strings s = screen();
        std::string asked =
            std::string("Read file not finished.  Proceed  ? ") + static_cast<char>(c.answer);
        EXPECT_NE(std::find(s.begin(), s.end(), asked), s.end());
        if (!c.closed) {
            EXPECT_EQ(text(23), "cancelled");
        }
        EXPECT_EQ(wrthandle == -1 || str(wrtname) == "other", c.closed);
        EXPECT_EQ(exists("big.vela-part"), !c.closed);
        EXPECT_NE(rdhandle, -1) << "the read file stays open";
        if (c.closed) {
            EXPECT_EQ(readfile("big"), "") << "replaced by what was written: nothing";
        }
    }
}

TEST_F(unixfiles, a_write_file_moved_deleted_or_replaced_takes_nothing) {
    struct movecase {
        const char* what;
        void (*spoil)();
    };
    const movecase cases[] = {
        {"deleted", [] { std::remove("out"); }},
        {"renamed", [] { std::rename("out", "elsewhere"); }},
        {"replaced",
         [] {
             writefile("new", "someone else's\n");
             std::rename("new", "out");
         }},
    };
    for (const movecase& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        std::remove("elsewhere");
        setlines({"a", "b", "c"});
        touch();
        namecmd("name out");
        c.spoil();
        std::string was = exists("out") ? readfile("out") : "";
        for (const char* cmd : {"save", "write 2", "extract 1 2"}) {
            SCOPED_TRACE(cmd);
            prompt();
            if (cmd[0] == 's') cmdsave(bytes(cmd));
            if (cmd[0] == 'w') cmdwrite(bytes(cmd));
            if (cmd[0] == 'e') cmdextract(bytes(cmd));
            EXPECT_EQ(text(23), "write file moved or deleted");
            EXPECT_EQ(lines(), (strings{"a", "b", "c"})) << "nothing removed";
            EXPECT_EQ(bufchanged(), 1) << "still unsaved: dos asks";
            EXPECT_EQ(exists("out") ? readfile("out") : "", was) << "nothing written";
        }
    }
}

// A write that fails leaves the write file as it was before the command, so that it holds only
// whole lines reported written, and a retry once there is room goes on cleanly. The file is
// taken back before the report waits for its key: whatever ends the editor then finds no torn
// file. The write goes out in buffers of 16 KB; the disk fills within the first, in the middle
// (after two went out) or at the last, written out when the command ends.
TEST_F(unixfiles, a_failed_write_takes_the_file_back_at_once_and_a_retry_goes_on) {
    const strings small = {"first", "second"}; // 13 bytes
    const strings many = widefile(700);        // 56,000 bytes
    const std::pair<const char*, unsigned long> fills[] = {
        {"within the first buffer", 10000}, {"in the middle", 40000}, {"at the end", 52000}};
    for (const auto& [where, limit] : fills) {
        SCOPED_TRACE(where);
        boot();
        std::remove("out");
        setlines(small);
        namecmd("name out");
        savecmd();
        ASSERT_EQ(readfile("out"), unixtext(small));
        setlines(many);
        touch();
        {
            fullat full(limit);
            ASSERT_TRUE(full.set);
            EXPECT_EQ(fileatwait("out", [] { savecmd(); }), unixtext(small));
            EXPECT_EQ(readfile("out"), unixtext(small)) << "the failed save is taken back";
            EXPECT_EQ(bufchanged(), 1);
            EXPECT_EQ(fileatwait("out", [] { docmd(cmdwrite, "write 700"); }), unixtext(small));
            EXPECT_EQ(lastline, 700) << "write removes nothing when it fails";
            EXPECT_EQ(readfile("out"), unixtext(small));
            EXPECT_EQ(syslines(wrthandle), 2);
        }
        docmd(cmdwrite, "write 600");
        EXPECT_EQ(lastline, 100);
        savecmd();
        strings want = small;
        want.insert(want.end(), many.begin(), many.end());
        EXPECT_TRUE(readfile("out") == unixtext(want)) << "no torn or doubled line";
        EXPECT_EQ(bufchanged(), 0);
    }
}

// Faults put in place of the system's calls.
std::atomic<int> failsyncs;  // syncs still to fail
std::atomic<int> interrupts; // calls still to be interrupted, one in two
std::atomic<int> readsleft;  // reads before the reads fail with EIO (-1: never)

ssize_t interruptedread(int fd, void* buf, std::size_t n) {
    if (interrupts > 0 && interrupts-- % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    if (readsleft == 0) {
        errno = EIO;
        return -1;
    }
    if (readsleft > 0) --readsleft;
    return ::read(fd, buf, n < 7 ? n : 7); // a slow source: a few bytes a time
}
ssize_t interruptedwrite(int fd, const void* buf, std::size_t n) {
    if (interrupts > 0 && interrupts-- % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, buf, n < 5 ? n : 5);
}
int failingsync(int fd) {
    if (failsyncs > 0) {
        --failsyncs;
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
const sysio faulty = {interruptedread, interruptedwrite, failingsync};

TEST_F(unixfiles, interrupted_calls_are_retried_never_taken_as_the_end) {
    const strings text = widefile(300);
    writefile("in", unixtext(text));
    syssetio(&faulty);
    interrupts = 100000;
    readsleft = -1;
    loadcmd("load in");
    EXPECT_EQ(lines(), text) << "the whole file, not just what came before an interruption";
    EXPECT_EQ(rdhandle, -1);
    namecmd("name out");
    interrupts = 100000;
    savecmd();
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(readfile("out"), unixtext(text));
}

TEST_F(unixfiles, a_read_error_is_reported_not_taken_as_the_end) {
    writefile("in", unixtext(widefile(10)));
    syssetio(&faulty);
    interrupts = 0;
    readsleft = 30; // 210 bytes: two lines and a part
    std::string report = firstreport([] { loadcmd("load in"); });
    EXPECT_EQ(report, "error: disk read failed");
    boot();
    readsleft = 30;
    press(key::tocommand);
    loadcmd("load in");
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(lastline, 3) << "two whole lines and the part of the third that was read";
    EXPECT_NE(rdhandle, -1) << "the read file stays open: its end was never seen";
    EXPECT_EQ(str(rdname), "in");
}

TEST_F(unixfiles, a_sync_that_fails_is_a_write_that_fails) {
    setlines({"a", "b"});
    touch();
    namecmd("name out");
    syssetio(&faulty);
    failsyncs = 1;
    press(key::tocommand);
    savecmd();
    EXPECT_EQ(headlesspending(), 0) << "\"disk write failed\" took its key";
    EXPECT_EQ(bufchanged(), 1) << "not reported saved";
    EXPECT_EQ(readfile("out"), "") << "taken back";
    savecmd();
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_EQ(readfile("out"), "a\nb\n");
}

// name and rename create in one step with the test for an existing name: whatever exists, even
// a symlink to a file elsewhere, is refused and left as it was.
TEST_F(unixfiles, name_never_follows_or_empties_what_exists) {
    writefile("victim", "precious\n");
    ASSERT_EQ(symlink("victim", "trap"), 0);
    setlines({"x"});
    namecmd("name trap");
    EXPECT_EQ(text(23), "disk file exists");
    EXPECT_EQ(wrthandle, -1);
    namecmd("name fresh");
    docmd(cmdrename, "rename trap");
    EXPECT_EQ(text(23), "disk file exists");
    EXPECT_EQ(readfile("victim"), "precious\n");
    errno = 0;
    EXPECT_EQ(syscreatnew(bytes("trap"), 0666), -1);
    EXPECT_EQ(errno, EEXIST);
}

// A stand-in for a file of 3 GiB with no line end, then two short lines: the length of the long
// line passes INT_MAX without wrapping.
std::atomic<long long> giant;
ssize_t giantread(int, void* buf, std::size_t n) {
    static const char tail[] = "\r\nnext\r\n";
    const long long size = 3LL << 30;
    if (giant >= size + 8) return 0;
    if (giant >= size) {
        std::size_t k = static_cast<std::size_t>(size + 8 - giant);
        if (k > n) k = n;
        std::memcpy(buf, tail + (giant - size), k);
        giant += static_cast<long long>(k);
        return static_cast<ssize_t>(k);
    }
    std::size_t k = n;
    if (static_cast<long long>(k) > size - giant) k = static_cast<std::size_t>(size - giant);
    std::memset(buf, 'x', k);
    giant += static_cast<long long>(k);
    return static_cast<ssize_t>(k);
}
const sysio giantio = {giantread, ::write, ::fsync};

TEST_F(unixfiles, a_line_of_any_length_is_cut_without_the_count_wrapping) {
    writefile("in", "");
    int h = sysopen(bytes("in"), "r");
    ASSERT_GT(h, 0);
    giant = 0;
    syssetio(&giantio);
    byte dest[81];
    dest[80] = '#';
    EXPECT_EQ(getln(h, dest, 80), lineof(INT_MAX)) << "the count stops at INT_MAX";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 80), std::string(80, 'x'));
    EXPECT_EQ(dest[80], '#');
    EXPECT_EQ(getln(h, dest, 80), lineof(4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 4), "next");
    EXPECT_EQ(getln(h, dest, 80), atend);
    sysclose(h);
}

// An endless source with no line end: the look ahead that decides the line ends stops at once,
// and a key stops the load, the read file left open where it stopped.
TEST_F(unixfiles, an_endless_source_is_stopped_by_a_key) {
    typeahead(key::tocommand, 0); // seen only once the load has run a moment
    loadcmd("load /dev/zero");
    EXPECT_EQ(headlesspending(), 0) << "the key was taken";
    EXPECT_EQ(text(22), "line truncated");
    EXPECT_EQ(text(23), "read stopped");
    EXPECT_EQ(lines(), strings{std::string(80, '\0')}) << "the part read so far goes in";
    EXPECT_NE(rdhandle, -1) << "the read file stays open where it stopped";
    EXPECT_GT(systell(rdhandle), 0);
}

// A pipe whose writer pauses: the lines that came are in, a key stops the wait, and what the
// writer sends later comes with the next read.
TEST_F(unixfiles, a_stalled_pipe_is_stopped_by_a_key_and_read_on_later) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    int w = -1;
    std::thread writer([&] {
        w = open("pipe", O_WRONLY);
        ASSERT_GE(w, 0);
        ASSERT_EQ(write(w, "a\nb\n", 4), 4);
    });
    prompt();
    cmdopen(bytes("open pipe"));
    writer.join();
    typeahead(key::tocommand, 3);
    restcmd();
    EXPECT_EQ(headlesspending(), 0);
    EXPECT_EQ(lines(), (strings{"a", "b"}));
    EXPECT_EQ(text(23), "read stopped");
    EXPECT_NE(rdhandle, -1);
    ASSERT_EQ(write(w, "c\n", 2), 2);
    close(w);
    docmd(cmdread, "read 5");
    EXPECT_EQ(lines(), (strings{"a", "b", "c"}));
    EXPECT_EQ(rdhandle, -1) << "the writer closed: the end";
}

// A FIFO whose reader holds it open and reads nothing takes a few KB, then no more: the write
// waits with the keyboard, and a key stops it at a line end, the write file kept open. A FIFO
// with no reader at all cannot be opened (without a wait).
TEST_F(unixfiles, a_write_to_a_stalled_fifo_is_stopped_by_a_key) {
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    docmd(cmddelname, "delname fifo");
    EXPECT_EQ(text(23), "cannot open file: No such device or address");
    EXPECT_EQ(wrthandle, -1);

    int r = open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(r, 0);
    ASSERT_GE(fcntl(r, F_SETPIPE_SZ, 4096), 4096);
    const strings lines200 = widefile(200); // 16,000 bytes
    setlines(lines200);
    touch();
    docmd(cmddelname, "delname fifo");
    ASSERT_GT(wrthandle, 0);
    typeahead(key::tocommand, 0);
    savecmd();
    EXPECT_EQ(headlesspending(), 0) << "the key was taken";
    EXPECT_EQ(text(23), "write stopped");
    EXPECT_GT(wrthandle, 0) << "the write file stays open";
    EXPECT_EQ(bufchanged(), 1) << "not saved";
    char got[65536];
    ssize_t n = read(r, got, sizeof got);
    ASSERT_GT(n, 0);
    std::string sent(got, static_cast<std::size_t>(n));
    EXPECT_EQ(sent.back(), '\n') << "whole lines only";
    EXPECT_EQ(unixtext(lines200).compare(0, sent.size(), sent), 0);
    EXPECT_EQ(syslines(wrthandle), static_cast<long long>(sent.size() / 80));

    // A reader that reads: the next save goes through whole.
    std::string after;
    std::thread reader([&] {
        while (after.size() < 16000) {
            pollfd p{r, POLLIN, 0};
            poll(&p, 1, 5000);
            ssize_t k = read(r, got, sizeof got);
            if (k <= 0 && errno != EAGAIN) break;
            if (k > 0) after.append(got, static_cast<std::size_t>(k));
        }
    });
    savecmd();
    reader.join();
    EXPECT_EQ(bufchanged(), 0);
    EXPECT_TRUE(after == unixtext(lines200));
    prompt();
    cmdclosewrite(vela::bytes("closewrite"));
    close(r);
}

// The emergency copy: only text the user changed, all of it in the write style, private to its
// owner, never over an existing file; a write command cut short is taken back.
TEST_F(unixfiles, the_emergency_copy_holds_only_what_the_user_changed) {
    char said[4096];
    rescueprepare();
    writefile("in", "one\ntwo\n");
    loadcmd("load in");
    EXPECT_EQ(bufchanged(), 1) << "loaded text counts as changed for dos";
    EXPECT_EQ(rescueneeded(), 0) << "but it is on disk: no copy";
    EXPECT_EQ(rescue(said, sizeof said), 0);
    EXPECT_FALSE(exists("vela.save"));

    lnload();
    lnput(0, 'O');
    lnsetdirty(1);
    EXPECT_EQ(rescueneeded(), 1);
    writefile("vela.save", "older\n");
    int n = rescue(said, sizeof said);
    EXPECT_EQ(std::string(said, static_cast<std::size_t>(n)),
              "vela: unsaved text written to " + dir.path + "/vela.save.1\n");
    EXPECT_EQ(readfile("vela.save.1"), "One\ntwo\n") << "the edit line in its place";
    EXPECT_EQ(modeof("vela.save.1"), 0600u);
    EXPECT_EQ(readfile("vela.save"), "older\n");

    lnsetdirty(0);
    docmd(cmdappend, "append in");
    EXPECT_EQ(rescueneeded(), 1) << "append is a change";
    savecmd(); // no write file: nothing saved
    namecmd("name out");
    savecmd();
    EXPECT_EQ(rescueneeded(), 0);
}

TEST_F(unixfiles, the_emergency_exit_tells_where_everything_is) {
    char said[4096];
    rescueprepare();
    writefile("big", unixtext(widefile(1000)));
    loadcmd("load big");
    docmd(cmddelname, "delname big");
    docmd(cmdwrite, "write 10");
    touch();
    int n = rescue(said, sizeof said);
    long long at = systell(rdhandle);
    EXPECT_EQ(std::string(said, static_cast<std::size_t>(n)),
              "vela: unsaved text written to " + dir.path +
                  "/vela.save\n"
                  "vela: read file big read up to byte " +
                  std::to_string(at) +
                  " of 80000\n"
                  "vela: the new big (10 lines) is kept as big.vela-part; big itself is "
                  "unchanged\n");
    EXPECT_EQ(readfile("big"), unixtext(widefile(1000)));
    EXPECT_EQ(readfile("big.vela-part"), unixtext(widefile(10)));
}

// A command that failed half-way waits in its error report for a key when the emergency exit
// comes: what it had written already is taken back.
TEST_F(unixfiles, a_write_cut_short_by_the_emergency_exit_is_taken_back) {
    char said[4096];
    rescueprepare();
    setlines({"kept"});
    namecmd("name out");
    savecmd();
    sysmark(wrthandle);
    for (const std::string& l : widefile(300)) sysputln(wrthandle, bytes(l.c_str()), 79);
    ASSERT_GT(readfile("out").size(), 10000u) << "part of it has gone out";
    rescue(said, sizeof said);
    EXPECT_EQ(readfile("out"), "kept\n");
}

// The print command runs with SIGPIPE at its default, though the editor ignores it.
TEST_F(unixfiles, the_print_command_hears_sigpipe) {
    pcprintdest("|cat > /dev/null; grep SigIgn /proc/self/status > sigs"); // reads what is printed
    for (char c : std::string("x\r\n")) pcprint(static_cast<std::uint8_t>(c));
    EXPECT_EQ(pcprintend(), 1);
    std::string sigs = readfile("sigs");
    ASSERT_EQ(sigs.substr(0, 7), "SigIgn:");
    unsigned long long mask = std::stoull(sigs.substr(7), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << sigs;
}

} // namespace
} // namespace vela::test
