#include "support/waits.h"

#include "support/harness.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/saying.h"

#include <cstdlib>

namespace vela::test {
namespace {

struct cutoff {};           // thrown where op waits, to abandon it
void (*looker)() = nullptr; // what cutatwait calls at the wait
std::string report;         // what lookreport read

// What answering hands over, and the reports it has answered.
std::vector<int> tohand;
std::size_t handed;
std::vector<std::string> answered;

[[noreturn]] void cut() {
    looker();
    sayabandon(); // the command is abandoned: it says nothing again
    throw cutoff{};
}

void lookreport() {
    report = text(0).substr(23);
}

void handnext() {
    if (row(0)[23] != ' ') {
        answered.push_back(text(0));
        press(key::tocommand);
    } else if (handed < tohand.size()) {
        press(tohand[handed++]);
    }
}

} // namespace

void stopatwait() {
    headlessonempty([] {
        sayabandon();
        throw waiting();
    });
}

bool cutatwait(const std::function<void()>& op, void (*look)()) {
    looker = look;
    headlessonempty(cut);
    bool waited = false;
    try {
        op();
    } catch (const cutoff&) {
        waited = true;
    }
    headlessonempty(nullptr);
    return waited;
}

std::string firstreport(const std::function<void()>& op) {
    report.clear();
    cutatwait(op, lookreport);
    return report;
}

outcome attempt(const std::function<int()>& op) {
    bufpos at = bufwhere();
    int r = 0;
    report.clear();
    if (!cutatwait([&] { r = op(); }, lookreport)) return {r, ""};
    bufgoback(at);
    press(key::tocommand);
    r = op();
    return {r, report};
}

std::vector<std::string> answering(const std::function<void()>& op, const std::vector<int>& keys) {
    tohand = keys;
    handed = 0;
    answered.clear();
    headlessonempty(handnext);
    op();
    headlessonempty(nullptr);
    EXPECT_EQ(handed, tohand.size()) << "keys not taken";
    return answered;
}

int lineshown(const std::string& row0) {
    return std::atoi(row0.c_str() + 6); // after "line: "
}

} // namespace vela::test
