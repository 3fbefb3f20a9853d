// The only place that touches files: open, create and close behind small positive handles (-1 is
// no file), read and write a byte or a line, and check and copy file names. In memory a line
// ends in CR; on disk it ends in CR LF in a DOS file and in LF in a Unix file. Each file read
// takes its style from its first line end; the write file is written in the style of the most
// recent read file (CR LF when none has been read).
#pragma once

#include "common/common.h"

namespace vela {

inline constexpr int fnmax = 14; // characters of a file name

// Mode "r" opens an existing file (not a directory) for reading; "w" creates or empties one.
int sysopen(const byte* name, const char* mode);
int syscreat(const byte* name);
// Writes out what is buffered and closes; -1 after "disk write failed" when that fails.
int sysclose(int handle);
// Writes out what is buffered; -1 after "disk write failed" when that fails.
int sysflush(int handle);
// Next byte of a DOS file with its LFs dropped, or -2 at the end.
int sysgetch(int handle);
// Reads one line into dest (at most limit bytes); returns its full length, or -2 at the end.
int sysgetln(int handle, byte* dest, int limit);
// Writes the byte (a CR as the line end of the write style); -1 after "disk write failed".
int sysputch(int b, int handle);
// Writes len bytes of text and a line end; -1 after "disk write failed".
int sysputln(int handle, const byte* text, int len);
// -1 with "no file name" when the name is empty.
int checkfn(const byte* name);
// At most 14 characters of src, then a NUL.
void copyfn(const byte* src, byte* dest);
// 1 when something of that name exists on disk (a file of any kind, readable or not).
int sysexists(const byte* name);

enum class linestyle { dos, unix };
// The line ends of the file just opened as the read file decide the write style from now on.
void sysstylefrom(int handle);
linestyle syswritestyle();
// No file open, CR LF written.
void fileboot();

} // namespace vela
