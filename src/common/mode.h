// The editor's modes, and what a command of command mode returns: the next mode, or stay when
// command mode goes on. Each mode function runs until it returns the next mode; only command
// mode returns exit.
#pragma once

#include <cstdint>

namespace vela {

enum class mode : std::int16_t { stay = 0, command = 1, insert = 2, edit = 3, exit = 4 };

} // namespace vela
