// The command row's messages, and the messages said again. A command's messages scroll up the
// bottom rows; when its own drawing of the text rows covers them, the last thing on the screen
// would not be what the user must know. So a command runs inside a saying scope: its messages
// are kept, a drawing over the rows reports itself (saycovered), and when the scope closes a
// covered message is said again below the drawing. A drawing that knows this leaves the rows the
// messages will take (sayrows), so that its lines end up right above them.
#pragma once

#include "common/common.h"
#include "common/report.h"

namespace vela {

// The message in bold on the bottom row, then a new line (cmdsay of const char* is declared in
// common/report.h).
void cmdsay(const byte* msg);
// As cmdsay, for a routine message (the "buffer cleared" of every load) that is said again only
// along with others.
void cmdnote(const char* msg);

// One command, or the load at start-up, runs between sayopen and sayclose: its messages on the
// command row are kept while the scope is open. At its close, when a drawing covered what it
// said, the bottom row moves up once more and every message of the scope is said again, in its
// order. A scope opened inside another is part of it: only the outermost close says anything.
// (A pair of calls rather than an object with a destructor: the editor has no unwinding to do,
// and so needs no C++ runtime library.)
void sayopen();
void sayclose();
// The open scopes end without a word: a command abandoned half-way (the tests stop the editor
// so at a wait) says nothing again.
void sayabandon();

// The text rows were drawn over, covering what the open scope said so far.
void saycovered();
// The rows the open scope will take at its close if a drawing covers what it has said so far (0
// when it would say nothing again), so that the drawing can leave them.
int sayrows();

// No scope open, nothing kept, as at start-up.
void sayingboot();

} // namespace vela
