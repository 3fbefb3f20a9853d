// The two screen modes.
#include "shell/modes.h"

#include "console/keyboard.h"
#include "console/recorder.h"
#include "files/journal.h"
#include "lineedit/chars.h"
#include "lineedit/dispatch.h"
#include "lineedit/movement.h"
#include "lineedit/paste.h"
#include "lineedit/structure.h"
#include "status/status.h"

namespace vela {

namespace {

constexpr int commandmode = 1;
constexpr int insmode = 2;
constexpr int edmode = 3;

int atkey; // the mode waiting for its next key, or 0

// The mode's next key. Pasted text that comes in the place of a key goes in at the cursor
// there and then, and the mode waits on: a paste never gives the mode a key.
int nextkey(int mode) {
    for (;;) {
        journalidle();
        atkey = mode;
        int c = getinput();
        atkey = 0;
        if (c != key::paste) return c & 0xff;
        lnpaste();
        showstatus();
    }
}

// The second key of a kill or search: a shared command runs instead, any other command code
// drops the prefix, a text code is the character looked for.
void prefixed(const char* msg, void (*op)(int)) {
    showmsg(msg);
    int t = getkey() & 0xff;
    if (dokey(t) == 0 && iscmdkey(t) == 0) op(t);
}

} // namespace

int modeatkey() {
    return atkey;
}

int iscmdkey(int code) {
    int c = code & 0xff;
    return c == 9 || (c >= 32 && c <= 126) ? 0 : 1;
}

int editmode() {
    showedit();
    for (;;) {
        int c = nextkey(edmode);
        if (c == key::esc) return commandmode;
        if (c == key::insert) return insmode;
        if (dokey(c) == 1) {
            if (c == key::ins) return insmode;
            continue;
        }
        if (c == key::enter) {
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

int insertmode() {
    showmsg("insert");
    for (;;) {
        int c = nextkey(insmode);
        if (c == key::esc) return commandmode;
        if (c == key::edit) return edmode;
        if (c == key::insert) continue;
        if (c == key::enter) {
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
