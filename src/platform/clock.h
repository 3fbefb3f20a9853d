// The monotonic clock that every wait and schedule of the editor reads.
#pragma once

namespace vela {

// Milliseconds and microseconds since some fixed moment; they never go back.
long pcclockms();
long pcclockus();

} // namespace vela
