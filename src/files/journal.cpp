// The journal's entry points: the writes at the idle waits, the removal, what start-up says of a
// file's journals, and the recovery. Its format is journalformat's, its places journalplace's,
// what may be read journaltrust's, its file journalstore's, its schedule journalwhen's and the
// putting back journalrecover's.
#include "files/journal.h"

#include "buffer/linebuf.h"
#include "common/charset.h"
#include "console/keyboard.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/journalformat.h"
#include "files/journalplace.h"
#include "files/journalrecover.h"
#include "files/journalstore.h"
#include "files/journaltrust.h"
#include "files/journalwhen.h"
#include "files/rescue.h"
#include "files/writecmds.h"
#include "lineedit/editline.h"
#include "platform/fsname.h"
#include "status/status.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace vela {

namespace {

constexpr char leftalone[] = "journal of another user left alone";

// The session's journal: whether it is kept, the file it was last written for, whether its
// failure has been said, and the text as it last wrote it (the change of the next record is
// found against that copy).
struct journaling {
    bool on;
    char subject[PATH_MAX];
    bool failureshown; // "journal not written" said since the last success
    byte snap[textmax];
    int snaplen;
};

journaling jn;

// The editor as a journal written now holds it, with the names it gives as absolute paths.
struct gathered {
    jstate s;
    char read[pathmax], write[pathmax], writing[pathmax], replaced[pathmax];
};

gathered now;

const char* str(const byte* b) {
    return reinterpret_cast<const char*>(b);
}

jbytes text(const char* s) {
    return jbytes{s, static_cast<long long>(std::strlen(s))};
}

void gatherread(gathered* g) {
    jstate& s = g->s;
    struct stat st {};
    g->read[0] = 0;
    if (rdhandle != -1) {
        abspath(str(rdname), g->read, pathmax);
        sysstat(rdhandle, &st);
    }
    s.read = text(g->read);
    s.readat = rdhandle != -1 ? systell(rdhandle) : 0;
    s.readsize = st.st_size;
    s.mtimesec = st.st_mtim.tv_sec;
    s.mtimensec = st.st_mtim.tv_nsec;
    s.readdev = static_cast<long long>(st.st_dev);
    s.readino = static_cast<long long>(st.st_ino);
}

void gatherwrite(gathered* g) {
    jstate& s = g->s;
    g->write[0] = g->writing[0] = g->replaced[0] = 0;
    s.length = 0;
    if (wrthandle != -1) {
        abspath(str(wrtname), g->write, pathmax);
        abspath(str(wrtwriting()), g->writing, pathmax);
        abspath(str(wrtpending()), g->replaced, pathmax);
        s.length = systell(wrthandle);
    }
    s.write = text(g->write);
    s.writing = text(g->writing);
    s.replaced = text(g->replaced);
}

// What changed in the text since the journal was written, for a record.
void gatherchange(jstate* s) {
    bufview v = bufstate();
    const byte* t = v.area + v.bufbase;
    jdelta d = textdelta(jn.snap, jn.snaplen, t, v.buffree - v.bufbase);
    s->haschange = d.old != 0 || d.now != 0;
    s->chat = d.at;
    s->chold = d.old;
    s->chlines = lastline;
    s->chbytes = jbytes{reinterpret_cast<const char*>(t + d.at), d.now};
}

// Everything the editor holds, into now.
void gather(const char* subject) {
    jstate& s = now.s;
    s = jstate{};
    s.version = journalversion;
    s.pid = getpid();
    s.host = sessionhost();
    s.started = sessionstart();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    s.time = ts.tv_sec;
    s.timens = ts.tv_nsec;
    s.dos = syswritestyle() == linestyle::dos ? 1 : 0;
    s.utf8 = textcharset() == charset::utf8 ? 1 : 0;
    s.hasset = true;
    s.file = text(subject);
    gatherread(&now);
    gatherwrite(&now);
    s.line = curline;
    s.col = lncur;
    s.editline = lndirty ? curline : 0;
    s.edit = jbytes{reinterpret_cast<const char*>(lnbuf), lndirty ? lnlen : 0};
    bufview v = bufstate();
    s.lines = lastline;
    s.text = jbytes{reinterpret_cast<const char*>(v.area + v.bufbase), v.buffree - v.bufbase};
    gatherchange(&s);
}

// Writes the journal: a record of the changes at its end while the log stays no longer than the
// text, else (or when that fails) the whole journal anew, beside the file or in the state
// directory.
bool store(const char* subject) {
    gather(subject);
    if (std::strcmp(subject, jn.subject) == 0 && canappend() &&
        buildrecord(now.s, logrecords() + 1)) {
        jbytes record = builtjournal();
        if (logbytes() + record.len <= now.s.text.len && appendjournal(record)) return true;
    }
    if (!buildhead(now.s)) return false;
    char base[pathmax];
    return (besidepath(subject, base, sizeof base) && storejournal(base, builtjournal())) ||
           (statepath(subject, base, sizeof base, true) && storejournal(base, builtjournal()));
}

// The journal on disk now holds the text as it is.
void keepsnapshot() {
    bufview v = bufstate();
    jn.snaplen = v.buffree - v.bufbase;
    std::memcpy(jn.snap, v.area + v.bufbase, static_cast<std::size_t>(jn.snaplen));
    keepbuilt();
}

// The session's journal is removed.
void dropjournal() {
    removejournal();
    journalstale();
}

// What the journals of a file say: the process that still edits it, the newest journal left by
// one that has ended (its time and path), the first file of the user in their places that is no
// journal, and the first thing there that is left alone (another user's, a symlink ...).
struct survey {
    long long running = -1;
    long long newest = -1, newestns = 0;
    char newestpath[pathmax] = "";
    char damaged[pathmax] = "";
    char foreign[pathmax] = "";
};

bool later(const jstate& j, long long sec, long long ns) {
    return j.time > sec || (j.time == sec && j.timens > ns);
}

void look(const char* file, survey* s) {
    char subject[PATH_MAX];
    abspath(file, subject, sizeof subject);
    journalplaces(subject, [&](const char* path) {
        jstate j;
        jfound r = readjournal(path, &j);
        if (r == jfound::damaged && s->damaged[0] == 0)
            std::snprintf(s->damaged, sizeof s->damaged, "%s", path);
        if (r == jfound::foreign && s->foreign[0] == 0)
            std::snprintf(s->foreign, sizeof s->foreign, "%s", path);
        if (r != jfound::found) return false;
        if (writerruns(j)) {
            s->running = j.pid;
        } else if (later(j, s->newest, s->newestns)) {
            s->newest = j.time;
            s->newestns = j.timens;
            std::snprintf(s->newestpath, sizeof s->newestpath, "%s", path);
        }
        return false;
    });
}

} // namespace

