// The recorder's state machine and the stop test of long operations.
#include "console/recorder.h"

#include "console/keyboard.h"

namespace vela {

namespace {

struct state {
    std::int32_t recbuf[recbufsize]; // the recorded codes, ended by a 0
    std::int16_t recidx;             // next place to store, or next code to hand out
    std::int16_t recording;
    std::int16_t replaying;
    std::int16_t replaycount = 1; // passes per replay
    std::int16_t replaypass;      // passes finished in this replay
};
state st;

// The highest index a code may not take: codes fill 0 to 197, and the closing 0 reaches 198 at
// most.
constexpr int reclimit = 198;

// The buffer and replaycount stay as they are, so the recording can be replayed again.
void endall() {
    st.recording = st.replaying = st.recidx = st.replaypass = 0;
}

int replaynext() {
    // The keyboard is polled before each recorded code, so a pressed key wins over the recording
    // and is returned in its place.
    int pressed = keypoll();
    if (pressed > 0) {
        showmsg("       ");
        endall();
        return pressed;
    }
    int code = st.recbuf[st.recidx++];
    if (code != 0) return code;
    st.recidx = 0;
    st.replaypass = static_cast<std::int16_t>(st.replaypass + 1);
    // With a count of 3, passes 1 and 2 rewind and go on, and the third ends the replay. With a
    // count of 0, the 16-bit pass number must wrap round to 0 first.
    if (st.replaypass == st.replaycount) {
        showmsg("        ");
        st.replaying = 0;
        st.replaypass = 0;
    }
    return 0;
}

void togglerecord() {
    if (st.recording == 0) {
        showmsg("record");
        st.recording = 1;
        st.replaying = 0;
        st.recidx = 0;
        st.recbuf[0] = 0;
    } else {
        showmsg("end record");
        st.recording = 0;
    }
}

void startreplay() {
    showmsg("replay");
    st.replaying = 1;
    // A recording still open can be replayed at once, since store keeps it ended by a 0.
    st.recording = 0;
    st.replaypass = 0;
    st.recidx = 0;
}

void store(int code) {
    if (st.recidx >= reclimit) {
        // Overflow discards the whole recording, not just the last code, and does so before
        // usererr waits for its key.
        st.recording = 0;
        st.recidx = 0;
        st.recbuf[0] = 0;
        usererr("record overflow");
        return;
    }
    st.recbuf[st.recidx++] = code;
    st.recbuf[st.recidx] = 0;
}

} // namespace

int getinput() {
    if (st.replaying == 1) return replaynext();
    int code = kbdread();
    // Returning here, ahead of the store below, keeps a paste out of the recording.
    if (code == key::paste) {
        return code;
    } else if (code == key::record) {
        // The grey keys only switch the state: they are never stored, but their codes still go
        // back to the caller.
        togglerecord();
    } else if (code == key::replay) {
        startreplay();
    } else if (st.recording == 1) {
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
    st.replaycount = static_cast<std::int16_t>(n);
}

int keystop() {
    // The poll takes the key, so the one that stops an operation is not read again as input.
    int pressed = keypoll();
    if (pressed < 0) return 0;
    if (pressed != ' ') return 1;
    showstatus();
    return getkey() == ' ' ? 0 : 1;
}

void recinit() {
    st = state{};
}

recstate recorderstate() {
    return recstate{st.recbuf,    st.recidx,      st.recording,
                    st.replaying, st.replaycount, st.replaypass};
}

} // namespace vela
