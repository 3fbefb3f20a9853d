// The questions before a loss.
#include "status/confirm.h"

#include "buffer/linebuf.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "status/status.h"

namespace vela {

int confirmloss() {
    if (bufchanged() == 0) return 1;
    return confirm("Buffer not saved.  Proceed  ? ");
}

int ask(const char* question) {
    vidattr(attrbold);
    puttext(question, 0);
    vidattr(attrunbold);
    showstatus();
    int k = getkey();
    scrout(k > 255 ? ' ' : k); // the undo and redo keys have no character
    return k;
}

int confirm(const char* question) {
    int k = ask(question);
    putnl();
    if (lowcase(k) == 'y') return 1;
    cmdsay("cancelled");
    return 0;
}

} // namespace vela
