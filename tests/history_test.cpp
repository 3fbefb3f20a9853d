// The command lines kept at the command prompt: Up and Down over none, one and many, the line
// being typed brought back, a recalled line edited and run, lines kept once or not at all, the
// ring of the last histmax, a long line recalled, and the row-0 prompts and masks left as they
// were.
#include "support/harness.h"

#include "support/waits.h"

#include "buffer/linebuf.h"
#include "command/cmdloop.h"
#include "console/keyboard.h"
#include "console/prompt.h"
#include "console/screen.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

struct history : fixture {};

// Each line typed at the command prompt and entered.
void enter(const strings& entered) {
    for (const std::string& l : entered) {
        scrgoto(0, 24);
        type(l.c_str());
        press(key::newline);
        byte line[cmdlinesize];
        promptcommand(line, sizeof line, nullptr);
    }
}

// The line that the keys, and an Enter after them, give at the next command prompt.
std::string after(const std::vector<keystep>& keys) {
    scrgoto(0, 24);
    script(keys);
    press(key::newline);
    byte line[cmdlinesize];
    promptcommand(line, sizeof line, nullptr);
    return str(line);
}

// What the command prompt shows after the keys, read where it waits for the next one; nothing
// is entered.
std::string showing(const std::vector<keystep>& keys) {
    scrgoto(0, 24);
    script(keys);
    stopatwait();
    byte line[cmdlinesize];
    EXPECT_THROW(promptcommand(line, sizeof line, nullptr), waiting);
    return text(24).substr(1);
}

constexpr int up = key::lineup;
constexpr int down = key::linedown;

TEST_F(history, up_and_down) {
    const strings many = {"load notes", "list 1 5", "g 3"};
    const struct {
        const char* what;
        strings entered;
        std::vector<keystep> keys;
        std::string line;
    } cases[] = {
        {"none kept: Up does nothing", {}, {up, "x"}, "x"},
        {"none kept: Down does nothing", {}, {"ab", down, "c"}, "abc"},
        {"one: Up brings it back", {"list 1 5"}, {up}, "list 1 5"},
        {"one: Up past it stays on it", {"list 1 5"}, {up, up, up}, "list 1 5"},
        {"one: Down past it brings back the empty line", {"list 1 5"}, {up, down}, ""},
        {"one: Down at the line being typed does nothing", {"list 1 5"}, {"ab", down}, "ab"},
        {"many: newest first", many, {up}, "g 3"},
        {"many: the one before", many, {up, up}, "list 1 5"},
        {"many: the oldest", many, {up, up, up}, "load notes"},
        {"many: Up past the oldest stays on it", many, {up, up, up, up}, "load notes"},
        {"many: Down comes back", many, {up, up, up, down}, "list 1 5"},
        {"many: the half-typed line comes back",
         many,
         {"sea", up, up, down, down, "rch"},
         "search"},
        {"a recalled line is edited like a typed one",
         many,
         {up, up, up, key::delunder, key::charleft, key::delunder, key::delunder, key::delunder,
          "memo"},
         "load memo"},
        {"F6 erases a recalled line", many, {up, key::undoline, "dos"}, "dos"},
        {"a line equal to the one before it is kept once", {"a", "b", "b", "b"}, {up, up}, "a"},
        {"a line equal to an older one is kept again", {"a", "b", "a"}, {up, up, up}, "a"},
        {"empty and blank lines are not kept", {"x", "", "   "}, {up}, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        enter(c.entered);
        EXPECT_EQ(after(c.keys), c.line);
    }
}

TEST_F(history, a_recalled_line_run_is_the_newest) {
    enter({"load notes", "list 1 5"});
    EXPECT_EQ(after({up, up, key::delunder, key::delunder, "new"}), "load notnew");
    EXPECT_EQ(showing({up}), "load notnew");
    EXPECT_EQ(showing({up, up}), "list 1 5");
    EXPECT_EQ(showing({up, up, up}), "load notes") << "the line recalled stays as it was";
}

TEST_F(history, lines_that_end_otherwise_are_not_kept) {
    enter({"kept"});
    scrgoto(0, 24);
    script({"left on F2", key::toedit});
    byte line[cmdlinesize];
    promptcommand(line, sizeof line, nullptr);
    EXPECT_EQ(line[0], key::toedit);
    scrgoto(0, 24);
    script({"cut", key::newline});
    promptcommand(line, 3, nullptr); // two characters fit
    EXPECT_EQ(after({up}), "kept");
}

TEST_F(history, the_last_lines_are_kept) {
    strings entered = numbered("l", histmax + 10);
    enter(entered);
    std::vector<keystep> keys(histmax, up);
    EXPECT_EQ(showing(keys), "l11") << "the oldest kept";
    keys.push_back(up);
    EXPECT_EQ(showing(keys), "l11");
    keys.pop_back();
    EXPECT_EQ(after(keys), "l11");
    EXPECT_EQ(showing({up}), "l11") << "run again: the newest";
    EXPECT_EQ(showing({up, up}), "l60");
    keys.push_back(up);
    EXPECT_EQ(showing(keys), "l12") << "the oldest went to make room";
}

TEST_F(history, a_long_line_comes_back_scrolled_and_whole) {
    const std::string path = "name /srv/" + std::string(4000, 'p') + "/report-2026-final.txt";
    enter({path});
    EXPECT_EQ(showing({up}), "<" + path.substr(path.size() - 77));
    EXPECT_EQ(cursor(), std::make_pair(24, 79));
    boot();
    enter({path});
    EXPECT_EQ(after({up}), path);
    EXPECT_EQ(after({up, key::delunder}), path.substr(0, path.size() - 1));
}

TEST_F(history, the_row_prompts_take_no_part) {
    enter({"list 1 5"});
    for (int col : {15, 66}) {
        scrgoto(0, col == 66 ? 0 : 24);
        script({"a", up, down, "b", key::newline});
        byte buf[80];
        promptline(buf, col);
        EXPECT_EQ(str(buf), "ab") << col;
    }
    EXPECT_EQ(after({up}), "list 1 5") << "and keep none of their lines";
}

TEST_F(history, command_mode_keeps_what_it_runs) {
    setlines(numbered("1-5"));
    script({"delete 1 1", key::newline, up, key::newline});
    stopatwait();
    EXPECT_THROW(cmdmode(), waiting);
    EXPECT_EQ(lines(), numbered("3-5")) << "the recalled delete ran again";
}

} // namespace
} // namespace vela::test
