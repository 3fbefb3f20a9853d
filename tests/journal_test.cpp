// The journal of unsaved text: its format written and read back whole, a damaged or foreign one
// refused and nothing loaded, when it is written (changes, idle waits or 200 keys, never in the
// middle of a command), when it is removed, where it goes, and what the start-up says of the
// journals of a file.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "command/bufcmds.h"
#include "command/cmdloop.h"
#include "console/keyboard.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/readcmds.h"
#include "files/rescue.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"
#include "status/status.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        {"an edit line too long", replacefield(good, "edit", "1 81:" + std::string(81, 'e'))},
        {"another version", resum("vela journal 3" + good.substr(14))},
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
    typeahead(key::down, 0);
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
    press(key::esc); // the report's key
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

    ASSERT_EQ(mkdir("ro", 0755), 0);
    writefile("ro/notes", "one\n");
    ASSERT_EQ(chmod("ro", 0555), 0);
    boot();
    journalon(1);
    loadcmd("load ro/notes");
    lnload();
    typeinto("changed");
    ASSERT_EQ(journalwrite(), 1);
    std::string full = dir.path + "/ro/notes";
    for (char& c : full)
        if (c == '/') c = '%';
    if (getuid() != 0) { // root writes into any directory
        EXPECT_EQ(std::string(journalname()), state + "/vela/" + full + ".vela-journal");
    }
    char why[4096];
    boot();
    EXPECT_EQ(journalfind("ro/notes", why, sizeof why), 1) << why;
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

} // namespace
} // namespace vela::test