void journalon(int flag) {
    jn.on = flag == 1;
    trustboot();
    storeboot();
    recoverboot();
    whenboot();
    forgetbuilt();
    jn.subject[0] = 0;
    jn.failureshown = false;
    jn.snaplen = 0;
}

int journalwrite() {
    char subject[PATH_MAX];
    journalsubject(subject, sizeof subject);
    bool stored = store(subject);
    wrotejournal(stored);
    if (!stored) {
        if (!jn.failureshown) showmsg("journal not written");
        jn.failureshown = true;
        return -1;
    }
    std::snprintf(jn.subject, sizeof jn.subject, "%s", subject);
    jn.failureshown = false;
    keepsnapshot();
    return 1;
}

void journalidle() {
    if (!jn.on) return;
    if (rescueneeded() == 0) {
        if (storedname()[0] != 0) {
            kbdpace(0); // the screen first: the removal waits for the directory to be synced
            dropjournal();
        }
        nothingunsaved();
        return;
    }
    if (writedue()) journalwrite();
}

void journaldone() {
    if (jn.on) dropjournal();
}

const char* journalname() {
    return storedname();
}

void journalnotice(const char* file, char* said, int size) {
    said[0] = 0;
    if (!jn.on) return;
    survey s;
    look(file, &s);
    // Without a file, the session of this directory that has none.
    byte name[80];
    pcshowname(file, name, sizeof name);
    const char* what = file[0] ? str(name) : "a text without a file here";
    const char* arg = file[0] ? " " : "";
    if (s.running > 0) {
        std::snprintf(said, static_cast<std::size_t>(size), "%s is being edited by process %lld",
                      what, s.running);
    } else if (s.newest >= 0) {
        char t[40];
        saytime(s.newest, t, sizeof t);
        std::snprintf(said, static_cast<std::size_t>(size),
                      "journal from %s: vela --recover%s%s brings it back", t, arg,
                      file[0] ? str(name) : "");
    } else if (s.foreign[0] != 0) {
        std::snprintf(said, static_cast<std::size_t>(size), "%s", leftalone);
    }
}

int journalfind(const char* file, char* why, int size) {
    survey s;
    look(file, &s);
    if (takejournal(s.newestpath)) return 1;
    const char* what = file[0] ? file : "this directory";
    if (s.running > 0)
        std::snprintf(why, static_cast<std::size_t>(size), "%s is being edited by process %lld",
                      what, s.running);
    else if (s.foreign[0] != 0)
        std::snprintf(why, static_cast<std::size_t>(size), "%s: %s", leftalone, s.foreign);
    else if (s.damaged[0] != 0)
        std::snprintf(why, static_cast<std::size_t>(size),
                      "the journal %s is damaged or not a journal; it is left as it is", s.damaged);
    else
        std::snprintf(why, static_cast<std::size_t>(size), "no journal of %s", what);
    return -1;
}

void journalrecover() {
    recoverjournal();
}

void journalresume() {
    resumecursor();
}

} // namespace vela
