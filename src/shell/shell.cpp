// Start-up in its fixed order, the mode loop and the restore at the end.
#include "shell/shell.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "buffer/undo.h"
#include "command/cmdloop.h"
#include "common/common.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/readcmds.h"
#include "lineedit/editline.h"
#include "shell/modes.h"
#include "status/status.h"

namespace vela {

void scrinit() {
    vidgetmode();
    vidsetmode(3);
    vidcls();
    vidattr(attrnormal);
    vidattr(attrunbold);
    vidattr(attrunblink);
    recinit();
}

void scrdone() {
    vidattr(attrnormal);
    vidattr(attrunbold);
    vidattr(attrunblink);
    vidcls();
    vidcursor(0, 0);
}

namespace {

// What the journals of the file say: another editor on it, or a journal to recover.
void notice(const char* file) {
    char said[256];
    journalnotice(file, said, sizeof said);
    if (said[0] == 0) return;
    scrgoto(0, lastrow);
    cmdsay(said);
    scrgoto(0, 1);
}

} // namespace

void modeloop(mode next) {
    for (;;) {
        if (next == mode::exit) {
            scrdone();
            return;
        }
        if (next == mode::command) {
            next = cmdmode();
        } else if (next == mode::edit) {
            next = editmode();
        } else if (next == mode::insert) {
            next = insertmode();
        } else {
            syserr("main: no mode");
            next = mode::edit;
        }
    }
}

int edmain(int count, const char* const* words, int recover) {
    scrinit();
    setprint(0);
    settabs(8);
    tabhide();
    scrclear();
    scrgoto(0, lastrow);
    cmdsay(banner1);
    cmdsay(banner2);
    scrgoto(0, 1);
    rdname[0] = NUL;
    wrtname[0] = NUL;
    bufinit();
    clearmarks();
    setpicked(0);
    if (recover == 1) {
        scrgoto(0, lastrow);
        journalrecover();
        scrgoto(0, 1);
    } else if (count > 1) {
        scrgoto(0, lastrow); // where the messages of the load belong
        saystart();
        cmdopenword(bytes(words[1]));
        cmdrest(bytes(words[1]));
        sayend();
        scrgoto(0, 1);
    }
    if (recover != 1) {
        lnload();
        notice(count > 1 ? words[1] : "");
    }
    undoclear();
    modeloop(mode::command);
    journaldone();
    return 0;
}

} // namespace vela
