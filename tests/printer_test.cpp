// Printer mode and the print destination: the bytes a printed line becomes (tabs as blanks,
// control characters as caret and letter, CR LF, at most 80 columns), one open and close of the
// destination per job, failures reported when the job ends, and nothing of it on the screen.
#include "support/harness.h"

#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "platform/pcgrid.h"
#include "platform/printer.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace vela::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    return readfile(p.string());
}

struct printer : fixture {
    tempdir tmp; // also the working directory
    fs::path dir = tmp.path;

    void TearDown() override {
        sysprtdone();
        setprint(0);
        fixture::TearDown();
    }

    // One printed line, as the list command prints it.
    static void printline(const std::string& line) {
        setprint(1);
        puttext(line.c_str(), 0);
        putnl();
        setprint(0);
    }
};

TEST_F(printer, a_line_as_bytes) {
    const fs::path out = dir / "out";
    pcprintdest(out.c_str());
    const struct {
        std::string line;
        std::string bytes;
    } cases[] = {
        {"a\tb", "a       b\r\n"},
        {"ab\tc", "ab      c\r\n"}, // tab stops from the start of the text
        {"x\x01y", "x^Ay\r\n"},
        {std::string("\0", 1), "\r\n"},
        {"\x1b\x1f", "^[^_\r\n"},
        {"\x7f\xe9 z", "\x7f\xe9 z\r\n"}, // 127 and above go as they are
        {"\x01\t!", "^A      !\r\n"},     // the caret pair is two columns wide
        {std::string(85, 'x'), std::string(80, 'x') + "\r\n"},
        {std::string(79, 'x') + "\x01", std::string(79, 'x') + "\r\n"}, // the pair would cross 80
        {std::string(78, 'x') + "\x01", std::string(78, 'x') + "^A\r\n"},
        {std::string(76, 'x') + "\ty", std::string(80 - 4, 'x') + "    \r\n"},
        {std::string(77, 'x') + "\ty", std::string(77, 'x') + "   \r\n"},
    };
    std::string want;
    for (const auto& c : cases) {
        printline(c.line);
        want += c.bytes;
    }
    EXPECT_EQ(sysprtdone(), 1);
    EXPECT_EQ(slurp(out), want);
}

TEST_F(printer, puttext_counts_printer_columns) {
    pcprintdest((dir / "out").c_str());
    setprint(1);
    EXPECT_EQ(puttext("a\x01"
                      "b",
                      0),
              4);
    EXPECT_EQ(puttext(std::string(90, 'x').c_str(), 0), 80);
    setprint(0);
}

TEST_F(printer, printing_leaves_the_screen_alone) {
    for (int r = 0; r < gridrows; ++r) {
        pcsetcursor(r, 0);
        pcwritechar(static_cast<std::uint8_t>('a' + r), 0x1e, gridcols);
    }
    tabshow();
    vidattr(attrbold);
    scrgoto(17, 6);
    vidcursor(20, 3);
    pcprintdest((dir / "out").c_str());
    printline("a\tb\x01"
              "c");
    printline("");
    EXPECT_EQ(sysprtdone(), 1);
    EXPECT_EQ(slurp(dir / "out"), "a       b^Ac\r\n\r\n"); // the tab's blanks go plain
    for (int r = 0; r < gridrows; ++r) {
        EXPECT_EQ(row(r), std::string(gridcols, static_cast<char>('a' + r))) << r;
        EXPECT_EQ(attr(r, 0), 0x1e) << r;
    }
    EXPECT_EQ(scrcol(), 17);
    EXPECT_EQ(scrrow(), 6);
    EXPECT_EQ(cursor(), std::make_pair(20, 3));
    EXPECT_EQ(curattr(), 0x0f);
}

TEST_F(printer, a_file_is_opened_at_the_first_byte_and_appended_to) {
    const fs::path out = dir / "out";
    pcprintdest(out.c_str());
    EXPECT_EQ(sysprtdone(), 1); // an empty job
    EXPECT_FALSE(fs::exists(out));
    printline("one");
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(sysprtdone(), 1);
    printline("two");
    EXPECT_EQ(sysprtdone(), 1);
    EXPECT_EQ(slurp(out), "one\r\ntwo\r\n");

    const fs::path old = dir / "old";
    writefile(old.string(), "kept\n");
    pcprintdest(old.c_str());
    printline("new");
    EXPECT_EQ(sysprtdone(), 1);
    EXPECT_EQ(slurp(old), "kept\nnew\r\n");
}

