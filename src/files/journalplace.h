// Where the journals of a file go: beside it as .NAME.vela-journal, or in the state directory
// ($XDG_STATE_HOME/vela/, by default ~/.local/state/vela/) under a name made of the file's full
// path, when there is no file or its directory cannot be written. Each place has the numbered
// names NAME.1 to NAME.9 after it, for the journals of other editors.
#pragma once

#include "files/fileio.h"

#include <climits>

namespace vela {

inline constexpr int journalnames = 10;       // a journal's name, then .1 to .9
inline constexpr int pathmax = PATH_MAX + 64; // bytes of a journal's path

// The name as an absolute path (the names of a session are relative to its directory); empty
// when that does not fit.
void abspath(const char* name, char* dest, int size);
// The file the text is of, as an absolute path: the file last opened as the read file, else the
// write file; empty when there is neither.
void journalsubject(char* dest, int size);
// Beside the file: DIR/.NAME.vela-journal; false when there is no file or the name does not fit.
bool besidepath(const char* subject, char* dest, int size);
// In the state directory (made, only its owner may enter it, when make is set): the full path
// with each "/" as "%" (the directory for a session without a file, ended by "%"); false when
// there is no state directory or the name does not fit.
bool statepath(const char* subject, char* dest, int size, bool make);
// Calls fn with each name the subject's journals may have, in order (beside it, then in the state
// directory, each with its numbered names), until it returns true.
template <typename F>
void journalplaces(const char* subject, F fn) {
    char base[2][pathmax];
    bool have[2] = {besidepath(subject, base[0], pathmax),
                    statepath(subject, base[1], pathmax, false)};
    for (int b = 0; b < 2; ++b) {
        if (!have[b]) continue;
        for (int i = 0; i < journalnames; ++i) {
            char path[pathmax];
            if (sysnumbered(base[b], i, path, sizeof path) && fn(path)) return;
        }
    }
}

} // namespace vela
