// Row 0: the line number, the cursor column, the read-file and write-file names and the last
// message. Full redraws remember the tracked cursor and put it back; showcol redraws only the
// column field. Errors are shown bold and blinking, wait for one key, and the row is restored.
#pragma once

#include "common/common.h"
#include "common/report.h"

namespace vela {

void showmsg(const byte* msg);
// The file names as the file system has them; the fields show at most 14 characters, a longer
// name as "<" and its last 13.
void showrdname(const byte* name);
void showwrtname(const byte* name);
// The message of edit mode, "edit:\t ".
void showedit();
void showcol();

void putlnfield();
void putcolfield(int col);
// The fields with names as they are shown (at most 14 characters).
void putrdname(const byte* name);
void putwrtname(const byte* name);
void putmsg(const byte* msg);

// Decimal text of a signed 16-bit value into area (size bytes, NUL included); returns its length.
int numstr(int value, byte* area, int size);
// The number, then blanks up to width, written with scrout.
void putnum(int value, int width);
int iabs(int value);

// The prompt as the message, then a reply typed after it on row 0.
void msgprompt(const char* prompt, byte* reply);

// syserr, usererr, diskerr and showmsg (const char*) are declared in common/report.h.
void showerr(const char* prefix, const char* msg);

// A command's messages in the field: msgwatch as it begins, msgwatchend as it ends. A message
// of its own that is not blank stays in the field at the next prompt, which shows its own
// message through showunlessleft: that one only when the last command left none.
void msgwatch();
void msgwatchend();
void showunlessleft(const char* msg);
// The remembered texts, for tests.
const byte* msgtext();
const byte* rdshown();
const byte* wrtshown();
// All three empty, nothing watched, as at start-up.
void statusboot();

} // namespace vela
