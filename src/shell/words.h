// The words of the command line: the options, the line to start on and the file to load. Read
// here, apart from the process, so that what the words ask for can be tested without one.
#pragma once

#include "common/charset.h"

namespace vela {

// What the words ask for: the editor, the usage text, the version, or nothing (refused).
enum class ask { edit, help, version, refused };

// The line a word +N past the end asks for: the end position, which start-up takes to mean the
// last line (as "+" alone does).
inline constexpr int lastlineword = 32000;

struct startwords {
    ask what = ask::edit;
    const char* file = nullptr;    // the first file word; later ones are ignored
    int line = 0;                  // the line to start on, 1 to lastlineword; 0 when none
    const char* printer = nullptr; // the destination of --printer=, nullptr when not given
    bool recover = false;          // --recover
    bool holdset = false;          // --utf8 or --cp437 (the last one given) holds the set:
    charset set = charset::cp437;  // this one
    const char* bad = nullptr;     // the word refused
    const char* why = nullptr;     // why it was refused: "unknown option", ...
};

// Reads the words argv[1] to argv[argc - 1] in order. Options (-h, --help, -V, --version,
// --recover, --printer=DEST, --utf8, --cp437) and +N count until the word --; every word after it
// is a file word. -h and -V end the reading; so does a word that is refused: a --word that is no
// option, a word starting with + that is not +N, or +N together with --recover. Of several +N the
// last one counts.
startwords readwords(int argc, const char* const* argv);

} // namespace vela
