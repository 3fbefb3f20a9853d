// The questions asked on the command row before something is lost: unsaved text thrown away, a
// read file left unread. Commands of command mode and the file commands ask them alike.
#pragma once

namespace vela {

// 1 when the user may go on: the buffer is unchanged, or the answer to the question is y.
int confirmloss();
// The question in bold on the command row; 1 when the answer is y or Y, else 0 after
// "cancelled".
int confirm(const char* question);
// The question in bold on the command row and the key typed as its answer, shown after it; the
// cursor stays on that row.
int ask(const char* question);

} // namespace vela
