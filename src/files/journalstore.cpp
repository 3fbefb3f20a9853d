// Atomic whole writes and synced appends of the session's journal, and whole reads of journals.
#include "files/journalstore.h"

#include "files/fileio.h"
#include "files/journalplace.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vela {

namespace {

constexpr int readmax = 1 << 18; // bytes of a journal: a header and a log no longer than a text

// The journal file as this session last wrote it, kept open for the records that follow: its
// size, how much of it is records after the header, and the number of the last record.
struct store {
    char ours[pathmax]; // the session's journal, empty when none
    bool adopted;       // ours is a recovered journal, not yet written by this session
    int handle = -1;
    struct stat written; // the file as it stood after that write
    long long size;
    long long logbytes;
    long long records;
};

store st;

char in[readmax]; // a journal being read

const byte* name(const char* path) {
    return bytes(path);
}

// The journal file is no longer kept open: the next write writes it whole.
void letgo() {
    if (st.handle >= 0) sysclose(st.handle);
    st.handle = -1;
}

// The journal file is as the session left it after its last write: no one else has written it or
// put another file in its place since.
bool untouched(const struct stat& now) {
    const struct stat& w = st.written;
    return now.st_dev == w.st_dev && now.st_ino == w.st_ino && now.st_size == w.st_size &&
           now.st_mtim.tv_sec == w.st_mtim.tv_sec && now.st_mtim.tv_nsec == w.st_mtim.tv_nsec;
}

// Writes the journal to a temporary file beside path, synced, then renamed over path; the file
// stays open for the records that follow. The directory is synced too when the journal is new
// there, so that it survives a power cut; a later rename that a power cut loses leaves the
// journal before it, whole.
bool storeas(const char* path, jbytes whole) {
    struct stat was;
    bool fresh = sysstatname(name(path), &was, true) == -1;
    char temp[pathmax + 32];
    std::snprintf(temp, sizeof temp, "%s.new.%d", path, static_cast<int>(getpid()));
    sysremove(name(temp));
    int h = syscreatwhole(name(temp), 0600);
    if (h == -1) return false;
    if (syswrite(h, whole.at, static_cast<long>(whole.len)) != ioresult::ok ||
        syssync(h, false) != ioresult::ok || sysstat(h, &st.written) != 1 ||
        sysrename(name(temp), name(path)) == -1) {
        sysclose(h);
        sysremove(name(temp));
        return false;
    }
    if (fresh) syssyncdir(name(path));
    letgo();
    st.handle = h;
    st.size = whole.len;
    st.logbytes = st.records = 0;
    return true;
}

} // namespace

void storeboot() {
    letgo();
    st.ours[0] = 0;
    st.adopted = false;
}

const char* storedname() {
    return st.ours;
}

void adoptjournal(const char* path) {
    letgo();
    std::snprintf(st.ours, sizeof st.ours, "%s", path);
    st.adopted = true;
}

bool canappend() {
    struct stat now;
    return st.handle >= 0 && !st.adopted && sysstatname(name(st.ours), &now, false) == 1 &&
           untouched(now) && ownjournal(st.ours);
}

long long logbytes() {
    return st.logbytes;
}

long long logrecords() {
    return st.records;
}

bool appendjournal(jbytes record) {
    if (syswrite(st.handle, record.at, static_cast<long>(record.len)) == ioresult::ok &&
        syssync(st.handle, true) == ioresult::ok && sysstat(st.handle, &st.written) == 1) {
        st.size += record.len;
        st.logbytes += record.len;
        ++st.records;
        return true;
    }
    // Left as it is when the cut fails too: recovery ignores a record cut short.
    syscut(st.handle, st.size);
    letgo();
    return false;
}

bool storejournal(const char* base, jbytes whole) {
    for (int i = 0; i < journalnames; ++i) {
        char path[pathmax];
        if (!sysnumbered(base, i, path, sizeof path)) return false;
        bool taken = sysexists(name(path)) == 1 && !ownjournal(path);
        if (taken && !(st.adopted && std::strcmp(path, st.ours) == 0)) continue;
        if (!storeas(path, whole)) return false;
        if (st.ours[0] != 0 && std::strcmp(path, st.ours) != 0 &&
            (st.adopted || ownjournal(st.ours)))
            sysremove(name(st.ours));
        std::snprintf(st.ours, sizeof st.ours, "%s", path);
        st.adopted = false;
        return true;
    }
    return false;
}

void removejournal() {
    if (st.ours[0] != 0 && (st.adopted || ownjournal(st.ours))) {
        sysremove(name(st.ours));
        syssyncdir(name(st.ours));
    }
    letgo();
    st.adopted = false;
    st.ours[0] = 0;
}

jfound readjournal(const char* path, jstate* j) {
    jfound verdict;
    int h = openjournal(path, &verdict);
    if (h < 0) return verdict;
    struct stat now;
    long n = sysstat(h, &now) == 1 && now.st_size < readmax ? sysreadat(h, in, readmax, 0) : 0;
    sysclose(h);
    return parsejournal(in, n > 0 ? n : 0, j) ? jfound::found : jfound::damaged;
}

} // namespace vela
