// The state of a freshly loaded program: every module's data at its load value, as the process
// entry leaves it before main runs. The tests and the fuzz targets start each run from here.
#pragma once

namespace vela {

void bootall();

} // namespace vela
