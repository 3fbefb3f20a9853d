// Start-up in its fixed order, the mode loop and the restore at the end.
#include "shell/shell.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "buffer/undo.h"
#include "command/cmdloop.h"
#include "common/common.h"
#include "console/recorder.h"
#include "console/saying.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "files/filestate.h"
#include "files/journal.h"
#include "files/readcmds.h"
#include "lineedit/editline.h"
#include "lineedit/movement.h"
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

// The text from the journal, shown as a load at start-up shows a file: the screen cleared, what
// the recovery says on the bottom rows, and the text from the recovered line on right above it.
void showrecovered() {
    scrclear();
    scrgoto(0, lastrow);
    sayopen();
    journalrecover();
    int k = sayrows();
    drawlines(curline, 2 + k, lastrow - 1 - k);
    scrgoto(0, 2 + k);
    lndraw(0, lnlen); // the recovered line as the edit line holds it, changed or not
    sayclose();
    scrgoto(0, 1);
}

// The text row that a line asked for on the command line is shown on: the middle one of the
// rows above the command row, so that the lines around it show too.
constexpr int startrow = 12;

// Makes line n current (the last line when n lies past it), drawn as the first prompt will show
// it: on the start row, or on its own row when it is nearer the top. Returns that row.
int startat(int n) {
    if (lastline == 0) return 1;
    bufseek(n);
    if (bufbeyond()) bufup();
    int row = curline < startrow ? curline : startrow;
    int k = sayrows(); // the rows that the load's messages take at the bottom
    drawlines(curline - row + 1, 2 + k, lastrow - 1 - k);
    return row;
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
            journalresume();
            next = editmode();
        } else if (next == mode::insert) {
            journalresume();
            next = insertmode();
        } else {
            syserr("main: no mode");
            next = mode::edit;
        }
    }
}

int edmain(int count, const char* const* words, int recover, int line) {
    scrinit();
    scrclear();
    scrgoto(0, lastrow);
    cmdsay(banner1);
    cmdsay(banner2);
    scrgoto(0, 1);
    int row = 1;
    if (recover == 1) {
        showrecovered();
    } else if (count > 1) {
        scrgoto(0, lastrow); // where the messages of the load belong
        sayopen();
        cmdopenword(bytes(words[1]));
        cmdrest(bytes(words[1]));
        if (line != 0) row = startat(line);
        sayclose();
        scrgoto(0, row);
    }
    if (recover != 1) {
        lnload();
        notice(count > 1 ? words[1] : "");
        scrgoto(0, row); // command mode leaves to the row the line stands on
    }
    undoclear();
    modeloop(mode::command);
    journaldone();
    return 0;
}

} // namespace vela
