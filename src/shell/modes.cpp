// The two screen modes.
#include "shell/modes.h"

#include "common/charset.h"
#include "console/keyboard.h"
#include "console/recorder.h"
#include "files/journal.h"
#include "lineedit/chars.h"
#include "lineedit/dispatch.h"
#include "lineedit/movement.h"
#include "lineedit/paste.h"
#include "lineedit/structure.h"
#include "lineedit/undokeys.h"
#include "status/status.h"

namespace vela {

namespace {

struct state {
    mode atkey = mode::stay; // the mode waiting for its next key, or stay
};
state st;

// The mode's next key. Pasted text that comes in the place of a key goes in at the cursor
// there and then, and the mode waits on: a paste never gives the mode a key.
int nextkey(mode waiting) {
    for (;;) {
        lnstepend(); // the last key's changes are one step
        journalidle();
        st.atkey = waiting;
        int c = getinput();
        st.atkey = mode::stay;
        if (c != key::paste) return c;
        lnpaste();
        showstatus();
    }
}

// The second key of a kill or search: a shared command runs instead, any other command code
// drops the prefix, a text code is the character looked for.
void prefixed(const char* msg, void (*op)(int)) {
    showmsg(msg);
    int t = getkey();
    if (dokey(t) == 0 && iscmdkey(t) == 0) op(t);
}

} // namespace

void modesboot() {
    st = state{};
}

mode modeatkey() {
    return st.atkey;
}

int iscmdkey(int code) {
    if (code >= key::unichar) return utf8mode() ? 0 : 1;
    int c = code & 0xff;
    return c == key::tab || (c >= ' ' && c <= '~') ? 0 : 1;
}

mode editmode() {
    showedit();
    for (;;) {
        int c = nextkey(mode::edit);
        if (c == key::tocommand) return mode::command;
        if (c == key::toinsert) return mode::insert;
        if (dokey(c) == 1) {
            if (c == key::openline) return mode::insert;
            continue;
        }
        if (c == key::newline) {
            lndown();
            showstatus();
            lnhome();
            showcol();
        } else if (c == key::kill) {
            prefixed("edit:\tkill", lnkill);
            showedit();
        } else if (c == key::search) {
            prefixed("edit: search", lnsearch);
            showedit();
        } else {
            if (iscmdkey(c) == 0) lnover(c);
            showcol();
        }
    }
}

mode insertmode() {
    showmsg("insert");
    for (;;) {
        int c = nextkey(mode::insert);
        if (c == key::tocommand) return mode::command;
        if (c == key::toedit) return mode::edit;
        if (c == key::toinsert) continue;
        if (c == key::newline) {
            lnnewline();
            showstatus();
        } else if (c == key::kill) {
            prefixed("Insert: kill", lnkill);
        } else if (c == key::search) {
            prefixed("Insert: search", lnsearch);
        } else if (dokey(c) == 0 && iscmdkey(c) == 0) {
            lninsert(c);
            showcol();
        }
    }
}

} // namespace vela
