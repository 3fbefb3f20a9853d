// The journal of unsaved text: its format written and read back whole, a damaged or foreign one
// refused and nothing loaded, one of another user (or a symlink, or writable by others) left
// alone, when it is written (changes, idle waits, 200 keys or 10 s of typing, never in the middle
// of a command), when it is removed, where it goes, what the start-up says of the journals of a
// file, and the recovered screen; the log of changes appended after the first write, read back
// to its last whole record, and written whole again when it grows or when the file is not the
// one the editor left; the text's character set. Where a test acts as another user it runs a child
// that drops to nobody, so that these run as root too.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "command/bufcmds.h"
#include "command/cmdloop.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/journalwhen.h"
#include "files/readcmds.h"
#include "files/rescue.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"
#include "shell/shell.h"
#include "status/status.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vela::test {
namespace {

struct journal : fixture {
    tempdir dir;
    std::string state;
    void SetUp() override {
        fixture::SetUp();
        state = dir.path + "/state";
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        journalon(1);
    }
    void TearDown() override {
        syssetio(nullptr);
        journalon(0);
        unsetenv("XDG_STATE_HOME");
        fixture::TearDown();
    }
};

bool exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

mode_t modeof(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

strings wide(int n) {
    strings out;
    for (int i = 1; i <= n; ++i) {
        std::string l = std::to_string(i) + " ";
        out.push_back(l + std::string(79 - l.size(), 'j'));
    }
    return out;
}

// The edit line changed as typing changes it: lnbuf rewritten, marked changed.
void typeinto(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) lnput(i, static_cast<byte>(text[i]));
    lnsetlen(text.size());
    lnsetdirty(1);
    mapcols(0, lnlen);
}

// The journal's bytes, with the checksum made again after a change of them.
std::string resum(std::string j) {
    std::size_t at = j.rfind("sum ");
    j.resize(at);
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : j) h = (h ^ c) * 1099511628211ull;
    char sum[40];
    std::snprintf(sum, sizeof sum, "sum %016llx\n", h);
    return j + sum;
}

bool anyrowis(const std::string& s) {
    for (int r = 0; r < 25; ++r)
        if (text(r) == s) return true;
    return false;
}

std::string replacefield(std::string j, const std::string& key, const std::string& value) {
    std::size_t at = j.find("\n" + key + " ") + 1;
    std::size_t end = j.find('\n', at);
    return resum(j.replace(at, end - at, key + " " + value));
}

// A name as a journal field: its length, a colon and its bytes.
std::string jfield(const std::string& name) {
    return std::to_string(name.size()) + ":" + name;
}

constexpr uid_t nobody = 65534;

// A user other than the one running the tests.
uid_t anotheruser() {
    return geteuid() == nobody ? 0 : nobody;
}

