// The status line fields, numbers for the screen, the row-0 prompt and the error reports.
#include "status/status.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/prompt.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "console/text.h"
#include "console/video.h"
#include "platform/fsname.h"

namespace vela {

namespace {

// Where the fields of row 0 start.
constexpr int colfield = 12; // "column: "
constexpr int errfield = 23; // an error report, over the file names and the message
constexpr int rdfield = 25;  // the read file
constexpr int wrtfield = 40; // the write file
constexpr int msgfield = 60; // the message

constexpr int msgsize = 80;
constexpr int fieldcols = 14;               // a name as its field shows it: at most 14 columns
constexpr int namesize = 4 * fieldcols + 1; // and its bytes, each character up to 4 in UTF-8
constexpr int pathsize = 4096;              // a name as the file system has it

struct state {
    byte message[msgsize];       // the current message
    long shown;                  // messages shown with showmsg
    byte rdremembered[namesize]; // the read-file name as last drawn
    byte wrtremembered[namesize];
    // The names as the file system has them, and whether the fields above were made from them in
    // UTF-8 mode, so that a text whose set changes shows them again in the new way.
    byte rdpath[pathsize];
    byte wrtpath[pathsize];
    bool fieldsutf8;
    long watched; // shown when the command watched began
    bool leftmsg; // the last command watched left a message of its own in the field
};
state st;

// The name as its field shows it in a code page 437 text: its glyphs (control characters as
// "?"), and a name of more than 14 of them as "<" and its last 13, so that the file's own name
// stays in view.
void glyphname(const byte* name, byte* out) {
    byte glyphs[pathsize];
    int n = pcshowname(reinterpret_cast<const char*>(name), glyphs, pathsize);
    for (int i = 0; i < n; ++i)
        if (glyphs[i] < 32) glyphs[i] = '?';
    int from = 0, at = 0;
    if (n > fieldcols) {
        out[at++] = '<';
        from = n - (fieldcols - 1);
    }
    for (int i = from; i < n; ++i) out[at++] = glyphs[i];
    out[at] = NUL;
}

// In UTF-8 mode: the name's characters (control characters and bytes that are no UTF-8 as
// "?"), and a name wider than 14 columns as "<" and as many of its last characters as fill 13.
void charname(const byte* name, byte* out) {
    byte chars[pathsize];
    int n = 0;
    for (int i = 0; name[i] != NUL && n < pathsize - 4;) {
        char32_t u;
        int len = utf8seq(name + i, 4, &u);
        bool shows = len > 0 && u >= 32 && u != 0x7F && (u < 0x80 || u >= 0xA0);
        if (!shows) {
            chars[n++] = '?';
        } else {
            for (int k = 0; k < len; ++k) chars[n++] = name[i + k];
        }
        i += len > 0 ? len : 1;
    }
    chars[n] = NUL;
    int from = 0, at = 0;
    if (textwidth(chars, n) > fieldcols) {
        out[at++] = '<';
        from = n;
        for (int w = 0; from > 0;) {
            int before = chprev(chars, n, from);
            w += textwidth(chars + before, from - before);
            if (w > fieldcols - 1) break;
            from = before;
        }
    }
    for (int i = from; i < n; ++i) out[at++] = chars[i];
    out[at] = NUL;
}

void fieldname(const byte* name, byte* out) {
    if (utf8mode())
        charname(name, out);
    else
        glyphname(name, out);
}

void keepname(const byte* name, byte* path) {
    int i = 0;
    for (; i < pathsize - 1 && name[i] != NUL; ++i) path[i] = name[i];
    path[i] = NUL;
}

// The fields again when the text's set is not the one they were made in.
void refields() {
    if (st.fieldsutf8 == utf8mode()) return;
    st.fieldsutf8 = utf8mode();
    fieldname(st.rdpath, st.rdremembered);
    fieldname(st.wrtpath, st.wrtremembered);
}

void keeptext(byte* dst, const byte* src, int size) {
    if (dst == src) return;
    int i = 0;
    for (; i < size - 1 && src[i] != NUL; ++i) dst[i] = src[i];
    dst[i] = NUL;
}

void putfield(int col, const byte* text) {
    scrgoto(col, 0);
    vidattr(attrbold);
    puttext(text, col);
    vidattr(attrunbold);
}

void redraw(const byte* rd, const byte* wrt, const byte* msg) {
    refields();
    int c = scrcol(), r = scrrow();
    scrgoto(0, 0);
    scrclrline();
    putlnfield();
    putcolfield(c);
    putrdname(rd);
    putwrtname(wrt);
    putmsg(msg);
    scrgoto(c, r);
}

} // namespace

void showstatus() {
    redraw(st.rdremembered, st.wrtremembered, st.message);
}
void showmsg(const byte* msg) {
    ++st.shown;
    redraw(st.rdremembered, st.wrtremembered, msg);
}
void showmsg(const char* msg) {
    showmsg(bytes(msg));
}
void showrdname(const byte* name) {
    keepname(name, st.rdpath);
    fieldname(name, st.rdremembered);
    redraw(st.rdremembered, st.wrtremembered, st.message);
}
void showwrtname(const byte* name) {
    keepname(name, st.wrtpath);
    fieldname(name, st.wrtremembered);
    redraw(st.rdremembered, st.wrtremembered, st.message);
}
void showedit() {
    showmsg("edit:\t ");
}

void showcol() {
    int c = scrcol(), r = scrrow();
    putcolfield(c);
    scrgoto(c, r);
}

void putlnfield() {
    scrgoto(0, 0);
    vidattr(attrbold);
    puttext("line: ", 0);
    putnum(curline, 5);
    vidattr(attrunbold);
}

void putcolfield(int col) {
    scrgoto(colfield, 0);
    vidattr(attrbold);
    puttext("column: ", colfield);
    putnum(col, 3);
    vidattr(attrunbold);
}

void putrdname(const byte* name) {
    putfield(rdfield, name[0] != NUL ? name : bytes("no rdfile"));
    keeptext(st.rdremembered, name, namesize);
}

void putwrtname(const byte* name) {
    putfield(wrtfield, name[0] != NUL ? name : bytes("no wrtfile"));
    keeptext(st.wrtremembered, name, namesize);
}

void putmsg(const byte* msg) {
    putfield(msgfield, msg);
    keeptext(st.message, msg, msgsize);
}

int iabs(int value) {
    return value < 0 ? -value : value;
}

int numstr(int value, byte* area, int size) {
    int v = static_cast<std::int16_t>(value);
    int n = iabs(v);
    area[0] = NUL;
    int i = 1;
    while (i < size) {
        area[i++] = static_cast<byte>('0' + n % 10);
        n /= 10;
        if (n == 0) break;
    }
    if (v < 0 && i < size) area[i++] = '-';
    for (int lo = 0, hi = i - 1; lo < hi; ++lo, --hi) {
        byte t = area[lo];
        area[lo] = area[hi];
        area[hi] = t;
    }
    return i - 1;
}

void putnum(int value, int width) {
    byte area[10];
    int len = numstr(value, area, sizeof area);
    for (int i = 0; i < len; ++i) scrout(area[i]);
    for (; len < width; ++len) scrout(' ');
}

void msgprompt(const char* prompt, byte* reply) {
    putmsg(bytes(prompt));
    promptline(reply, scrcol());
}

void showerr(const char* prefix, const char* msg) {
    int c = scrcol(), r = scrrow();
    scrgoto(0, 0);
    scrclrline();
    putlnfield();
    putcolfield(c);
    vidattr(attrbold);
    int w = puttext(prefix, errfield);
    puttext(msg, errfield + w);
    vidattr(attrunbold);
    getkey();
    scrgoto(0, 0);
    scrclrline();
    putlnfield();
    putcolfield(c);
    putrdname(st.rdremembered);
    putwrtname(st.wrtremembered);
    putmsg(st.message);
    scrgoto(c, r);
}

namespace {

void report(const char* prefix, const char* msg) {
    vidattr(attrblink);
    showerr(prefix, msg);
    vidattr(attrunblink);
}

} // namespace

void syserr(const char* msg) {
    report("system error: ", msg);
}
void usererr(const char* msg) {
    report("error: ", msg);
}
void diskerr(const char* msg) {
    report("disk error: ", msg);
}

void msgwatch() {
    st.watched = st.shown;
}

void msgwatchend() {
    bool blank = true;
    for (const byte* p = st.message; *p != NUL; ++p) blank = blank && *p == ' ';
    st.leftmsg = st.shown != st.watched && !blank;
}

void showunlessleft(const char* msg) {
    if (st.leftmsg)
        showstatus();
    else
        showmsg(msg);
    st.leftmsg = false;
}

const byte* msgtext() {
    return st.message;
}
const byte* rdshown() {
    return st.rdremembered;
}
const byte* wrtshown() {
    return st.wrtremembered;
}

void statusboot() {
    st = state{};
}

} // namespace vela
