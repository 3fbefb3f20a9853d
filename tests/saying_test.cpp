// The command row's messages said again: kept inside a scope, said again below a drawing that
// covered them, and nothing carried over a boot.
#include "support/harness.h"

#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"

#include <stdexcept>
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
        {
            saying scope;
            if (c.major)
                cmdsay("warned");
            else
                cmdnote("warned");
            EXPECT_EQ(sayrows(), c.rows);
            if (c.covered) cover();
        }
        EXPECT_EQ(count("warned"), c.left);
        EXPECT_EQ(text(lastrow - 1), c.left ? "warned" : "") << "right above the command row";
    }
}

TEST_F(said, every_message_of_the_scope_is_said_again_in_its_order) {
    scrgoto(0, lastrow);
    {
        saying scope;
        cmdnote("buffer cleared");
        cmdsay("one");
        cover();
        cmdsay("two");
        EXPECT_EQ(sayrows(), 4);
    }
    EXPECT_EQ(text(lastrow - 3), "buffer cleared");
    EXPECT_EQ(text(lastrow - 2), "one");
    EXPECT_EQ(text(lastrow - 1), "two");
    EXPECT_EQ(text(lastrow), "");
}

TEST_F(said, a_scope_inside_another_is_part_of_it) {
    scrgoto(0, lastrow);
    {
        saying outer;
        cmdsay("outer");
        {
            saying inner;
            cmdsay("inner");
            cover();
        }
        EXPECT_EQ(count("outer") + count("inner"), 0) << "the inner close says nothing";
        EXPECT_EQ(sayrows(), 3) << "nor forgets what the outer one said";
    }
    EXPECT_EQ(text(lastrow - 2), "outer");
    EXPECT_EQ(text(lastrow - 1), "inner");
}

TEST_F(said, outside_a_scope_nothing_is_kept) {
    scrgoto(0, lastrow);
    cmdsay("loose");
    cover();
    EXPECT_EQ(sayrows(), 0);
    saying scope; // a scope opened afterwards starts empty
    EXPECT_EQ(sayrows(), 0);
}

TEST_F(said, a_scope_left_by_an_exception_says_nothing_again) {
    scrgoto(0, lastrow);
    try {
        saying scope;
        cmdsay("warned");
        cover();
        throw std::runtime_error("stopped at a wait");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count("warned"), 0);
    EXPECT_EQ(sayrows(), 0) << "and the scope is closed";
}

TEST_F(said, boot_forgets_an_open_scope) {
    scrgoto(0, lastrow);
    {
        saying scope;
        cmdsay("before boot");
        cover();
        boot();
        EXPECT_EQ(sayrows(), 0);
        scrgoto(0, lastrow);
    }
    EXPECT_EQ(count("before boot"), 0) << "the close after the boot says nothing";
    {
        saying scope; // and the next scope keeps again
        cmdsay("after");
        cover();
    }
    EXPECT_EQ(text(lastrow - 1), "after");
}

} // namespace
} // namespace vela::test
