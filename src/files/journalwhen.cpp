// The journal's schedule: the waits it counts and the text it last saw.
#include "files/journalwhen.h"

#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "lineedit/editline.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace vela {

namespace {

constexpr long idlewait = 2000;    // ms without a key after which a change is written
constexpr long typingmost = 10000; // ms that a change waits at most while keys keep coming
constexpr int keysbetween = 200;   // keys that a change waits at most

struct schedule {
    unsigned long serial; // the text as the last write (or the last look) had it
    int dirty;
    byte edit[lnmax];
    int len;
    bool current; // the journal on disk has the text as it is
    bool pending; // the text differs from the journal, since the wait at since
    long since;   // ms
    int waits;    // top-level waits since then
};

schedule sched;

void remember() {
    sched.serial = bufserial();
    sched.dirty = lndirty;
    sched.len = lnlen;
    std::memcpy(sched.edit, lnbuf, static_cast<std::size_t>(lnlen));
}

bool changed() {
    return bufserial() != sched.serial || lndirty != sched.dirty ||
           (lndirty && (lnlen != sched.len ||
                        std::memcmp(lnbuf, sched.edit, static_cast<std::size_t>(lnlen)) != 0));
}

} // namespace

void whenboot() {
    sched.current = false;
    sched.pending = false;
    sched.waits = 0;
    remember();
}

bool writedue() {
    if (sched.current && !changed()) return false;
    long now = pcclockms();
    if (!sched.pending) {
        sched.pending = true;
        sched.since = now;
        sched.waits = 0;
    }
    ++sched.waits;
    if (recorderstate().replaying) return false;
    return kbdpace(static_cast<int>(journaldue(sched.waits, now - sched.since))) != 1;
}

void wrotejournal(bool ok) {
    sched.waits = 0;
    if (!ok) {
        sched.pending = true; // tried again as a change just made would be
        sched.since = pcclockms();
        return;
    }
    sched.current = true;
    sched.pending = false;
    remember();
}

void nothingunsaved() {
    remember();
    sched.pending = false;
}

void journalstale() {
    sched.current = false;
}

long journaldue(int waits, long ms) {
    if (waits >= keysbetween || ms >= typingmost) return 0;
    return std::min(idlewait, typingmost - ms);
}

} // namespace vela
