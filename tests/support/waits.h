// Runs cut off where the editor waits for a key that the script does not hold, so that a test
// reads the screen as that wait finds it: an error report on row 0, a question, a prompt.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vela::test {

// Thrown by the wait that stopatwait sets up.
struct waiting : std::runtime_error {
    waiting() : std::runtime_error("the editor waits for a key") {}
};
// Makes the next wait that finds no key throw `waiting`, ending the test's call there.
void stopatwait();

// Runs op and calls look when op first waits for a key that the script does not hold; op is
// abandoned there. False when op ended without such a wait.
bool cutatwait(const std::function<void()>& op, void (*look)());

// Row 0 from column 23, where error reports start, as it stood when op first waited for a key
// that the script did not hold; op is abandoned there. Empty when it never waited.
std::string firstreport(const std::function<void()>& op);

struct outcome {
    int result;
    std::string report; // empty when nothing was reported
};
// Runs op; if it reports an error, the first run is abandoned where the report waits and row 0
// is kept, the buffer position is put back, and op runs again with a key for the report to take.
outcome attempt(const std::function<int()>& op);

// Runs op with the keys handed over one at a time, each when the editor waits for a key; a
// report that waits (row 0 written from column 23 on) takes an Esc instead, and does not use up
// a key. Returns row 0 of each report as it waited; a key not taken by the time op returns is a
// test failure.
std::vector<std::string> answering(const std::function<void()>& op, const std::vector<int>& keys);
// The line number that a status row shows.
int lineshown(const std::string& row0);

} // namespace vela::test
