// The prompt line editor.
#include "console/prompt.h"

#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/video.h"

namespace vela {

namespace {

void erasefrom(int col, int row) {
    scrgoto(col + 1, row);
    scrclreol();
}

// Pasted text: up to its first line break it is typed as the text (tabs and bytes from 20h
// up), as far as the line has room; the rest is dropped. Returns the new count.
int typepaste(byte* buffer, int col, int count) {
    byte text[256];
    bool ended = false;
    for (int n; (n = kbdpaste(text, sizeof text)) > 0;) {
        for (int i = 0; i < n && !ended; ++i) {
            if (text[i] == CR) {
                ended = true;
            } else if ((text[i] >= 32 || text[i] == TAB) && col + 1 + count < lastcol) {
                buffer[count++] = text[i];
                scrputc(text[i]);
            }
        }
    }
    return count;
}

} // namespace

void promptline(byte* buffer, int col) {
    int row = scrrow();
    scrgoto(col, row);
    scrclreol();
    vidattr(attrbold);
    vidattr(attrblink);
    scrputc('>'); // the tracked column stays on the hardware cursor while the text is typed
    vidattr(attrunblink);
    int count = 0;
    for (;;) {
        int c = getinput();
        if (c == key::paste) {
            count = typepaste(buffer, col, count);
            continue;
        }
        if (c == key::enter) {
            buffer[count] = NUL;
            vidattr(attrunbold);
            scrgoto(col, row);
            scrout(' ');
            return;
        }
        if (c == key::edit || c == key::insert) {
            buffer[0] = static_cast<byte>(c);
            vidattr(attrunbold);
            return;
        }
        if (c == key::bksp || c == key::left) {
            if (count == 0) continue;
            erasefrom(col, row);
            --count;
            for (int i = 0; i < count; ++i) scrputc(buffer[i]);
        } else if (c == key::undo) {
            erasefrom(col, row);
            count = 0;
        } else if ((c < 32 && c != key::tab) || c == key::delback || c > 255) {
            continue;
        } else if (col + 1 + count < lastcol) {
            buffer[count++] = static_cast<byte>(c);
            scrputc(c);
        }
    }
}

} // namespace vela