TEST_F(printer, a_destination_that_cannot_be_opened_fails_the_job) {
    pcprintdest((dir / "missing" / "out").c_str());
    setprint(1);
    EXPECT_EQ(sysprtch('a'), 'a'); // no error is seen while printing
    putnl();
    setprint(0);
    EXPECT_EQ(sysprtdone(), -1);
    EXPECT_FALSE(fs::exists(dir / "missing"));

    pcprintdest((dir / "out").c_str()); // the next job starts afresh
    printline("ok");
    EXPECT_EQ(sysprtdone(), 1);
    EXPECT_EQ(slurp(dir / "out"), "ok\r\n");
}

TEST_F(printer, a_command_that_fails_fails_the_job) {
    pcprintdest("|exit 3");
    printline("lost");
    EXPECT_EQ(sysprtdone(), -1);
}

TEST_F(printer, a_command_gets_the_bytes_of_one_job) {
    const fs::path out = dir / "piped";
    const std::string dest = "|cat > '" + out.string() + "'";
    pcprintdest(dest.c_str());
    printline("first\t1");
    printline("second\x02");
    EXPECT_EQ(sysprtdone(), 1);
    EXPECT_EQ(slurp(out), "first   1\r\nsecond^B\r\n");

    // The command runs once per job: the next job's cat empties the file again.
    printline("third");
    EXPECT_EQ(sysprtdone(), 1);
    EXPECT_EQ(slurp(out), "third\r\n");
}

// A directory of fake spoolers put first on PATH, and standard output and errors caught, while
// a test runs.
struct spooler : printer {
    std::string oldpath;
    fs::path bin;

    void SetUp() override {
        printer::SetUp();
        bin = dir / "bin";
        fs::create_directory(bin);
        const char* p = std::getenv("PATH");
        oldpath = p ? p : "";
        setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldpath.c_str(), 1);
        printer::TearDown();
    }

    // A spooler that chatters on its output and errors and keeps what it is given.
    void fake(const char* name) {
        const fs::path script = bin / name;
        writefile(script.string(),
                  "#!/bin/sh\nPATH=/usr/bin:/bin\necho spooler says hello\necho spooler "
                  "complains >&2\necho \"$@\" > '" +
                      (dir / name).string() + ".args'\ncat > '" + (dir / name).string() +
                      ".spooled'\n");
        fs::permissions(script, fs::perms::owner_all);
    }

    // Runs the job with this process's standard output and errors going to a file; returns what
    // reached them.
    std::string caught(int* result) {
        std::fflush(stdout);
        std::fflush(stderr);
        const std::string name = (dir / "caught").string();
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int out = dup(1), err = dup(2);
        dup2(fd, 1);
        dup2(fd, 2);
        printline("to the spooler\x01");
        *result = sysprtdone();
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        close(fd);
        return slurp(name);
    }
};

TEST_F(spooler, lp_gets_the_job_and_its_output_goes_nowhere) {
    fake("lp");
    fake("lpr");
    for (int r = 0; r < gridrows; ++r) {
        pcsetcursor(r, 0);
        pcwritechar('.', 0x07, gridcols);
    }
    pcprintdest(nullptr);
    int result = 0;
    EXPECT_EQ(caught(&result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(slurp(dir / "lp.spooled"), "to the spooler^A\r\n");
    EXPECT_EQ(slurp(dir / "lp.args"), "-s\n");
    EXPECT_FALSE(fs::exists(dir / "lpr.spooled"));
    for (int r = 0; r < gridrows; ++r) EXPECT_EQ(row(r), std::string(gridcols, '.')) << r;
}

TEST_F(spooler, lpr_when_there_is_no_lp) {
    fake("lpr");
    pcprintdest("");
    int result = 0;
    EXPECT_EQ(caught(&result), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(slurp(dir / "lpr.spooled"), "to the spooler^A\r\n");
}

TEST_F(spooler, no_spooler_fails_the_job_and_nothing_else) {
    int result = 0;
    EXPECT_EQ(caught(&result), "");
    EXPECT_EQ(result, -1);
    fake("lp");
    int again = 0;
    caught(&again);
    EXPECT_EQ(again, 1);
}

} // namespace
} // namespace vela::test
