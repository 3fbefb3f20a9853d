// Keystroke record and replay. Every key the editor acts on comes from getkey: from the keyboard,
// or during a replay from the recording. Grey minus (204) starts and ends a recording, grey plus
// (205) replays it replaycount times; a key pressed during a replay ends it. keystop is how long
// operations notice a key without waiting for one.
#pragma once

#include "common/common.h"
#include "common/report.h"

#include <cstdint>

namespace vela {

inline constexpr int recbufsize = 200; // at most 198 codes and the 0 that ends them

// The next key code (1 to 255, or the undo and redo keys above them), or 0 at the end of each
// replay pass. Pasted text is no key: it is dropped here and the wait goes on (a paste during a
// replay still ends the replay).
int getkey();
// As getkey, but pasted text is handed on as key::paste, for the callers that take it (edit
// and insert mode, the prompt line). A paste is never recorded.
int getinput();
// Number of passes a replay makes; 0 means 65,536.
void setcount(int n);
// 1 when the user wants a long operation stopped: a key other than a blank is waiting, or a
// blank was waiting and the key after it is not a blank (the blank pauses).
int keystop();
// The recorder as start-up sets it: idle, empty recording, count 1.
void recinit();

struct recstate {
    const std::uint16_t* recbuf; // a code in each entry, the undo and redo keys too
    std::int16_t recidx;
    std::int16_t recording;
    std::int16_t replaying;
    std::int16_t replaycount;
    std::int16_t replaypass;
};
recstate recorderstate();

} // namespace vela
