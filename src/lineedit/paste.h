// Pasted text in edit and insert mode: it goes in at the cursor as if typed in insert mode, each
// line break splitting the line there, and the screen is drawn once when the paste has ended.
// Text that does not fit stops the paste, and an error report tells how far it went.
#pragma once

namespace vela {

// Takes the paste that the keyboard has just announced (key::paste) and puts its text in at the
// cursor. The cursor ends after the last character that went in.
void lnpaste();

} // namespace vela
