// Reading and freeing the terminal's description. Apart from the rest of the terminal backend
// because <term.h> turns every capability name (lines, columns, hangup ...) into a macro.
#include "platform/termview.h"

#include <curses.h>
#include <term.h>

#include <unistd.h>

namespace vela {

bool tvdescribe() {
    int err = 0;
    return setupterm(nullptr, STDOUT_FILENO, &err) == OK;
}

void tvforget() {
    if (cur_term) del_curterm(cur_term);
    cur_term = nullptr;
}

} // namespace vela
