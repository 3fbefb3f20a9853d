/*
 * Reads CLOCK_MONOTONIC and scales it to whole units, dropping the remainder: 1 s and 2,999,999 ns
 * give 1002 ms.
 */
#include "platform/clock.h"

#include <ctime>

namespace vela {

namespace {

timespec monotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

} // namespace

long pcclockms() {
    timespec ts = monotonic();
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

long pcclockus() {
    timespec ts = monotonic();
    return ts.tv_sec * 1000000L + ts.tv_nsec / 1000L;
}

} // namespace vela
