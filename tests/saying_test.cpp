// The command row's messages said again: kept inside a scope, said again below a drawing that
// covered them, and nothing carried over a boot.
#include "support/harness.h"

#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"

#include <string>

namespace vela::test {
namespace {

struct said : fixture {};

// A command's own drawing of the text rows over what it said.
void cover() {
    scrclear();
    saycovered();
}

int count(const std::string& msg) {
    int n = 0;
    for (const std::string& r : screen()) n += r == msg;
    return n;
}

TEST_F(said, a_covered_message_is_said_again_below_the_drawing) {
    const struct {
        const char* name;
        bool major, covered;
        int rows; // sayrows once the message is said
        int left; // the message's rows on the screen after the close
    } cases[] = {
        {"covered", true, true, 2, 1},
        {"not covered", true, false, 2, 1},
        {"a note alone, covered", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        scrgoto(0, lastrow);
        sayopen();
        if (c.major)
            cmdsay("warned");
        else
            cmdnote("warned");
        EXPECT_EQ(sayrows(), c.rows);
        if (c.covered) cover();
        sayclose();
        EXPECT_EQ(count("warned"), c.left);
        EXPECT_EQ(text(lastrow - 1), c.left ? "warned" : "") << "right above the command row";
    }
}

TEST_F(said, every_message_of_the_scope_is_said_again_in_its_order) {
    scrgoto(0, lastrow);
    sayopen();
    cmdnote("buffer cleared");
    cmdsay("one");
    cover();
    cmdsay("two");
    EXPECT_EQ(sayrows(), 4);
    sayclose();
    EXPECT_EQ(text(lastrow - 3), "buffer cleared");
    EXPECT_EQ(text(lastrow - 2), "one");
    EXPECT_EQ(text(lastrow - 1), "two");
    EXPECT_EQ(text(lastrow), "");
}

TEST_F(said, a_scope_inside_another_is_part_of_it) {
    scrgoto(0, lastrow);
    sayopen(); // the outer scope
    cmdsay("outer");
    sayopen(); // the inner one
    cmdsay("inner");
    cover();
    sayclose();
    EXPECT_EQ(count("outer") + count("inner"), 0) << "the inner close says nothing";
    EXPECT_EQ(sayrows(), 3) << "nor forgets what the outer one said";
    sayclose();
    EXPECT_EQ(text(lastrow - 2), "outer");
    EXPECT_EQ(text(lastrow - 1), "inner");
}

TEST_F(said, outside_a_scope_nothing_is_kept) {
    scrgoto(0, lastrow);
    cmdsay("loose");
    cover();
    EXPECT_EQ(sayrows(), 0);
    sayopen(); // a scope opened afterwards starts empty
    EXPECT_EQ(sayrows(), 0);
    sayclose();
}

TEST_F(said, an_abandoned_scope_says_nothing_again) {
    scrgoto(0, lastrow);
    sayopen();
    sayopen(); // a command inside a command, both abandoned at a wait
    cmdsay("warned");
    cover();
    sayabandon();
    EXPECT_EQ(sayrows(), 0) << "the scopes are closed";
    sayclose(); // and a close that comes after says nothing
    EXPECT_EQ(count("warned"), 0);
    sayopen(); // and the next scope keeps again
    cmdsay("after");
    cover();
    sayclose();
    EXPECT_EQ(text(lastrow - 1), "after");
}

TEST_F(said, boot_forgets_an_open_scope) {
    scrgoto(0, lastrow);
    sayopen();
    cmdsay("before boot");
    cover();
    boot();
    EXPECT_EQ(sayrows(), 0);
    scrgoto(0, lastrow);
    sayclose();
    EXPECT_EQ(count("before boot"), 0) << "the close after the boot says nothing";
    sayopen(); // and the next scope keeps again
    cmdsay("after");
    cover();
    sayclose();
    EXPECT_EQ(text(lastrow - 1), "after");
}

} // namespace
} // namespace vela::test
