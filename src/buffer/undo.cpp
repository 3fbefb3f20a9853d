// The history area: two stacks of records that face each other across the free space. The undo
// stack grows up from the start of the area, the redo stack down from its end (the step to redo
// next is at its low end); undo moves the newest step from the one to the other, redo moves it
// back, and a new change empties the redo stack. A record is a head (its size, its kind, a line
// and two line counts), the bytes it holds, and its size again, so that a stack can be walked
// from either end. A step is a step record followed by its change records in the order they
// were made, at rising addresses in both stacks. A change record holds the lines that a change
// took out (each with its CR) and the number of lines it put in; taking it back puts its lines
// in again in place of those, which are kept in a change record of the other stack. Room is
// made by dropping the oldest undo steps first, then the redo steps that would be redone last.
#include "buffer/undo.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "buffer/marks.h"
#include "common/report.h"

#include <cstdint>
#include <cstring>

namespace vela {

namespace {

enum : std::int16_t { stepkind = 1, changekind = 2 };

struct head {
    std::uint32_t size; // the whole record
    std::int16_t kind;
    std::int16_t line; // a change: where it was made; a step: the first line it changes
    std::int16_t gone; // a change: the lines held in the record, which the change took out
    std::int16_t came; // a change: the lines it put in their place
};
constexpr long headsize = sizeof(head);
constexpr long tailsize = sizeof(std::uint32_t);
constexpr long bare = headsize + tailsize; // a record that holds no bytes

struct state {
    byte area[undosize];
    long limit = undosize;    // the bytes of the area in use
    long undotop = 0;         // the undo stack is [0, undotop)
    long redobase = undosize; // the redo stack is [redobase, limit)
    long pinned = -1;  // the undo stack from here up is never dropped: the step open or being moved
    bool open = false; // a step is open; its step record is at pinned
    bool muted = false; // changes are not recorded until the step closes
    long begun = 0;     // steps begun since start-up
};
state st;

head headat(long at) {
    head h;
    std::memcpy(&h, st.area + at, headsize);
    return h;
}

// The start of the record that ends at `end`.
long recordbelow(long end) {
    std::uint32_t size;
    std::memcpy(&size, st.area + end - tailsize, tailsize);
    return end - static_cast<long>(size);
}

void put(long at, head h, const byte* bytes) {
    std::memcpy(st.area + at, &h, headsize);
    if (h.size > bare) std::memcpy(st.area + at + headsize, bytes, h.size - bare);
    std::memcpy(st.area + at + h.size - tailsize, &h.size, tailsize);
}

head change(int line, int bytes, int gone, int came) {
    return head{static_cast<std::uint32_t>(bare + bytes), changekind,
                static_cast<std::int16_t>(line), static_cast<std::int16_t>(gone),
                static_cast<std::int16_t>(came)};
}

void clearall() {
    st.undotop = 0;
    st.redobase = st.limit;
    st.pinned = -1;
    st.open = false;
}

// The end of the undo step that begins at `at` (the next step record, or the top).
long stepend(long at) {
    at += headat(at).size;
    while (at < st.undotop && headat(at).kind != stepkind) at += headat(at).size;
    return at;
}

// Drops the oldest undo steps, those below the pinned one, until `want` bytes are free between
// the stacks or none is left to drop; one move of the stack for all of them. False when none
// could go.
bool dropoldest(long want) {
    long cut = 0;
    while (cut < st.undotop && cut != st.pinned && st.redobase - st.undotop + cut < want)
        cut = stepend(cut);
    if (cut == 0) return false;
    std::memmove(st.area, st.area + cut, static_cast<std::size_t>(st.undotop - cut));
    st.undotop -= cut;
    if (st.pinned > 0) st.pinned -= cut;
    return true;
}

// Drops the redo step that would be redone last. The records below the first step record (the
// rest of the step being moved) are never dropped.
bool dropfarthest() {
    long last = -1;
    for (long at = st.redobase; at < st.limit; at += headat(at).size)
        if (headat(at).kind == stepkind) last = at;
    if (last < 0) return false;
    long n = st.limit - last;
    std::memmove(st.area + st.redobase + n, st.area + st.redobase,
                 static_cast<std::size_t>(last - st.redobase));
    st.redobase += n;
    return true;
}

// Free space of at least `need` bytes between the stacks; false when nothing is left to drop.
// Once old steps must go, a sixteenth of the area more is freed, so that a full history moves
// its undo stack once in a while, not at every change; redo steps go only as far as needed.
bool room(long need) {
    if (st.redobase - st.undotop >= need) return true;
    dropoldest(need + st.limit / 16);
    while (st.redobase - st.undotop < need && dropfarthest()) {
    }
    return st.redobase - st.undotop >= need;
}

void openstep(int line) {
    st.redobase = st.limit; // a new change: nothing can be redone any more
    room(bare);
    st.pinned = st.undotop;
    put(st.undotop, head{bare, stepkind, static_cast<std::int16_t>(line), 0, 0}, st.area);
    st.undotop += bare;
    st.open = true;
    ++st.begun;
}

// Where the lines that change c put in stand now, and their size.
struct run {
    const byte* at;
    int bytes;
};

run putin(head c) {
    bufseek(c.line);
    bufview v = bufstate();
    return run{v.area + v.bufp, bufspan(c.line, c.came)};
}

// The current line after a step has been moved: the first line it changes. Marks that name no
// line any more are cleared.
int arrive(int line) {
    if (marktop > lastline) setmarktop(-1);
    if (markend > lastline) setmarkend(-1);
    bufseek(line);
    return curline;
}

// The text does not hold what the history says (the line buffer has reported it): the history
// is given up.
int broken() {
    clearall();
    return curline;
}

} // namespace

void undonote(int line, const byte* text, int bytes, int gone, int came) {
    if (st.muted) return;
    if (!st.open) openstep(line);
    long need = bare + bytes;
    if (!room(need)) {
        clearall();
        st.muted = true;
        showmsg("too large to undo: undo history cleared");
        return;
    }
    put(st.undotop, change(line, bytes, gone, came), text);
    st.undotop += need;
    head s = headat(st.pinned);
    if (line < s.line) {
        s.line = static_cast<std::int16_t>(line);
        std::memcpy(st.area + st.pinned, &s, headsize);
    }
}

void undoclose() {
    st.open = false;
    st.muted = false;
    st.pinned = -1;
}

int undoback() {
    undoclose();
    if (st.undotop == 0) return 0;
    long at = recordbelow(st.undotop);
    while (headat(at).kind != stepkind) at = recordbelow(at);
    st.pinned = at;
    head s = headat(at);
    bool keep = true; // the step's redo is kept
    while (st.undotop > st.pinned + bare) {
        head c = headat(recordbelow(st.undotop));
        run out = putin(c);
        if (keep && !room(bare + out.bytes)) {
            keep = false;
            st.redobase = st.limit;
            showmsg("too large to redo: redo history cleared");
        }
        long from = recordbelow(st.undotop); // the making of room moves the stack
        if (keep) {
            st.redobase -= bare + out.bytes;
            put(st.redobase, change(c.line, out.bytes, c.came, c.gone), out.at);
        }
        if (bufsplice(c.line, c.came, st.area + from + headsize, static_cast<int>(c.size - bare),
                      c.gone) != 1)
            return broken();
        st.undotop = from;
    }
    st.undotop = st.pinned;
    st.pinned = -1;
    if (keep && room(bare)) {
        st.redobase -= bare;
        put(st.redobase, s, st.area);
    } else {
        st.redobase = st.limit;
    }
    return arrive(s.line);
}

int undoforward() {
    undoclose();
    if (st.redobase >= st.limit) return 0;
    head s = headat(st.redobase);
    st.redobase += s.size;
    room(bare);
    st.pinned = st.undotop;
    put(st.undotop, s, st.area);
    st.undotop += bare;
    bool keep = true; // the step's undo is kept
    while (st.redobase < st.limit && headat(st.redobase).kind != stepkind) {
        run out = putin(headat(st.redobase));
        if (keep && !room(bare + out.bytes)) {
            keep = false;
            st.undotop = 0; // only the step's own records were left there
            st.pinned = -1;
            showmsg("too large to undo: undo history cleared");
        }
        long from = st.redobase; // the making of room moves the stack
        head c = headat(from);
        if (keep) {
            put(st.undotop, change(c.line, out.bytes, c.came, c.gone), out.at);
            st.undotop += bare + out.bytes;
        }
        if (bufsplice(c.line, c.came, st.area + from + headsize, static_cast<int>(c.size - bare),
                      c.gone) != 1)
            return broken();
        st.redobase = from + c.size;
    }
    st.pinned = -1;
    return arrive(s.line);
}

void undoforget() {
    bool had = st.undotop > 0 || st.redobase < st.limit;
    clearall();
    st.muted = true;
    if (had) cmdsay("undo history cleared");
}

void undoclear() {
    clearall();
    st.muted = false;
}

void undoboot() {
    renew(st);
}

void undolimit(long bytes) {
    st.limit = bytes < undosize ? bytes : undosize;
    undoclear();
}

undocounts undosteps() {
    undocounts n{0, 0, st.begun};
    for (long at = 0; at < st.undotop; at += headat(at).size) n.back += headat(at).kind == stepkind;
    for (long at = st.redobase; at < st.limit; at += headat(at).size)
        n.forward += headat(at).kind == stepkind;
    return n;
}

} // namespace vela
