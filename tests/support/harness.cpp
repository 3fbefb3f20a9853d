/*
 * Drives the editor without a terminal: key codes become scan and character pairs queued on the
 * headless platform, and the outcome is read back from the grid, the line buffer, the edit line
 * and the recorder. Queued keys do nothing until editor code asks for one, so a test queues its
 * script first and then runs the code that reads it. boot comes before both, since it empties the
 * queue and puts the modules at their load values.
 */
#include "support/harness.h"

#include "buffer/linebuf.h"
#include "buffer/undo.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
#include "platform/pcgrid.h"
#include "platform/scancodes.h"
#include "shell/boot.h"
#include "status/status.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace vela::test {

// Codes from 128 up are looked up backwards in keytab, which ends at a scan of 0. Plain characters
// share the scan of the space bar: 'a' gives {scan::space, 97}. A high code that is not in the
// table ends up there too, cut to its low byte.
keypair pairfor(int code) {
    if (code == key::record) return {scan::greyminus, '-'};
    if (code == key::replay) return {scan::greyplus, '+'};
    if (code == key::unknown) return {scan::shiftf1, 0};
    if (code >= 128) {
        for (const keyentry* e = keytab; e->scan != 0; ++e)
            if (e->code == code) return {e->scan, 0};
    }
    switch (code) {
    case key::newline: return {scan::enter, 13};
    case key::tocommand: return {scan::esc, 27};
    case key::delunder: return {scan::backspace, 8};
    case key::tab: return {scan::tab, 9};
    default: return {scan::space, static_cast<std::uint8_t>(code)};
    }
}

void press(int code) {
    headlesspush(pairfor(code));
}

void press(std::initializer_list<int> codes) {
    for (int c : codes) press(c);
}

void type(const char* text) {
    // The cast keeps bytes from 80h up positive; as negative values they would miss the table
    // search in pairfor.
    for (; *text; ++text) press(static_cast<unsigned char>(*text));
}

void typeahead(int code, int delay) {
    headlesspush(pairfor(code), delay);
}

void script(const std::vector<keystep>& steps) {
    for (const keystep& s : steps) {
        if (const char* const* t = std::get_if<const char*>(&s))
            type(*t);
        else if (const ahead* a = std::get_if<ahead>(&s))
            typeahead(a->code, a->delay);
        else
            press(std::get<int>(s));
    }
}

void command(const std::string& line) {
    type(line.c_str());
    press(key::newline);
}

void startrecording() {
    press(key::record);
    // The key switches the recorder only when getkey takes it from the queue.
    getkey();
    ASSERT_EQ(recorderstate().recording, 1);
}

int recording() {
    return recorderstate().recording;
}

std::vector<int> recorded() {
    std::vector<int> v;
    for (const std::int32_t* p = recorderstate().recbuf; *p != 0; ++p) v.push_back(*p);
    return v;
}

std::string row(int r) {
    std::string s(gridcols, ' ');
    for (int c = 0; c < gridcols; ++c) s[c] = static_cast<char>(pccell(r, c).ch);
    return s;
}

std::string text(int r) {
    std::string s = row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

strings screen() {
    strings out;
    for (int r = 0; r < gridrows; ++r) out.push_back(text(r));
    return out;
}

std::uint8_t attr(int r, int c) {
    return pccell(r, c).attr;
}

std::pair<int, int> cursor() {
    int r, c;
    pcgetcursor(&r, &c);
    return {r, c};
}

void boot() {
    headlessclear();
    // Callbacks set by an earlier test go before bootall runs, so none of them can fire into the
    // new one.
    headlessonempty(nullptr);
    headlessonwait(nullptr);
    headlessonidle(nullptr);
    bootall();
}

void setlines(const std::vector<std::string>& text) {
    bufinit();
    bufseek(32000);
    for (const std::string& l : text) {
        bufinsert(reinterpret_cast<const byte*>(l.data()), static_cast<int>(l.size()));
        bufdn();
    }
    bufsaved();
    undoclear();
    bufseek(1);
}

void setlines(std::initializer_list<std::string> text) {
    setlines(std::vector<std::string>(text));
}

strings lines() {
    bufview v = bufstate();
    std::vector<std::string> out;
    std::string cur;
    // A line is handed over at its CR, so an empty line counts and bytes after the last CR are
    // left out.
    for (int p = v.bufbase; p < v.buffree; ++p) {
        if (v.area[p] == CR) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(v.area[p]);
        }
    }
    return out;
}

strings numbered(int n) {
    return numbered("line ", n);
}

strings numbered(const std::string& stem, int n) {
    strings out;
    for (int i = 1; i <= n; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

strings numbered(const std::string& ranges) {
    strings out;
    std::stringstream parts(ranges);
    std::string part;
    while (std::getline(parts, part, ',')) {
        std::size_t dash = part.find('-');
        // atoi stops at the dash: "10-12" gives 10 here and 12 from behind the dash, while "13"
        // has no dash and is a range of one.
        int from = std::atoi(part.c_str());
        int to = dash == std::string::npos ? from : std::atoi(part.c_str() + dash + 1);
        for (int i = from; i <= to; ++i) out.push_back("l" + std::to_string(i));
    }
    return out;
}

strings with(strings v, int at, const std::string& line) {
    v.insert(v.begin() + at - 1, line);
    return v;
}

void showat(int line, int row) {
    bufseek(line);
    int first = line - row + 1; // the line on row 1; rows above line 1 stay blank
    for (int r = 1; r < 2 - first; ++r) {
        scrgoto(0, r);
        scrclreol();
    }
    int top = first < 1 ? 2 - first : 1;
    drawlines(top - row + line, top, 25 - top);
    lnload();
    scrgoto(0, row);
}

std::string edit() {
    return std::string(reinterpret_cast<const char*>(lnbuf), static_cast<std::size_t>(lnlen));
}

std::string message() {
    return reinterpret_cast<const char*>(msgtext());
}

std::string str(const byte* b) {
    return reinterpret_cast<const char*>(b);
}

std::string str(const std::uint16_t* codes) {
    std::string s;
    for (; *codes != 0; ++codes) s += static_cast<char>(*codes);
    return s;
}

tempdir::tempdir() {
    char buf[] = "/tmp/velatest.XXXXXX";
    path = mkdtemp(buf);
    char cwd[4096];
    old = getcwd(cwd, sizeof cwd) ? cwd : "/";
    // ADD_FAILURE, because the ASSERT macros return from the function and cannot be used in a
    // constructor or destructor.
    if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path;
}

tempdir::~tempdir() {
    // The directory is left before it is removed, or the process would stand in one that is gone.
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old;
    std::string cmd = "rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
}

void writefile(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary);
    f << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string readfile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace vela::test