// Runs fn in a child process that has dropped to the user nobody (only root can) and gives back
// the text fn returned there.
std::string asnobody(const std::function<std::string()>& fn) {
    int p[2];
    if (pipe(p) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(p[0]);
        bool dropped = setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
        std::string out = dropped ? fn() : "cannot become nobody";
        for (std::size_t done = 0; done < out.size();) {
            ssize_t n = write(p[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(p[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    close(p[0]);
    waitpid(child, nullptr, 0);
    return got;
}

// Everything in the directory handed to nobody, so that a child as nobody can work in it.
void givetonobody(const std::string& dir) {
    ASSERT_EQ(std::system(("chown -R 65534:65534 '" + dir + "'").c_str()), 0);
}

// Everything in the journal comes back: the text with every byte value but CR, the edit line's
// change, the cursor, the read file where it was. The write file is not opened again: the user is
// told which it was and that it holds the lines written, and names a file for the rest.
TEST_F(journal, written_and_read_back_whole) {
    strings text = wide(1000);
    writefile("notes", unixtext(text));
    loadcmd("load notes");
    ASSERT_NE(rdhandle, -1);
    std::string odd = std::string("nul \0, ff \xff, tab \t, esc \x1b", 26);
    bufseek(3);
    bufreplace(bytes(odd.c_str()), static_cast<int>(odd.size()));
    namecmd("name out");
    docmd(cmdwrite, "write 2");
    bufseek(5);
    lnload();
    typeinto("typed, not stored");
    lnsetcur(6);
    long long at = systell(rdhandle);
    strings before = lines();
    ASSERT_EQ(journalwrite(), 1);
    std::string jname = journalname();
    EXPECT_EQ(jname, dir.path + "/.notes.vela-journal") << "beside the file";
    EXPECT_EQ(modeof(jname), 0600u);

    boot();
    char why[4096];
    ASSERT_EQ(journalfind("notes", why, sizeof why), 1) << why;
    prompt();
    journalrecover();
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(curline, 5);
    EXPECT_EQ(edit(), "typed, not stored");
    EXPECT_EQ(lndirty, 1);
    EXPECT_EQ(lncur, 6);
    EXPECT_EQ(bufchanged(), 1);
    EXPECT_EQ(rescueneeded(), 1);
    ASSERT_NE(rdhandle, -1) << "the read file opened again";
    EXPECT_EQ(systell(rdhandle), at);
    EXPECT_EQ(wrthandle, -1) << "no write file opened from the journal";
    EXPECT_TRUE(anyrowis("read file opened again where it was"));
    EXPECT_TRUE(anyrowis("write file was out: name it again")) << "relative again";
    const std::string written = unixtext(strings(text.begin(), text.begin() + 2));
    EXPECT_TRUE(anyrowis("out holds the " + std::to_string(written.size()) + " bytes written"));
    EXPECT_EQ(readfile("out"), written) << "untouched";
    // The rest of the file comes after the text; out and a new write file hold it all.
    lnstore();
    namecmd("name rest");
    docmd(cmdwrite, "write 32000");
    docmd(cmdrest, "rest");
    docmd(cmdsave, "save");
    cmdclosewrite(bytes("closewrite"));
    strings want = before;
    want[4] = "typed, not stored";
    want.insert(want.end(), text.begin() + 2 + static_cast<long>(before.size()), text.end());
    EXPECT_EQ(readfile("rest"), unixtext(want));
    EXPECT_EQ(readfile("out"), written);
    EXPECT_EQ(journalname(), jname) << "the recovered journal stays this session's";
}

// Whatever changed in a journal, or cut it short, or is no journal at all, is refused whole:
// nothing of it is loaded.
TEST_F(journal, a_damaged_or_foreign_journal_is_refused) {
    writefile("notes", "one\ntwo\n");
    loadcmd("load notes");
    lnload();
    typeinto("One");
    ASSERT_EQ(journalwrite(), 1);
    const std::string good = readfile(journalname());
    const std::string jname = journalname();
    std::string flipped = good;
    flipped[flipped.find("two")] = 'T';
    const std::pair<const char*, std::string> bad[] = {
        {"a byte changed", flipped},
        {"cut short", good.substr(0, good.size() / 2)},
        {"the sum gone", good.substr(0, good.rfind("sum "))},
        {"not a journal", "hello\n"},
        {"empty", ""},
        {"a text that does not end in CR", replacefield(good, "text", "2 7:one\rtwo")},
        {"more lines than CRs", replacefield(good, "text", "3 8:one\rtwo\r")},
        {"an edit line too long",
         replacefield(good, "edit",
                      "1 " + std::to_string(lnmax + 1) + ":" + std::string(lnmax + 1, 'e'))},
        {"another version", resum("vela journal 4" + good.substr(14))},
    };
    for (const auto& [what, bytes] : bad) {
        SCOPED_TRACE(what);
        boot();
        setlines({"untouched"});
        writefile(jname, bytes);
        char why[4096];
        EXPECT_EQ(journalfind("notes", why, sizeof why), -1);
        EXPECT_EQ(std::string(why),
                  "the journal " + jname + " is damaged or not a journal; it is left as it is");
        EXPECT_EQ(lines(), strings{"untouched"});
        EXPECT_EQ(readfile(jname), bytes) << "left as it is";
    }
    boot();
    std::remove(jname.c_str());
    char why[4096];
    EXPECT_EQ(journalfind("notes", why, sizeof why), -1);
    EXPECT_EQ(std::string(why), "no journal of notes");
}

// Only a regular file of the user that no one else can write is a journal: another user's (in a
// shared directory, planted to steer a root editor), one writable by its group or by others, a
// symlink to a good journal, a FIFO. Each is left as it is, never advertised nor recovered, and
// said so; this session's own journal then takes the next name.
TEST_F(journal, a_journal_of_another_user_is_left_alone) {
    writefile("notes", "one\ntwo\n");
    loadcmd("load notes");
    lnload();
    typeinto("planted");
    ASSERT_EQ(journalwrite(), 1);
    const std::string jname = journalname();
    const std::string good = readfile(jname);
    ASSERT_EQ(std::rename(jname.c_str(), "good"), 0);
    struct planted {
        const char* what;
        bool (*make)(const std::string& at); // false: this user cannot make it
    };
    const planted cases[] = {
        {"owned by another user",
         [](const std::string& at) {
             return writefile(at, readfile("good")),
                    chmod(at.c_str(), 0600) == 0 &&
                        chown(at.c_str(), anotheruser(), anotheruser()) == 0;
         }},
        {"writable by its group",
         [](const std::string& at) {
             return writefile(at, readfile("good")), chmod(at.c_str(), 0620) == 0;
         }},
        {"writable by others",
         [](const std::string& at) {
             return writefile(at, readfile("good")), chmod(at.c_str(), 0602) == 0;
         }},
        {"a symlink to a good journal",
         [](const std::string& at) { return symlink("good", at.c_str()) == 0; }},
        {"a FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; }},
    };
    std::string skipped;
    for (const planted& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        journalon(1);
        std::remove(jname.c_str());
        std::remove((jname + ".1").c_str());
        if (!c.make(jname)) {
            skipped += std::string(skipped.empty() ? "" : ", ") + c.what;
            continue;
        }
        struct stat before;
        ASSERT_EQ(lstat(jname.c_str(), &before), 0);
        char said[256], why[4096];
        journalnotice("notes", said, sizeof said);
        EXPECT_EQ(std::string(said), "journal of another user left alone");
        EXPECT_EQ(journalfind("notes", why, sizeof why), -1);
        EXPECT_EQ(std::string(why), "journal of another user left alone: " + jname);
        // This session writes its own beside it, and only its own is recovered.
        loadcmd("load notes");
        lnload();
        typeinto("mine");
        ASSERT_EQ(journalwrite(), 1);
        EXPECT_EQ(std::string(journalname()), jname + ".1");
        journalon(1);
        journalnotice("notes", said, sizeof said);
        EXPECT_EQ(std::string(said).substr(0, 13), "journal from ");
        ASSERT_EQ(journalfind("notes", why, sizeof why), 1) << why;
        boot();
        prompt();
        journalrecover();
        EXPECT_EQ(edit(), "mine");
        struct stat after;
        ASSERT_EQ(lstat(jname.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "left as it is";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(readfile("good"), good);
    }
    std::remove((jname + ".1").c_str());
    if (!skipped.empty()) GTEST_SKIP() << "not root, so no file of another user: " << skipped;
}

// A journal of this user whose write file names files that exist, with their very lengths:
// recovery opens none of them, writes nothing to them and replaces nothing at the close; it says
// which write file it was and where its lines are, so that the user names one.
TEST_F(journal, its_write_paths_are_never_opened_again) {
    writefile("notes", "one\n");
    loadcmd("load notes");
    lnload();
    typeinto("changed");
    ASSERT_EQ(journalwrite(), 1);
    const std::string good = readfile(journalname());
    const std::string jname = journalname();
    writefile("victim", "keep me\n");
    writefile("victim.vela-part", "part\n");
    struct stat old;
    ASSERT_EQ(stat("victim", &old), 0);
    const std::string v = dir.path + "/victim", part = v + ".vela-part";
    struct named {
        const char* what;
        std::string write;
        strings said;
    };
    const named cases[] = {
        {"a write file",
         jfield(v) + " " + jfield(v) + " 0: 8",
         {"write file was victim: name it again", "victim holds the 8 bytes written"}},
        {"a replacement pending",
         jfield(v) + " " + jfield(part) + " " + jfield(v) + " 5",
         {"write file was victim: name it again",
          "victim.vela-part holds the 5 bytes written; victim not replaced"}},
        {"nothing written yet",
         jfield(v) + " " + jfield(v) + " 0: 0",
         {"write file was victim: name it again", ""}},
    };
    for (const named& c : cases) {
        SCOPED_TRACE(c.what);
        writefile(jname, replacefield(good, "write", c.write));
        boot();
        char why[4096];
        ASSERT_EQ(journalfind("notes", why, sizeof why), 1) << why;
        prompt();
        journalrecover();
        EXPECT_EQ(wrthandle, -1);
        int said = 0;
        for (int r = 0; r < 25; ++r)
            if (text(r) == c.said[0]) {
                said = r;
                EXPECT_EQ(text(r + 1), c.said[1]);
            }
        EXPECT_NE(said, 0) << "the write file named";
        docmd(cmdsave, "save");
        EXPECT_EQ(text(23), "file not opened");
        EXPECT_EQ(wrtclose(0), 1);
        struct stat now;
        ASSERT_EQ(stat("victim", &now), 0);
        EXPECT_EQ(readfile("victim"), "keep me\n");
        EXPECT_EQ(now.st_ino, old.st_ino) << "not replaced";
        EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
        EXPECT_EQ(readfile("victim.vela-part"), "part\n");
    }
}

// The read file is opened again at its offset only when its name still reaches the very file the
// journal recorded: a copy in its place with the same size and time is another file, and a
// journal of version 1 does not know the file well enough to open it again.
TEST_F(journal, the_read_file_only_when_it_is_the_same_file) {
    strings text = wide(1000);
    writefile("notes", unixtext(text));
    loadcmd("load notes");
    ASSERT_NE(rdhandle, -1);
    lnload();
    typeinto("changed");
    const long long at = systell(rdhandle);
    ASSERT_EQ(journalwrite(), 1);
    const std::string good = readfile(journalname());
    const std::string jname = journalname();
    struct stat st;
    ASSERT_EQ(stat("notes", &st), 0);
    const timespec times[2] = {st.st_mtim, st.st_mtim};
    std::string read = good.substr(good.find("\nread ") + 6);
    read = read.substr(0, read.find('\n'));
    const std::string old = read.substr(0, read.rfind(' ', read.rfind(' ') - 1));
    struct change {
        const char* what;
        void (*make)(const timespec* times);
        std::string journal;
        const char* said;
    };
    const change cases[] = {
        {"unchanged", [](const timespec*) {}, good, "read file opened again where it was"},
        {"a copy of the same size and time in its place",
         [](const timespec* t) {
             writefile("copy", readfile("notes"));
             utimensat(AT_FDCWD, "copy", t, 0);
             std::rename("copy", "notes");
         },
         good, "read file changed since: not opened again"},
        {"grown",
         [](const timespec*) {
             FILE* f = std::fopen("notes", "a");
             std::fputs("more\n", f);
             std::fclose(f);
         },
         good, "read file changed since: not opened again"},
        {"a FIFO in its place",
         [](const timespec*) {
             std::remove("notes");
             mkfifo("notes", 0600);
         },
         good, "read file changed since: not opened again"},
        {"a journal of version 1", [](const timespec*) {},
         replacefield("vela journal 1" + good.substr(14), "read", old),
         "read file not opened again: the journal is of an older vela"},
    };
    for (const change& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("notes");
        writefile("notes", unixtext(text));
        utimensat(AT_FDCWD, "notes", times, 0);
        ASSERT_EQ(stat("notes", &st), 0);
        writefile(jname, replacefield(c.journal, "read",
                                      jfield(dir.path + "/notes") + " " + std::to_string(at) + " " +
                                          std::to_string(st.st_size) + " " +
                                          std::to_string(st.st_mtim.tv_sec) + " " +
                                          std::to_string(st.st_mtim.tv_nsec) +
                                          (c.journal == good ? " " + std::to_string(st.st_dev) +
                                                                   " " + std::to_string(st.st_ino)
                                                             : "")));
        c.make(times);
        boot();
        char why[4096];
        ASSERT_EQ(journalfind("notes", why, sizeof why), 1) << why;
        prompt();
        journalrecover();
        EXPECT_TRUE(anyrowis(c.said));
        EXPECT_EQ(edit(), "changed");
        bool again = std::string(c.said) == "read file opened again where it was";
        EXPECT_EQ(rdhandle != -1, again);
        if (again) {
            EXPECT_EQ(systell(rdhandle), at);
        }
    }
}

// A process that runs under the journal's number but is not this program does not hold the
// journal: one that runs another program, and one whose program this user cannot read (another
// user's process).
TEST_F(journal, a_process_that_is_not_the_editor_does_not_hold_it) {
    writefile("notes", "one\n");
    loadcmd("load notes");
    lnload();
    typeinto("changed");
    ASSERT_EQ(journalwrite(), 1);
    const std::string jname = journalname();
    const std::string mine = readfile(jname);
    // Recovered as this user while the process runs: the text, or why not.
    auto recovers = [](const std::string& name, const std::string& bytes) -> std::string {
        writefile(name, bytes);
        journalon(1);
        char why[4096];
        if (journalfind("notes", why, sizeof why) != 1) return why;
        boot();
        prompt();
        journalrecover();
        return edit();
    };

    pid_t other = fork();
    if (other == 0) {
        execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The sleep runs its program once /proc says so.
    for (int i = 0; i < 10000; ++i) {
        char exe[PATH_MAX] = "";
        ssize_t n =
            readlink(("/proc/" + std::to_string(other) + "/exe").c_str(), exe, sizeof exe - 1);
        if (n > 0 &&
            std::string(exe, static_cast<std::size_t>(n)).find("sleep") != std::string::npos)
            break;
        usleep(1000);
    }
    std::string theirs = replacefield(mine, "pid", std::to_string(other));
    theirs = replacefield(theirs, "started", "1000");
    EXPECT_EQ(recovers(jname, theirs), "changed") << "another program";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);

    if (geteuid() != 0) GTEST_SKIP() << "not root: no process of another user to test with";
    pid_t holder = fork(); // this very program, run by root
    if (holder == 0) {
        pause();
        _exit(0);
    }
    boot();
    givetonobody(dir.path);
    std::string seen = asnobody([&]() -> std::string {
        journalon(1);
        loadcmd("load notes");
        lnload();
        typeinto("changed by nobody");
        if (journalwrite() != 1) return "not written";
        std::string j = readfile(journalname());
        j = replacefield(replacefield(j, "pid", std::to_string(holder)), "started", "1000");
        return recovers(journalname(), j);
    });
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(seen, "changed by nobody") << "a program that cannot be read";
}

// vela --recover FILE: the text rows show the recovered text at once, from the recovered line on,
// right above what the recovery says; the first entry to edit or insert mode puts the cursor on
// the recorded column of that line, unless a command has moved it.
TEST_F(journal, the_recovered_screen_shows_the_text) {
    writefile("notes", unixtext(numbered(40)));
    loadcmd("load notes");
    bufseek(30);
    lnload();
    typeinto("line 30, typed");
    lnsetcur(4);
    ASSERT_EQ(journalwrite(), 1);
    const std::string j = readfile(journalname());
    const char* words[] = {"", "notes"};
    boot();
    char why[4096];
    ASSERT_EQ(journalfind("notes", why, sizeof why), 1) << why;
    stopatwait();
    EXPECT_THROW(edmain(2, words, 1), waiting);
    for (int r = 1; r <= 21; ++r)
        EXPECT_EQ(text(r), r == 1    ? "line 30, typed"
                           : r <= 11 ? "line " + std::to_string(29 + r)
                                     : "")
            << r;
    EXPECT_EQ(text(22).substr(0, 21), "recovered 40 lines fr");
    EXPECT_EQ(text(23), "");
    EXPECT_EQ(text(24), ">");
    struct entry {
        const char* what;
        std::vector<keystep> keys;
        std::pair<int, int> cursor;
    };
    const entry cases[] = {
        {"edit mode", {key::toedit}, {1, 4}},
        {"insert mode", {key::toinsert}, {1, 4}},
        {"after a command that moved the line", {"g 3", key::newline}, {1, 0}},
        {"only the first entry",
         {key::toedit, key::charright, key::tocommand, key::toedit},
         {1, 0}},
    };
    for (const entry& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        writefile(".notes.vela-journal", j);
        ASSERT_EQ(journalfind("notes", why, sizeof why), 1) << why;
        script(c.keys);
        stopatwait();
        EXPECT_THROW(edmain(2, words, 1), waiting);
        EXPECT_EQ(cursor(), c.cursor);
    }
}

// Written at the top-level waits only, when the text changed and no key is waiting (the editor
// is idle): never in a burst of keys, however long, and never in the middle of a command.
TEST_F(journal, written_when_the_text_changed_and_the_editor_waits) {
    writefile("notes", "one\ntwo\n");
    loadcmd("load notes");
    lnload();
    const std::string jname = dir.path + "/.notes.vela-journal";
    journalidle();
    EXPECT_FALSE(exists(jname)) << "only loaded: nothing unsaved";
    typeinto("One");
    typeahead(key::linedown, 0);
    journalidle();
    EXPECT_FALSE(exists(jname)) << "a key came first";
    for (int i = 0; i < 300; ++i) journalidle();
    EXPECT_FALSE(exists(jname)) << "300 keys, and still a key waiting";
    headlessclear();
    journalidle();
    EXPECT_TRUE(exists(jname)) << "idle";
    std::string first = readfile(jname);
    journalidle();
    EXPECT_EQ(readfile(jname), first) << "nothing changed since";
    typeinto("ONE");
    journalidle();
    EXPECT_NE(readfile(jname), first) << "idle after a change";
    EXPECT_NE(readfile(jname).find("3:ONE"), std::string::npos);
    for (const std::string& f : {jname + ".new." + std::to_string(getpid())})
        EXPECT_FALSE(exists(f)) << "the temporary file is gone";

    // A wait inside a command is no top-level wait: a report that waits for its key after the
    // command changed the text does not write the journal; the next prompt does.
    writefile("big", unixtext(wide(1000)));
    stopatwait();
    EXPECT_THROW(cmdmode(), waiting); // the first prompt writes the edit line stored on entry
    headlessclear();
    std::string before = readfile(jname);
    command("append big");
    bool reported = cutatwait([] { cmdmode(); }, [] {});
    EXPECT_TRUE(reported);
    EXPECT_EQ(text(0).substr(23), "error: main buffer is full");
    EXPECT_GT(lastline, 700) << "the text changed before the report";
    EXPECT_EQ(readfile(jname), before) << "not in the middle of the command";
    headlessclear();
    press(key::tocommand); // the report's key
    stopatwait();
    EXPECT_THROW(cmdmode(), waiting);
    EXPECT_NE(readfile(jname), before) << "written at the next prompt";
}

TEST_F(journal, removed_when_nothing_is_left_unsaved) {
    writefile("notes", "one\n");
    const std::string jname = dir.path + "/.notes.vela-journal";
    struct removal {
        const char* what;
        void (*undo)();
    };
    const removal cases[] = {
        {"saved",
         [] {
             lnstore();
             namecmd("name out");
             docmd(cmdsave, "save");
         }},
        {"cleared",
         [] {
             press('y');
             prompt();
             cmdclear(bytes("clear"));
             lnload();
         }},
        {"another file loaded",
         [] {
             writefile("other", "x\n");
             lnstore();
             press('y');
             loadcmd("load other");
             lnload();
         }},
        {"a normal end", [] { journaldone(); }},
    };
    for (const removal& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        journalon(1);
        std::remove("out");
        loadcmd("load notes");
        lnload();
        typeinto("changed");
        journalidle();
        ASSERT_TRUE(exists(jname));
        c.undo();
        if (std::string(c.what) != "a normal end") journalidle();
        EXPECT_FALSE(exists(jname));
        EXPECT_STREQ(journalname(), "");
        EXPECT_EQ(headlesspending(), 0);
    }
}

TEST_F(journal, the_emergency_exit_removes_it_after_its_copy) {
    char said[4096];
    rescueprepare();
    writefile("notes", "one\n");
    loadcmd("load notes");
    lnload();
    typeinto("changed");
    journalidle();
    const std::string jname = journalname();
    ASSERT_TRUE(exists(jname));
    rescue(said, sizeof said);
    EXPECT_EQ(readfile("vela.save"), "changed\n");
    EXPECT_FALSE(exists(jname));

    // No copy could be written anywhere: the journal is all that is left, and it stays.
    boot();
    journalon(1);
    loadcmd("load notes");
    lnload();
    typeinto("changed");
    journalidle();
    ASSERT_TRUE(exists(jname));
    {
        fullat full(0);
        ASSERT_TRUE(full.set);
        int n = rescue(said, sizeof said);
        EXPECT_EQ(std::string(said, static_cast<std::size_t>(n)),
                  "vela: the unsaved text could not be written anywhere\n");
    }
    EXPECT_TRUE(exists(jname)) << "the journal is all that is left";
}

// With no file, or beside a file whose directory cannot be written, the journal goes to the
// state directory under a name made of the full path.
TEST_F(journal, where_it_goes) {
    setlines({"typed into an empty buffer"});
    touch();
    ASSERT_EQ(journalwrite(), 1);
    std::string key = dir.path + "/";
    for (char& c : key)
        if (c == '/') c = '%';
    EXPECT_EQ(std::string(journalname()), state + "/vela/" + key + ".vela-journal");
    EXPECT_EQ(modeof(state + "/vela"), 0700u);
    journalon(1); // the next session, started without a file in this directory
    char said[256];
    journalnotice("", said, sizeof said);
    EXPECT_EQ(std::string(said).substr(0, 13), "journal from ");
    EXPECT_NE(std::string(said).find(": vela --recover brings it back"), std::string::npos) << said;
    char none[4096];
    EXPECT_EQ(journalfind("", none, sizeof none), 1) << none;

    // Root writes into any directory: as root, a user who cannot write there edits the file.
    ASSERT_EQ(mkdir("ro", 0755), 0);
    writefile("ro/notes", "one\n");
    ASSERT_EQ(chmod("ro", 0555), 0);
    auto edit = []() -> std::string {
        boot();
        journalon(1);
        loadcmd("load ro/notes");
        lnload();
        typeinto("changed");
        if (journalwrite() != 1) return "not written";
        std::string written = journalname();
        boot();
        char why[4096];
        if (journalfind("ro/notes", why, sizeof why) != 1) return why;
        return written;
    };
    if (geteuid() == 0) givetonobody(dir.path);
    std::string full = dir.path + "/ro/notes";
    for (char& c : full)
        if (c == '/') c = '%';
    EXPECT_EQ(geteuid() == 0 ? asnobody(edit) : edit(), state + "/vela/" + full + ".vela-journal");
    chmod("ro", 0755);
}

TEST_F(journal, a_failure_is_said_once_and_tried_again) {
    writefile("notes", "one\n");
    loadcmd("load notes");
    lnload();
    typeinto("changed");
    {
        fullat full(100); // smaller than a journal, beside the file and in the state directory
        ASSERT_TRUE(full.set);
        journalidle();
        EXPECT_EQ(str(msgtext()), "journal not written");
        showmsg("edit:");
        typeinto("changed again");
        journalidle();
        EXPECT_EQ(str(msgtext()), "edit:") << "said once";
        EXPECT_EQ(lnlen, 13) << "editing goes on";
    }
    typeinto("changed at last");
    journalidle();
    EXPECT_TRUE(exists(dir.path + "/.notes.vela-journal")) << "tried again";
    EXPECT_EQ(std::system(("ls -a " + dir.path + " | grep -q '\\.new\\.'").c_str()) == 0, false)
        << "no temporary file left behind";
}

// The journal of an editor that still runs, or of one that ended, is never overwritten: this
// session takes the next name. Start-up says which it is.
TEST_F(journal, another_editors_journal_is_left_alone) {
    writefile("notes", "one\n");
    loadcmd("load notes");
    lnload();
    typeinto("changed");
    ASSERT_EQ(journalwrite(), 1);
    const std::string jname = journalname();
    const std::string mine = readfile(jname);

    // A journal of this program in another process that runs, then has ended.
    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    std::string theirs = replacefield(mine, "pid", std::to_string(child));
    theirs = replacefield(theirs, "started", "1000");
    writefile(jname, theirs);
    char said[256];
    journalnotice("notes", said, sizeof said);
    EXPECT_EQ(std::string(said), "notes is being edited by process " + std::to_string(child));
    char why[4096];
    EXPECT_EQ(journalfind("notes", why, sizeof why), -1);
    EXPECT_EQ(std::string(why), "notes is being edited by process " + std::to_string(child));

    typeinto("changed twice");
    ASSERT_EQ(journalwrite(), 1);
    EXPECT_EQ(std::string(journalname()), jname + ".1");
    EXPECT_EQ(readfile(jname), theirs) << "theirs untouched";

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    journalon(1); // a new session: the journal .1 is no longer its own
    journalnotice("notes", said, sizeof said);
    EXPECT_EQ(std::string(said).substr(0, 13), "journal from ");
    EXPECT_NE(std::string(said).find("vela --recover notes brings it back"), std::string::npos);
    EXPECT_EQ(journalfind("notes", why, sizeof why), 1) << "the newest journal of an ended editor";
    boot();
    prompt();
    journalrecover();
    EXPECT_EQ(edit(), "changed twice");
}

// --- the log of changes ---------------------------------------------------------------------

// The cursor to line n, the edit line stored on the way as a line movement stores it.
void atline(int n) {
    lnstore();
    bufseek(n);
    lnload();
}

// What a journal keeps of the editor, as text to compare: the lines, the edit line and whether it
// holds a change, the cursor, the line-end style, the character set, how far the read file was
// read and how many bytes went to the write file (-1: no such file).
std::string held(long long written) {
    std::string s;
    for (const std::string& l : lines()) s += l + "\n";
    s += "edit " + std::to_string(lndirty) + " " + edit() + "\n";
    s += "cursor " + std::to_string(curline) + " " + std::to_string(lncur) + "\n";
    s += syswritestyle() == linestyle::dos ? "dos " : "unix ";
    s += textcharset() == charset::utf8 ? "utf8\n" : "cp437\n";
    s += "read " + std::to_string(rdhandle != -1 ? systell(rdhandle) : -1);
    return s + " written " + std::to_string(written) + "\n";
}

std::string live() {
    return held(wrthandle != -1 ? systell(wrthandle) : -1);
}

// A fresh editor recovers from the journal jname made of these bytes: what it then holds, or why
// it refused (the bytes written to the write file as the recovery says them).
std::string recovered(const std::string& jname, const std::string& bytes) {
    writefile(jname, bytes);
    boot();
    char why[4096];
    if (journalfind("notes", why, sizeof why) != 1) return why;
    prompt();
    journalrecover();
    long long written = -1;
    for (int r = 1; r < 25; ++r) {
        std::string t = text(r);
        std::size_t at = t.find(" holds the ");
        if (t.rfind("write file was ", 0) == 0) written = 0;
        if (at != std::string::npos) written = std::stoll(t.substr(at + 11));
    }
    return held(written);
}

ino_t inodeof(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The file notes of the text loaded, the first line typed over and the journal written: its name.
std::string firstwrite(const std::string& text, const std::string& typed) {
    writefile("notes", text);
    loadcmd("load notes");
    lnload();
    typeinto(typed);
    EXPECT_EQ(journalwrite(), 1);
    return journalname();
}

// A log record of the given number and body, sealed as the editor seals one.
std::string record(int number, const std::string& body) {
    std::string r =
        "log " + std::to_string(number) + " " + std::to_string(body.size()) + "\n" + body;
    return resum(r + "sum ");
}

// After the first write, each write appends a record of what changed: a few hundred bytes where
// one or two lines of a text of 1,000 changed, the file never renamed or rewritten. Every state
// comes back from the journal as it stood after its write.
TEST_F(journal, later_writes_append_what_changed) {
    const std::string jname = firstwrite(unixtext(numbered(1000)), "typed on line 1");
    const ino_t inode = inodeof(jname);
    struct step {
        const char* what;
        void (*make)();
    };
    const step steps[] = {
        {"the edit line typed on", [] { typeinto("typed on line 1, and on"); }},
        {"another line typed, the first stored",
         [] {
             atline(500);
             typeinto("typed on line 500");
         }},
        {"lines removed before it",
         [] {
             atline(497);
             bufremove(2);
             lnload();
         }},
        {"a line added at the end",
         [] {
             atline(32000);
             typeinto("a new last line");
             lnstore();
         }},
        {"the first two lines written out",
         [] {
             lnstore();
             namecmd("name out");
             docmd(cmdwrite, "write 2");
             bufseek(1);
             lnload();
         }},
        {"the line ends of DOS", [] { syssetstyle(linestyle::dos); }},
        {"the text taken as UTF-8", [] { settextcharset(charset::utf8); }},
        {"the cursor moved",
         [] {
             atline(700);
             lnsetcur(4);
         }},
    };
    std::vector<std::pair<std::string, std::string>> written = {{readfile(jname), live()}};
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        s.make();
        ASSERT_EQ(journalwrite(), 1);
        const std::string& before = written.back().first;
        const std::string now = readfile(jname);
        EXPECT_EQ(inodeof(jname), inode) << "appended to, not written anew";
        ASSERT_GT(now.size(), before.size());
        EXPECT_EQ(now.substr(0, before.size()), before) << "only appended to";
        EXPECT_LT(now.size() - before.size(), 400u) << now.substr(before.size());
        written.push_back({now, live()});
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "the first write" : steps[i - 1].what);
        EXPECT_EQ(recovered(jname, written[i].first), written[i].second);
    }
}

// A journal cut anywhere (a write cut short by a crash) gives back what its last whole record
// tells, and one cut inside its header is refused; a damaged record, one that comes twice and one
// whose change does not fit the text end the log there.
TEST_F(journal, a_log_cut_short_is_read_to_its_last_whole_record) {
    const std::string jname = firstwrite(unixtext(numbered(100)), "One");
    std::vector<std::pair<std::size_t, std::string>> whole = {{readfile(jname).size(), live()}};
    void (*const steps[])() = {
        [] { typeinto("ONE"); },
        [] {
            atline(3);
            typeinto("three, typed");
        },
        [] {
            atline(4);
            typeinto("four");
        },
        [] {
            lnstore();
            bufinsert(bytes("inserted"), 8);
            lnload();
            settextcharset(charset::utf8);
        },
    };
    for (auto step : steps) {
        const std::string before = readfile(jname);
        step();
        ASSERT_EQ(journalwrite(), 1);
        const std::string now = readfile(jname);
        ASSERT_EQ(now.substr(0, before.size()), before) << "appended to";
        whole.push_back({now.size(), live()});
    }
    const std::string log = readfile(jname);
    const std::string refused =
        "the journal " + jname + " is damaged or not a journal; it is left as it is";
    for (std::size_t cut = 0; cut <= log.size(); ++cut) {
        std::string want = refused;
        for (const auto& [end, state] : whole)
            if (end <= cut) want = state;
        ASSERT_EQ(recovered(jname, log.substr(0, cut)), want) << "cut at " << cut;
    }

    const std::size_t n = whole.size() - 1;
    const std::string last = log.substr(whole[n - 1].first);
    std::string flipped = log;
    flipped[whole[n - 1].first + 12] ^= 1;
    const std::pair<const char*, std::string> tails[] = {
        {"a byte of the last record changed", flipped},
        {"the last record twice", log + last},
        {"a change past the text's end",
         log + record(5, "time 1 0\ncursor 1 0\nedit 0 0:\nchange 9999 0 102 2:x\r\n")},
        {"a change inside a line",
         log + record(5, "time 1 0\ncursor 1 0\nedit 0 0:\nchange 1 3 100 0:\n")},
        {"a change to a wrong line count",
         log + record(5, "time 1 0\ncursor 1 0\nedit 0 0:\nchange 0 0 9 2:x\r\n")},
        {"a record of the next number but a line too many",
         log + record(5, "time 1 0\ncursor 1 0\nedit 0 0:\nextra\n")},
    };
    for (const auto& [what, bytes] : tails) {
        SCOPED_TRACE(what);
        EXPECT_EQ(recovered(jname, bytes),
                  what == tails[0].first ? whole[n - 1].second : whole[n].second);
    }
    // A record that fits is read: the log goes on after those above.
    std::string more = log + record(5, "time 1 0\ncursor 1 0\nedit 0 0:\nchange 0 0 102 2:x\r\n");
    EXPECT_EQ(recovered(jname, more).substr(0, 6), "x\nONE\n");
}

// The log grows no longer than the text: the write that would take it past that writes the
// journal whole again, a new file in its place that holds the header alone.
TEST_F(journal, written_whole_again_once_its_records_pass_the_text) {
    const std::string jname = firstwrite(unixtext(numbered(20)), "typed");
    ino_t inode = inodeof(jname);
    std::size_t header = readfile(jname).size();
    int rewrites = 0;
    std::vector<std::pair<std::string, std::string>> written;
    for (int i = 0; i < 12; ++i) {
        atline(1 + i % 20);
        typeinto("line typed " + std::to_string(i));
        ASSERT_EQ(journalwrite(), 1);
        const std::string j = readfile(jname);
        const bufview v = bufstate();
        if (inodeof(jname) != inode) {
            ++rewrites;
            inode = inodeof(jname);
            header = j.size();
            EXPECT_EQ(j.find("\nlog "), std::string::npos) << "a header alone";
        }
        EXPECT_LE(j.size() - header, static_cast<std::size_t>(v.buffree - v.bufbase)) << i;
        written.push_back({j, live()});
    }
    EXPECT_GE(rewrites, 1);
    for (const auto& [bytes, state] : written) EXPECT_EQ(recovered(jname, bytes), state);
}

// A record that cannot be written whole (the disk full half-way) is cut off again, so that the
// journal on disk still ends in its last whole record; the next write writes it whole.
TEST_F(journal, an_append_that_fails_is_cut_back) {
    const std::string jname = firstwrite(unixtext(numbered(100)), "One");
    const std::string before = readfile(jname);
    const std::string then = live();
    atline(2);
    typeinto("Two, and many more bytes than ten");
    {
        // Room for ten bytes of the record, and not for the whole journal either.
        fullat full(before.size() + 10);
        ASSERT_TRUE(full.set);
        EXPECT_EQ(journalwrite(), -1);
        EXPECT_EQ(str(msgtext()), "journal not written");
        EXPECT_EQ(readfile(jname), before) << "cut back to its last whole record";
    }
    const ino_t inode = inodeof(jname);
    const std::string now = live();
    ASSERT_EQ(journalwrite(), 1);
    EXPECT_NE(inodeof(jname), inode) << "written whole";
    EXPECT_EQ(recovered(jname, readfile(jname)), now);
    EXPECT_EQ(recovered(jname, before), then);
}

// Faults put in the file layer's calls, for the journal's writes.
int faultcalls; // calls so far
ssize_t choppywrite(int fd, const void* buf, std::size_t n) {
    if (++faultcalls % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, buf, n < 5 ? n : 5);
}
ssize_t halfthenfull(int fd, const void* buf, std::size_t n) {
    if (++faultcalls == 1 && n > 1) return ::write(fd, buf, n / 2);
    errno = ENOSPC;
    return -1;
}
int failedsync(int) {
    errno = EIO;
    return -1;
}
int failedrename(const char*, const char*) {
    errno = EIO;
    return -1;
}
int failedcut(int, off_t) {
    errno = EIO;
    return -1;
}

// The journal does its file work through the file layer, so the faults put in the layer's calls
// reach it. Interrupted writes and writes that take a few bytes at a time still give a whole
// journal; a whole write whose sync or rename fails leaves the journal on disk as it was and no
// temporary file; an append whose sync fails is cut back and the journal written whole instead;
// one whose cut fails too (and the whole write after it) leaves a record cut short, which
// recovery passes by.
TEST_F(journal, faults_in_the_file_layer_reach_its_writes) {
    struct fault {
        const char* what;
        sysio io;
        bool grown;   // the journal grown behind the session's back first: written whole
        bool written; // journalwrite succeeds
        bool whole;   // and writes it whole
    };
    const fault cases[] = {
        {"interrupted writes of five bytes, appended", {.write = choppywrite}, false, true, false},
        {"interrupted writes of five bytes, whole", {.write = choppywrite}, true, true, true},
        {"the sync of a whole write fails", {.fsync = failedsync}, true, false, true},
        {"the rename of a whole write fails", {.rename = failedrename}, true, false, true},
        {"the sync of an appended record fails", {.fdatasync = failedsync}, false, true, true},
        {"an append and its cut fail",
         {.write = halfthenfull, .ftruncate = failedcut},
         false,
         false,
         false},
    };
    for (const fault& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        journalon(1);
        const std::string jname = firstwrite(unixtext(numbered(100)), "One");
        if (c.grown) { // no longer as the session left it: written whole next
            FILE* f = std::fopen(jname.c_str(), "a");
            std::fputs("more", f);
            std::fclose(f);
        }
        const std::string ondisk = readfile(jname);
        atline(2);
        typeinto("Two");
        const std::string now = live();
        faultcalls = 0;
        syssetio(&c.io);
        EXPECT_EQ(journalwrite(), c.written ? 1 : -1);
        syssetio(nullptr);
        EXPECT_NE(std::system(("ls -aR " + dir.path + " | grep -q '\\.new\\.'").c_str()), 0)
            << "no temporary file left behind";
        const std::string after = readfile(jname);
        if (c.written) {
            EXPECT_EQ(after.find("\nlog ") == std::string::npos, c.whole) << "how it was written";
            EXPECT_EQ(recovered(jname, after), now);
        } else if (c.io.ftruncate) {
            EXPECT_GT(after.size(), ondisk.size()) << "a record cut short at its end";
            EXPECT_EQ(after.substr(0, ondisk.size()), ondisk);
            const std::string cut = recovered(jname, after);
            EXPECT_EQ(cut, recovered(jname, ondisk)) << "the record cut short passed by";
        } else {
            EXPECT_EQ(after, ondisk) << "the journal on disk as it was";
        }
        std::remove(jname.c_str());
    }
}

// Records go only into the file that the editor wrote and left: a journal put in its place,
// removed, or grown by someone else is written whole again, and the file at the journal's name
// holds the text as it is.
TEST_F(journal, a_journal_changed_behind_its_back_is_written_whole) {
    struct meddling {
        const char* what;
        void (*make)(const std::string& jname);
    };
    const meddling cases[] = {
        {"a copy renamed over it",
         [](const std::string& j) {
             writefile("copy", readfile(j));
             chmod("copy", 0600);
             std::rename("copy", j.c_str());
         }},
        {"removed", [](const std::string& j) { std::remove(j.c_str()); }},
        {"grown",
         [](const std::string& j) {
             FILE* f = std::fopen(j.c_str(), "a");
             std::fputs("more", f);
             std::fclose(f);
         }},
    };
    for (const meddling& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        journalon(1);
        const std::string jname = firstwrite(unixtext(numbered(100)), "One");
        c.make(jname);
        atline(2);
        typeinto("Two");
        ASSERT_EQ(journalwrite(), 1);
        EXPECT_EQ(std::string(journalname()), jname);
        const std::string j = readfile(jname), now = live();
        EXPECT_EQ(j.find("\nlog "), std::string::npos) << "written whole";
        EXPECT_EQ(recovered(jname, j), now);
    }
}

// The text's character set is recorded and set again on recovery, from the header or from the
// last record that changed it.
TEST_F(journal, the_character_set_comes_back) {
    struct sets {
        const char* what;
        charset first;
        std::vector<charset> later;
    };
    const sets cases[] = {
        {"UTF-8 from the first write", charset::utf8, {}},
        {"code page 437 from the first write", charset::cp437, {}},
        {"UTF-8 set later", charset::cp437, {charset::utf8}},
        {"code page 437 set again", charset::utf8, {charset::cp437, charset::utf8, charset::cp437}},
    };
    for (const sets& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        journalon(1);
        writefile("notes", "caf\xc3\xa9\n" + unixtext(numbered(100)));
        loadcmd("load notes");
        lnload();
        settextcharset(c.first);
        typeinto("typed");
        ASSERT_EQ(journalwrite(), 1);
        for (charset set : c.later) {
            settextcharset(set);
            ASSERT_EQ(journalwrite(), 1);
        }
        if (!c.later.empty()) {
            ASSERT_NE(readfile(journalname()).find("\nlog "), std::string::npos) << "in records";
        }
        const charset want = textcharset();
        const std::string jname = journalname();
        recovered(jname, readfile(jname));
        EXPECT_EQ(textcharset(), want);
    }
}

// A journal of an older vela does not record the character set: the recovered text has the one
// that a read of its bytes gives it.
TEST_F(journal, an_older_journal_has_its_character_set_from_its_text) {
    struct older {
        const char* what;
        std::string text;
        bool utf8locale;
        charset want;
    };
    const older cases[] = {
        {"UTF-8 bytes", "caf\xc3\xa9\n", false, charset::utf8},
        {"a byte that is no UTF-8", "caf\x82\n", true, charset::cp437},
        {"ASCII in a UTF-8 locale", "cafe\n", true, charset::utf8},
        {"ASCII in another locale", "cafe\n", false, charset::cp437},
    };
    for (const older& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        journalon(1);
        writefile("notes", c.text);
        loadcmd("load notes");
        settextcharset(c.want == charset::utf8 ? charset::cp437 : charset::utf8);
        touch();
        ASSERT_EQ(journalwrite(), 1);
        std::string j = readfile(journalname());
        std::size_t at = j.find("\ncharset ");
        j.erase(at, j.find('\n', at + 1) - at);
        writefile(journalname(), resum("vela journal 2" + j.substr(14)));
        boot();
        setlocaleutf8(c.utf8locale);
        char why[4096];
        ASSERT_EQ(journalfind("notes", why, sizeof why), 1) << why;
        prompt();
        journalrecover();
        EXPECT_EQ(lines(), strings{c.text.substr(0, c.text.size() - 1)});
        EXPECT_EQ(textcharset(), c.want);
    }
}

// The waits before a journal is written: 2 s without a key, or at once after 200 keys or 10 s
// of typing, and never longer than what is left of those 10 s.
TEST(journaldue, the_wait_before_the_journal_is_written) {
    const struct {
        int waits;
        long ms, want;
    } cases[] = {
        {1, 0, 2000},    {199, 0, 2000}, {200, 0, 0},   {1, 7999, 2000},
        {1, 8500, 1500}, {1, 9999, 1},   {1, 10000, 0}, {500, 60000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(journaldue(c.waits, c.ms), c.want) << c.waits << " waits, " << c.ms << " ms";
}

} // namespace
} // namespace vela::test
