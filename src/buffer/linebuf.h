// The line buffer: every line of the text, each ended by one CR, back to back in one fixed text
// area after a sentinel CR, with the current line and the changed flag. Lines are found by
// walking CR by CR from the current line; nothing here allocates.
#pragma once

#include "common/common.h"

#include <cstdint>

namespace vela {

// The text area: the sentinel, 59,819 bytes from bufbase to bufceil, and a 200-byte reserve
// beyond bufceil that only forced insertions may use.
inline constexpr int buftextsize = 59819;
inline constexpr int bufreserve = 200;
inline constexpr int bufareasize = 1 + buftextsize + bufreserve;
// At most this many lines, so that line 32000 (bufendline) is always the end position.
inline constexpr int bufmaxlines = 31999;
inline constexpr int bufendline = bufmaxlines + 1;
// A forced line of the greatest length: 80 bytes and its CR.
inline constexpr int bufmaxline = 81;

// Number of the current line, 1 to lastline + 1 (the end position); number of lines held.
extern const std::int16_t& curline;
extern const std::int16_t& lastline;

// An empty text (the clear command and every load; the history is told what it takes out).
void bufinit();
// The text area as at start-up: every field at its load value, then bufinit.
void bufboot();
int bufchanged();
void bufsaved();
// 1 when the text has changed since it was read in or saved: every change of the text counts, as
// for bufchanged, except what the reading and writing commands do, which put it back with
// bufkeepedited. The emergency copy is written only then.
int bufedited();
// A number that changes with every change of the text (bufinit included).
unsigned long bufserial();
void bufkeepedited(int flag);
int bufbeyond();
int bufatlast();
int bufatfirst();
int bufup();
int bufdn();
// Makes line n current, n clamped to 1 .. lastline + 1.
int bufseek(int n);
// n clamped as bufseek clamps it.
int bufclamp(int n);
// Inserts a line before the current line; the new line becomes current.
int bufinsert(const byte* text, int len);
// As bufinsert, but past bufceil into the reserve: -1 then means the line is in and the area is
// full ("Caution: main buffer is full"). A line that does not fit even the reserve is refused
// with "main buffer is full" and nothing changes.
int bufinsertforced(const byte* text, int len);
// 1 when a forced line of the greatest length still fits; else "main buffer is full" and -1.
int bufcanforce();
// The same for a forced line of n bytes, its CR included (more than a line of 80 bytes takes).
int bufcanforcelen(int n);
// Replaces the current line (at the end position, inserts).
int bufreplace(const byte* text, int len);
// Removes up to n lines from the current line on.
int bufremove(int n);
int bufdelete();
// Copies the current line to dest (at most max bytes); returns its full length.
int bufcopyline(byte* dest, int max);
// The full length of the current line, its CR not counted (0 at the end position).
int buflinelength();
// The room rule of every change: 1 when the text can grow by `bytes` bytes (fewer than 0: it
// shrinks) with buffree still below bufceil, and take `more` more lines with lastline at most
// bufmaxlines; 0 else, without a message.
int bufhasroom(int bytes, int more = 0);
// The same, but a refusal says "main buffer is full" and returns -1.
int bufneedroom(int bytes, int more);
// Opens a gap of n bytes at bufp if buffree stays below bufceil.
int bufgrow(int n);
int bufgrowforced(int n);
void bufshiftup(int p, int last, int n);
void bufshiftdn(int p, int last, int n);
// Moves count bytes; the ranges may overlap.
void sysmove(int count, byte* dest, const byte* src);
// The fixed ceiling of the text area.
int sysceil();

// The current line as a pair that moves together; the drawing saves it and puts it back, by
// assignment, when no text changed in between.
struct bufpos {
    std::int16_t line;
    std::uint16_t p;
};
bufpos bufwhere();
void bufgoback(bufpos pos);

// The area and its addresses (offsets into the area), for the block operations and tests.
struct bufview {
    byte* area;
    int bufbase;
    int bufp;
    int buffree;
    int bufceil;
    int bufdirty;
};
bufview bufstate();
// Opens a gap of n bytes at bufp and adds lines to lastline: the block operations fill the gap.
// The caller has checked the room.
void bufopen(int n, int lines);
// For the history: at line `line`, the `remove` lines from there make way for the block of
// `bytes` bytes that holds `count` lines, which is then the current line. Nothing is told to the
// history, and only the area's end is a limit (the history goes back and forth between texts
// that the area has held). The text counts as changed.
int bufsplice(int line, int remove, const byte* block, int bytes, int count);

// Runs of lines moved in one piece, for the commands that pass a file through the buffer.
//
// The free space after the last line, where the lines read from a file are put before bufappend
// makes them the last lines of the text: its first byte, the bytes up to bufceil (a run that
// reaches them has filled the area), the bytes up to the end of the reserve, and how many more
// lines the text may hold.
struct buftail {
    byte* at;
    int below;
    int room;
    int lines;
};
buftail bufspace();
// The run of `bytes` bytes put at bufspace().at, `lines` lines each ended by CR, joins the text
// as its last lines. The current line is the end position, and stays it. Each line that is not
// empty marks the text changed (as bufinsert at the end position does). This is the one place
// where a run makes the text grow. -1 when the run reached bufceil: the lines are in, and
// "Caution: main buffer is full" has been said, as for a forced insertion.
int bufappend(int bytes, int lines);
// Up to n lines from the current line on, as they lie in the area: back to back, each ended by
// its CR.
struct bufrun {
    const byte* text;
    int bytes;
    int lines;
    bufpos after; // the position that follows them
};
// Measures the run, moving nothing: 1, or -1 after "bufdn: bufp overflow" when a line has no CR
// before buffree.
int bufspan(int n, bufrun* run);
// Removes the lines of a run that bufspan measured from the current line, with no change to the
// text since, as bufremove of as many lines does (with one move, and without walking them again).
int bufremoverun(const bufrun& run);

} // namespace vela
