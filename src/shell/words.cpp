// The words of the command line, read into what they ask for.
#include "shell/words.h"

#include <cstring>

namespace vela {

namespace {

enum class opt { end, help, version, recover, printer, utf8, cp437, line };

// The options. A name that ends in '=' or '+' takes the rest of its word as its value.
struct option {
    const char* name;
    opt what;
};

const option options[] = {
    {"--", opt::end},
    {"-h", opt::help},
    {"--help", opt::help},
    {"-V", opt::version},
    {"--version", opt::version},
    {"--recover", opt::recover},
    {"--printer=", opt::printer},
    {"--utf8", opt::utf8},
    {"--cp437", opt::cp437},
    {"+", opt::line},
};

// The option the word names, or nullptr.
const option* optionof(const char* word) {
    for (const option& o : options) {
        std::size_t n = std::strlen(o.name);
        bool value = o.name[n - 1] == '=' || o.name[n - 1] == '+';
        if (value ? std::strncmp(word, o.name, n) == 0 : std::strcmp(word, o.name) == 0) return &o;
    }
    return nullptr;
}

// The line of a word +N (line 0 counts as line 1, a line past lastlineword as that one) or of
// + alone (the last line); 0 when the word is neither.
int lineof(const char* word) {
    if (word[1] == 0) return lastlineword;
    int n = 0;
    for (const char* p = word + 1; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return 0;
        n = n * 10 + (*p - '0');
        if (n > lastlineword) n = lastlineword;
    }
    return n < 1 ? 1 : n;
}

startwords refuse(startwords w, const char* word, const char* why) {
    w.what = ask::refused;
    w.bad = word;
    w.why = why;
    return w;
}

} // namespace

startwords readwords(int argc, const char* const* argv) {
    startwords w;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const option* o = options ? optionof(a) : nullptr;
        if (o && o->what == opt::end) {
            options = false;
        } else if (o && (o->what == opt::help || o->what == opt::version)) {
            w.what = o->what == opt::help ? ask::help : ask::version;
            return w;
        } else if (o && o->what == opt::recover) {
            w.recover = true;
        } else if (o && o->what == opt::printer) {
            w.printer = a + std::strlen(o->name);
        } else if (o && (o->what == opt::utf8 || o->what == opt::cp437)) {
            w.holdset = true;
            w.set = o->what == opt::utf8 ? charset::utf8 : charset::cp437;
        } else if (o) {
            int line = lineof(a);
            if (line == 0) return refuse(w, a, "not a line number");
            w.line = line;
        } else if (options && a[0] == '-' && a[1] == '-') {
            return refuse(w, a, "unknown option");
        } else if (!w.file) {
            w.file = a;
        }
    }
    if (w.recover && w.line != 0) return refuse(w, "--recover", "cannot start on a line (+N)");
    return w;
}

} // namespace vela
