// Reading and freeing the terminal's description. Apart from the rest of the terminal backend
// because <term.h> turns every capability name (lines, columns, hangup ...) into a macro.
#include "platform/termview.h"

#include <curses.h>
#include <term.h>

#include <unistd.h>

namespace vela {

int tvdescribe() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return 0;
    const char* cup = tigetstr("cup");
    if (cup && cup != reinterpret_cast<const char*>(-1) && *cup) return 1;
    tvforget();
    return -1;
}

void tvforget() {
    if (cur_term) del_curterm(cur_term);
    cur_term = nullptr;
}

} // namespace vela
