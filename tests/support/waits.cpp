#include "support/waits.h"

#include "support/harness.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"

namespace vela::test {
namespace {

struct cutoff {};           // thrown where op waits, to abandon it
void (*looker)() = nullptr; // what cutatwait calls at the wait
std::string report;         // what lookreport read

[[noreturn]] void cut() {
    looker();
    throw cutoff{};
}

void lookreport() {
    report = text(0).substr(23);
}

} // namespace

void stopatwait() {
    headlessonempty([] { throw waiting(); });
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
    press(key::esc);
    r = op();
    return {r, report};
}

} // namespace vela::test
