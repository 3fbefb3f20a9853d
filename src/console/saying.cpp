// The command row's message writer and the messages kept to be said again.
#include "console/saying.h"

#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"

namespace vela {

namespace {

constexpr int keptmax = 8;
constexpr int keptsize = 81;

struct state {
    byte kept[keptmax][keptsize];
    bool minor[keptmax]; // said again only along with another message
    int nkept;
    int depth;    // scopes open, the outermost first
    bool covered; // a message that is not minor was drawn over
};
state st;

void keep(const byte* msg, bool isminor) {
    if (st.depth == 0 || printmode() || st.nkept == keptmax) return;
    int i = 0;
    for (; i < keptsize - 1 && msg[i] != NUL && msg[i] != CR; ++i) st.kept[st.nkept][i] = msg[i];
    st.kept[st.nkept][i] = NUL;
    st.minor[st.nkept] = isminor;
    ++st.nkept;
}

// A message kept so far is not minor.
bool keepsmajor() {
    for (int i = 0; i < st.nkept && st.depth > 0; ++i)
        if (!st.minor[i]) return true;
    return false;
}

void say(const byte* msg) {
    vidattr(attrbold);
    puttext(msg, 0);
    putnl();
    vidattr(attrunbold);
}

} // namespace

void cmdsay(const byte* msg) {
    keep(msg, false);
    say(msg);
}

void cmdsay(const char* msg) {
    cmdsay(bytes(msg));
}

void cmdnote(const char* msg) {
    keep(bytes(msg), true);
    say(bytes(msg));
}

void sayopen() {
    if (st.depth++ > 0) return;
    st.covered = false;
    st.nkept = 0;
}

void sayclose() {
    if (st.depth == 0) return; // a boot since closed every scope
    if (--st.depth > 0) return;
    if (!st.covered) return;
    scrgoto(0, lastrow);
    putnl();
    for (int i = 0; i < st.nkept; ++i) say(st.kept[i]);
}

void saycovered() {
    if (keepsmajor()) st.covered = true;
}

int sayrows() {
    return keepsmajor() ? st.nkept + 1 : 0;
}

void sayabandon() {
    st.depth = 0;
}

void sayingboot() {
    st = state{};
}

} // namespace vela
