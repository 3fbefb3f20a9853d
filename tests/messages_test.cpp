// The warnings about cut, lost or unread text stay readable: each command below, run by the
// command loop, leaves its message on the screen when the next prompt waits for a key, although
// the command's own drawing covered it where it was first said.
#include "support/harness.h"

#include "support/files.h"
#include "support/waits.h"

#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "command/cmdloop.h"
#include "console/screen.h"
#include "files/filestate.h"
#include "files/readcmds.h"
#include "lineedit/editline.h"
#include "shell/shell.h"
#include "status/status.h"

#include <string>

namespace vela::test {
namespace {

struct messages : fixture {
    tempdir dir;
};

// Lines of 79 bytes: n of them from line `from` on.
strings wide(int n, int from = 1) {
    strings out;
    for (int i = from; i < from + n; ++i) {
        std::string l = std::to_string(i) + " ";
        out.push_back(l + std::string(79 - l.size(), 'w'));
    }
    return out;
}

// Row r of the command rows above the prompt that shows the text, or 0.
int rowof(const std::string& msg) {
    for (int r = 1; r < 24; ++r)
        if (text(r) == msg) return r;
    return 0;
}

enum class field { cmdrow, status };

struct messagecase {
    const char* what;
    void (*setup)();
    const char* command;
    const char* message;
    field where;
};

void longline() {
    writefile("long", unixtext({"short", std::string(100, 'l'), "short"}));
}
void twolong() {
    writefile("long", unixtext({std::string(100, 'l'), "short", std::string(90, 'm')}));
}
void big() {
    writefile("big", unixtext(wide(2000)));
}
void openlong() {
    longline();
    prompt();
    cmdopen(bytes("open long"));
}
void loadbig() {
    big();
    loadcmd("load big");
}
void loadsaved() {
    loadbig();
    bufsaved();
}
void savedbig() {
    loadsaved();
    writefile("other", "other\n");
}
void marked() {
    setlines(wide(40));
    setmarktop(1);
    setmarkend(40); // 3,200 bytes: more than the pick buffer holds
}
void marked3() {
    setlines(wide(10));
    setmarktop(2);
    setmarkend(4);
}

const messagecase cases[] = {
    {"load cuts a line", longline, "load long", "line truncated", field::cmdrow},
    {"load cuts two", twolong, "load long", "line truncated: 2 lines cut to 80 bytes",
     field::cmdrow},
    {"rest cuts a line", openlong, "rest", "line truncated", field::cmdrow},
    {"read cuts a line", openlong, "read 5", "line truncated", field::cmdrow},
    {"append cuts a line", longline, "append long", "line truncated", field::cmdrow},
    {"load fills the buffer", big, "load big", "Caution: main buffer is full", field::cmdrow},
    {"rest fills it again", loadsaved, "rest", "Caution: main buffer is full", field::cmdrow},
    {"load while a read file is open", savedbig, "load other", "read file still open",
     field::cmdrow},
    {"delete keeps the lines", marked3, "delete", "deleted lines saved in pick buffer",
     field::cmdrow},
    {"delete cannot keep them", marked, "delete", "Not picked: no room", field::status},
    {"a bad argument with marks set", marked3, "move x", "bad argument", field::cmdrow},
};

TEST_F(messages, every_warning_is_readable_when_the_command_ends) {
    for (const messagecase& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        c.setup();
        headlessclear();
        lnload();
        command(c.command);
        stopatwait();
        EXPECT_THROW(cmdmode(), waiting);
        EXPECT_EQ(text(24), ">") << "the next prompt waits";
        if (c.where == field::cmdrow) {
            EXPECT_GT(rowof(c.message), 0) << "not on the screen:\n"
                                           << ::testing::PrintToString(screen());
        } else {
            EXPECT_EQ(text(0).substr(60), c.message);
        }
    }
}

// At start-up the file's load says what it cut after the lines are drawn, too.
TEST_F(messages, the_start_up_load_says_what_it_cut) {
    longline();
    const char* words[] = {"", "long"};
    stopatwait();
    EXPECT_THROW(edmain(2, words), waiting);
    EXPECT_GT(rowof("line truncated"), 0) << ::testing::PrintToString(screen());
    EXPECT_EQ(text(24), ">");
}

} // namespace
} // namespace vela::test
