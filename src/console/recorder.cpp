// The recorder's state machine and the stop test of long operations.
#include "console/recorder.h"

#include "console/keyboard.h"

namespace vela {

namespace {

std::uint16_t recbuf[recbufsize]; // the recorded codes, ended by a 0
std::int16_t recidx;              // next place to store, or next code to hand out
std::int16_t recording;
std::int16_t replaying;
std::int16_t replaycount = 1; // passes per replay
std::int16_t replaypass;      // passes finished in this replay

constexpr int reclimit = 198;

void endall() {
    recording = replaying = recidx = replaypass = 0;
}

int replaynext() {
    int pressed = keypoll();
    if (pressed > 0) {
        showmsg("       ");
        endall();
        return pressed;
    }
    int code = recbuf[recidx++];
    if (code != 0) return code;
    recidx = 0;
    replaypass = static_cast<std::int16_t>(replaypass + 1);
    if (replaypass == replaycount) {
        showmsg("        ");
        replaying = 0;
        replaypass = 0;
    }
    return 0;
}

void togglerecord() {
    if (recording == 0) {
        showmsg("record");
        recording = 1;
        replaying = 0;
        recidx = 0;
        recbuf[0] = 0;
    } else {
        showmsg("end record");
        recording = 0;
    }
}

void startreplay() {
    showmsg("replay");
    replaying = 1;
    recording = 0;
    replaypass = 0;
    recidx = 0;
}

void store(int code) {
    if (recidx >= reclimit) {
        recording = 0;
        recidx = 0;
        recbuf[0] = 0;
        usererr("record overflow");
        return;
    }
    recbuf[recidx++] = static_cast<std::uint16_t>(code);
    recbuf[recidx] = 0;
}

} // namespace

int getinput() {
    if (replaying == 1) return replaynext();
    int code = kbdread();
    if (code == key::paste) {
        return code;
    } else if (code == key::record) {
        togglerecord();
    } else if (code == key::replay) {
        startreplay();
    } else if (recording == 1) {
        store(code);
    }
    return code;
}

int getkey() {
    for (;;) {
        int code = getinput();
        if (code != key::paste) return code;
    }
}

void stopmacro() {
    endall();
}

void setcount(int n) {
    replaycount = static_cast<std::int16_t>(n);
}

int keystop() {
    int pressed = keypoll();
    if (pressed < 0) return 0;
    if (pressed != ' ') return 1;
    showstatus();
    return getkey() == ' ' ? 0 : 1;
}

void recinit() {
    replaying = 0;
    recording = 0;
    replaycount = 1;
    recbuf[0] = 0;
    recidx = 0;
    replaypass = 0;
}

recstate recorderstate() {
    return recstate{recbuf, recidx, recording, replaying, replaycount, replaypass};
}

} // namespace vela
