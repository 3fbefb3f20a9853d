// File names between the editor's code page 437 bytes and the file system: the locale decides
// whether they are turned into UTF-8 and back.
#include "platform/cp437.h"
#include "platform/fsname.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace vela {
namespace {

// The locale's character set for the life of the object.
struct locale {
    // setlocale returns null when the system does not have the named locale and then leaves the
    // current one in force, so each test asserts ok before it relies on the character set.
    explicit locale(const char* name) { ok = std::setlocale(LC_ALL, name) != nullptr; }
    // Goes back to "C", not to the locale that was set before, so two of these objects must not be
    // nested: the end of the inner one would leave the outer one's scope in "C".
    ~locale() { std::setlocale(LC_ALL, "C"); }
    bool ok;
};

const std::uint8_t* typed(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.c_str());
}

// size is the room pcfsname is told of and may not exceed the 256 bytes of out; a smaller one
// tests the limit. A negative result comes back as "(too long)", so a refusal can be compared like
// a name.
std::string fsname(const std::string& name, bool textutf8, int size = 256) {
    char out[256];
    int n = pcfsname(typed(name), out, size, textutf8);
    return n < 0 ? "(too long)" : std::string(out, static_cast<std::size_t>(n));
}

std::string showname(const std::string& name, int size = 256) {
    std::uint8_t out[256];
    int n = pcshowname(name.c_str(), out, size);
    // The count leaves out the NUL, which must stand right after the last byte shown.
    EXPECT_EQ(out[n], 0);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

TEST(fsname, only_a_utf8_locale_turns_a_code_page_text_name_into_utf8) {
    struct {
        const char* what;
        const char* localename;
        bool textutf8;
        std::string name, disk;
    } cases[] = {
        {"ASCII passes", "C.UTF-8", false, "notes/a.txt", "notes/a.txt"},
        {"a glyph becomes its UTF-8", "C.UTF-8", false, "caf\x82", "caf\xc3\xa9"},
        {"box drawing takes three bytes", "C.UTF-8", false, "\xc9\xcd", "\xe2\x95\x94\xe2\x95\x90"},
        {"a name typed in a UTF-8 text is UTF-8 already", "C.UTF-8", true, "caf\xc3\xa9",
         "caf\xc3\xa9"},
        {"without UTF-8 the bytes pass", "C", false, "caf\x82", "caf\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so the next case starts from "C" again.
        locale l(c.localename);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(pcutf8(), std::string(c.localename) == "C.UTF-8" ? 1 : 0);
        EXPECT_EQ(fsname(c.name, c.textutf8), c.disk);
    }
}

// The room is counted in the bytes the file system gets, the NUL included.
TEST(fsname, a_name_that_does_not_fit_is_refused_not_cut) {
    locale l("C.UTF-8");
    ASSERT_TRUE(l.ok);
    // 82h becomes two bytes, so the name takes 2 + 2 and the NUL makes 5: an exact fit, which a
    // room of 4 refuses.
    EXPECT_EQ(fsname("ab\x82", false, 5), "ab\xc3\xa9");
    EXPECT_EQ(fsname("ab\x82", false, 4), "(too long)");
    EXPECT_EQ(fsname("abc", false, 3), "(too long)");
}

TEST(fsname, a_name_from_the_disk_shows_as_code_page_bytes_or_question_marks) {
    struct {
        const char* what;
        std::string disk, shown;
    } cases[] = {
        {"ASCII", "notes.txt", "notes.txt"},
        {"a character of the code page", "caf\xc3\xa9", "caf\x82"},
        {"one the code page lacks", "\xe4\xb8\xad.txt", "?.txt"},
        {"the glyph of a control byte is not taken back", "\xe2\x98\xba", "?"},
        {"a byte that starts nothing",
         "a\xff"
         "b",
         "a?b"},
        {"a sequence cut short, byte by byte", "\xe2\x95", "??"},
        {"an overlong form", "\xc0\xaf", "??"},
        {"a surrogate", "\xed\xa0\x80", "???"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
    };
    locale l("C.UTF-8");
    ASSERT_TRUE(l.ok);
    for (const auto& c : cases) EXPECT_EQ(showname(c.disk), c.shown) << c.what;
}

TEST(fsname, without_utf8_a_disk_name_shows_as_its_bytes) {
    locale l("C");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(showname("caf\xc3\xa9\xff"), "caf\xc3\xa9\xff");
}

TEST(fsname, a_shown_name_stops_at_the_room_given) {
    locale l("C.UTF-8");
    ASSERT_TRUE(l.ok);
    // The room counts shown bytes, not disk bytes: c, a, f, 82h and the NUL fill the 5, and the s
    // is left off.
    EXPECT_EQ(showname("caf\xc3\xa9s", 5), "caf\x82");
    // A room of 1 holds the NUL alone.
    EXPECT_EQ(showname("abc", 1), "");
}

// What the file system gets back from a typed byte shows as that byte again.
TEST(fsname, every_typed_byte_comes_back_from_the_disk_as_itself) {
    locale l("C.UTF-8");
    ASSERT_TRUE(l.ok);
    // Starts at 20h because the glyph of a control byte comes back as a question mark, not as the
    // byte.
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F) continue; // typed, it is a key
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(showname(fsname(one, false)), one) << b;
    }
}

} // namespace
} // namespace vela
