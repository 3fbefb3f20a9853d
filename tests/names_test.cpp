// File names as Unix has them: whole paths of any length from every command and from the command
// line, typed names turned from the screen's code page into the locale's UTF-8, blanks at the end
// of a typed name dropped, and the status fields that show a long name by its end; the files'
// state, which starts afresh whole.
#include "support/harness.h"

#include "support/files.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "files/filestate.h"
#include "files/readcmds.h"
#include "files/writecmds.h"
#include "status/status.h"

#include <clocale>
#include <string>
#include <sys/stat.h>

namespace vela::test {
namespace {

struct names : fixture {
    tempdir dir;
};

// The locale's character set for the life of the object.
struct locale {
    explicit locale(const char* name) { ok = std::setlocale(LC_ALL, name) != nullptr; }
    ~locale() { std::setlocale(LC_ALL, "C"); }
    bool ok;
};

const std::string deep = "projects/notes/2026/a-rather-long-file-name.txt";

struct namecase {
    const char* what;
    const char* localename; // "C.UTF-8", or "C" for a locale that is not UTF-8
    std::string typed;      // after the command word, as the prompt holds it (code page 437)
    std::string disk;       // the name the file system gets
    std::string field;      // the status field
};

const namecase cases[] = {
    {"a short name", "C", "notes.txt", "notes.txt", "notes.txt"},
    {"fourteen characters", "C", "abcdefghijklmn", "abcdefghijklmn", "abcdefghijklmn"},
    {"fifteen characters show by their end", "C", "abcdefghijklmno", "abcdefghijklmno",
     "<cdefghijklmno"},
    {"a path in directories", "C", deep, deep, "<file-name.txt"},
    {"blanks inside kept, at the end dropped", "C", "my  file   ", "my  file", "my  file"},
    {"a typed glyph is its UTF-8", "C.UTF-8", "caf\x82.txt", "caf\xc3\xa9.txt", "caf\x82.txt"},
    {"box drawing too", "C.UTF-8", "\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97",
     "\xc9\xcd\xbb"},
    {"without UTF-8 the bytes pass", "C", "caf\x82.txt", "caf\x82.txt", "caf\x82.txt"},
};

void makedirs() {
    ASSERT_EQ(mkdir("projects", 0755), 0);
    ASSERT_EQ(mkdir("projects/notes", 0755), 0);
    ASSERT_EQ(mkdir("projects/notes/2026", 0755), 0);
}

TEST_F(names, the_reading_commands_take_the_name_whole) {
    makedirs();
    for (const namecase& c : cases) {
        SCOPED_TRACE(c.what);
        locale l(c.localename);
        ASSERT_TRUE(l.ok);
        boot();
        writefile(c.disk, "text\n");
        docmd(cmdopen, ("open " + c.typed).c_str());
        EXPECT_EQ(str(rdname), c.disk);
        EXPECT_EQ(rdfield(), c.field);
        cmdrest(bytes("rest"));
        EXPECT_EQ(lines(), strings{"text"});
        docmd(cmdappend, ("append " + c.typed).c_str());
        EXPECT_EQ(lines(), (strings{"text", "text"}));
        bufsaved();
        loadcmd(("load " + c.typed).c_str());
        EXPECT_EQ(lines(), strings{"text"});
        std::remove(c.disk.c_str());
    }
}

TEST_F(names, the_writing_commands_take_the_name_whole) {
    makedirs();
    for (const namecase& c : cases) {
        SCOPED_TRACE(c.what);
        locale l(c.localename);
        ASSERT_TRUE(l.ok);
        boot();
        setlines({"text"});
        namecmd(("name " + c.typed).c_str());
        EXPECT_EQ(str(wrtname), c.disk);
        EXPECT_EQ(wrtfield(), c.field);
        docmd(cmdsave, "save");
        EXPECT_EQ(readfile(c.disk), "text\n");
        cmdclosewrite(bytes("closewrite"));
        docmd(cmddelname, ("delname " + c.typed).c_str());
        EXPECT_EQ(wrtfield(), c.field);
        EXPECT_EQ(readfile(c.disk), "text\n") << "untouched until the close";
        cmdclosewrite(bytes("closewrite"));
        EXPECT_EQ(readfile(c.disk), "") << "replaced by what was written: nothing";
        std::remove(c.disk.c_str());
        namecmd("name first");
        docmd(cmdrename, ("rename " + c.typed).c_str());
        EXPECT_EQ(str(wrtname), c.disk);
        EXPECT_EQ(wrtfield(), c.field);
        docmd(cmdsave, "save");
        cmdclosewrite(bytes("closewrite"));
        EXPECT_EQ(readfile(c.disk), "text\n");
        std::remove(c.disk.c_str());
        std::remove("first");
    }
}

// From the command line a name is used byte for byte: no blank is dropped, no byte turned.
TEST_F(names, a_name_from_the_command_line_is_used_byte_for_byte) {
    makedirs();
    locale l("C.UTF-8");
    ASSERT_TRUE(l.ok);
    const std::pair<std::string, std::string> bare[] = {
        {deep, "<file-name.txt"},
        {"caf\xc3\xa9.txt", "caf\x82.txt"},
        {"trailing ", "trailing"},
        {"bad\xff.txt", "bad?.txt"},
        {"\xe6\x97\xa5\xe6\x9c\xac.txt", "??.txt"},
        {"\x1b[31m", "?[31m"},
    };
    for (const auto& [name, field] : bare) {
        SCOPED_TRACE(name);
        boot();
        writefile(name, "bare\n");
        prompt();
        cmdopenword(bytes(name.c_str()));
        EXPECT_EQ(str(rdname), name);
        EXPECT_EQ(rdfield(), field);
        cmdrest(bytes(""));
        EXPECT_EQ(lines(), strings{"bare"});
    }
    boot();
    prompt();
    cmdopenword(bytes("caf\x82.txt"));
    EXPECT_EQ(text(23), "file not found") << "the command line's bytes are not turned";
}

TEST_F(names, a_name_longer_than_the_system_allows_is_refused) {
    std::string huge = std::string(fnsize, 'n');
    prompt();
    cmdopenword(bytes(huge.c_str()));
    EXPECT_EQ(text(23), "file name too long");
    EXPECT_EQ(str(rdname), "");
    namecmd(("name " + huge).c_str());
    EXPECT_EQ(text(23), "file name too long");
    EXPECT_EQ(wrthandle, -1);
}

// Everything the reading and writing commands share starts afresh at boot: no read or write file,
// no names, no file the text is of, no lines counted as cut, no character set held.
TEST_F(names, the_files_state_starts_afresh) {
    std::string big;
    for (int i = 0; i < 1000; ++i) big += std::string(100, 'x') + "\n"; // cut, and too many
    writefile("big", big);
    holdcharset(charset::utf8);
    loadcmd("load big");
    ASSERT_NE(rdhandle, -1);
    namecmd("name out");
    ASSERT_NE(wrthandle, -1);
    ASSERT_GT(cutlines(bytes("big")), 0);
    boot();
    EXPECT_EQ(rdhandle, -1);
    EXPECT_EQ(wrthandle, -1);
    EXPECT_EQ(str(rdname), "");
    EXPECT_EQ(str(wrtname), "");
    EXPECT_EQ(str(lastread), "");
    EXPECT_EQ(cutlines(bytes("big")), 0);
    charset held;
    EXPECT_EQ(charsetheld(&held), 0);
}

} // namespace
} // namespace vela::test
