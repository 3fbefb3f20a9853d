// The places and names of journals.
#include "files/journalplace.h"

#include "files/fileio.h"
#include "files/filestate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vela {

namespace {

const char* str(const byte* b) {
    return reinterpret_cast<const char*>(b);
}

// The state directory, made when missing and make is set (only its owner may enter it).
bool statedir(char* dest, int size, bool make) {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    int n;
    // A relative XDG_STATE_HOME is passed over as if unset, and HOME is tried next.
    if (xdg && xdg[0] == '/')
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/vela", xdg);
    else if (home && home[0] != 0)
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/.local/state/vela", home);
    else
        return false;
    // snprintf returns the length it wanted, so n >= size means the path was cut short and must
    // not be used.
    if (n <= 0 || n >= size) return false;
    if (!make) return true;
    // Makes each parent in turn by ending the string at its slash for a moment: /home/u/.local
    // gives /home, then /home/u. Starting at dest + 1 skips the root's slash, which would leave an
    // empty name. Results are ignored, since most parents usually exist already.
    for (char* p = dest + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = 0;
        sysmkdir(bytes(dest), 0700);
        *p = '/';
    }
    sysmkdir(bytes(dest), 0700);
    return true;
}

} // namespace

void abspath(const char* name, char* dest, int size) {
    int n;
    // An empty name stays empty, so that "no file" is not turned into the working directory.
    if (name[0] == 0 || name[0] == '/') {
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s", name);
    } else {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
        n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/%s", cwd, name);
    }
    if (n < 0 || n >= size) dest[0] = 0;
}

void journalsubject(char* dest, int size) {
    const char* s = lastread[0] != NUL ? str(lastread) : wrtname[0] != NUL ? str(wrtname) : "";
    abspath(s, dest, size);
}

bool besidepath(const char* subject, char* dest, int size) {
    if (subject[0] == 0) return false;
    const char* slash = std::strrchr(subject, '/');
    // For /a.txt the length is 0 and the format's own slash gives /.a.txt.vela-journal.
    int dirlen = slash ? static_cast<int>(slash - subject) : 0;
    const char* base = slash ? slash + 1 : subject;
    int n = std::snprintf(dest, static_cast<std::size_t>(size), "%.*s/.%s.vela-journal", dirlen,
                          subject, base);
    // An empty base means the subject ended in a slash and names no file.
    return n > 0 && n < size && base[0] != 0;
}

bool statepath(const char* subject, char* dest, int size, bool make) {
    char dir[PATH_MAX];
    if (!statedir(dir, sizeof dir, make)) return false;
    char key[PATH_MAX + 2];
    int k;
    if (subject[0] != 0) {
        k = std::snprintf(key, sizeof key, "%s", subject);
    } else {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return false;
        // The closing slash keeps a session without a file in /home/u (%home%u%) apart from a file
        // of that path (%home%u).
        k = std::snprintf(key, sizeof key, "%s/", cwd);
    }
    if (k < 0 || k >= static_cast<int>(sizeof key)) return false;
    // A key must be a single file name, so no slash may remain: /home/u/a.txt becomes
    // %home%u%a.txt.
    for (char* p = key; *p; ++p)
        if (*p == '/') *p = '%';
    int n = std::snprintf(dest, static_cast<std::size_t>(size), "%s/%s.vela-journal", dir, key);
    return n > 0 && n < size;
}

} // namespace vela
