// The line buffer and its block operations against a plain model (the lines as strings, the
// current line and the changed flag): seeded random sequences of operations applied to both,
// with the buffer's invariants and its text compared after every step. Sequences start from a
// few lines, from a text just below the byte ceiling, or from a text just below the line limit.
// Operations that the model expects to be refused get a key for their report to take.
#include "support/harness.h"

#include "support/bufarea.h"

#include "buffer/block.h"
#include "buffer/linebuf.h"
#include "console/keyboard.h"
#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vela::test {
namespace {

constexpr int ceiling = 1 + buftextsize; // bufceil as an offset into the area

struct model {
    std::vector<std::string> lines;
    int cur = 1;
    int dirty = 0;
    long size = 0; // bytes of the text, CRs included

    int last() const { return static_cast<int>(lines.size()); }
    long freeat() const { return 1 + size; }
    int clamp(int n) const { return std::max(1, std::min(n, last() + 1)); }
    bool fits(long n) const { return freeat() + n < ceiling; }
    bool fitsreserve(long n) const { return freeat() + n <= bufareasize; }
    bool linesfor(int n) const { return last() + n <= bufmaxlines; }
    long bytes(int from, int count) const {
        long n = 0;
        for (int i = from; i < from + count; ++i) n += static_cast<long>(lines[i - 1].size()) + 1;
        return n;
    }
    void insert(int at, const std::vector<std::string>& block) {
        for (const std::string& s : block) size += static_cast<long>(s.size()) + 1;
        lines.insert(lines.begin() + (at - 1), block.begin(), block.end());
    }
    // One line of len bytes in before the current line: only an empty line appended at the end
    // leaves the changed flag alone.
    void insertone(const std::string& s) {
        insert(cur, {s});
        if (!(s.empty() && cur >= last())) dirty = 1;
    }
};

struct random {
    std::mt19937 gen;
    explicit random(unsigned seed) : gen(seed) {}
    int below(int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // A line: often empty or of the greatest length; any byte but CR.
    std::string text() {
        int k = below(10);
        std::string s(static_cast<std::size_t>(k == 0 ? 0 : k == 1 ? 80 : below(12)), ' ');
        for (char& c : s) {
            int b = below(256);
            c = static_cast<char>(b == CR ? 'x' : b);
        }
        return s;
    }
    // A line number around the text, now and then the end position by 32000.
    int line(const model& m) { return below(12) == 0 ? 32000 : between(-1, m.last() + 2); }
    // A count of lines, now and then one that reaches past the end of the text.
    int count(const model& m) {
        int k = below(64);
        return k == 0 ? 32000 : k < 8 ? m.last() + between(0, 3) : between(-1, 4);
    }
};

// One step as it was done, for the report of a failing sequence.
struct record {
    const char* op = "";
    int x = 0, y = 0, z = 0; // the arguments; for a text, its length
    int result = 0;
    const char* wrong = nullptr; // what differed from the model in the step itself
};

std::string image; // the text the model expects, as the area holds it

// The first difference between the buffer and the model, or nullptr when there is none.
const char* difference(const model& m, bool grewnormally) {
    bufview v = bufstate();
    if (v.area[0] != CR) return "the sentinel CR is overwritten";
    if (v.bufbase != 1 || v.bufceil != ceiling) return "bufbase or bufceil moved";
    if (lastline != m.last()) return "lastline differs";
    if (curline != m.cur) return "curline differs";
    if (bufchanged() != m.dirty) return "bufdirty differs";
    if (v.buffree != m.freeat()) return "buffree differs";
    if (v.buffree > bufareasize) return "the text runs past the reserve";
    if (grewnormally && v.buffree >= v.bufceil) return "normal growth reached bufceil";
    // The image holds one CR after each line and none inside one, so equal bytes also mean
    // that the text holds exactly lastline CRs, the last at buffree - 1.
    image.clear();
    long p = v.bufbase;
    for (int i = 1; i <= m.last(); ++i) {
        if (i < m.cur) p += static_cast<long>(m.lines[i - 1].size()) + 1;
        image += m.lines[i - 1];
        image += '\r';
    }
    if (std::memcmp(v.area + v.bufbase, image.data(), image.size()) != 0) return "the text differs";
    if (v.bufp != p) return "bufp is not the start of line curline";
    if (headlesspending() != 0) return "a report the model expected did not take its key";
    return nullptr;
}

byte pickarea[bufareasize + 1];

// How often the sequences reached the states they are there to test.
struct {
    int refusedforbytes, refusedforlines, forcedpastceiling, forcedrefused;
    int lastbytebelowceiling, copiesintotherun;
} reached;

// Near the ceiling, now and then a line that takes exactly the last byte below bufceil (or of
// the reserve, once the text is past bufceil), or one byte more.
std::string sized(random& r, const model& m, bool nearceiling) {
    if (!nearceiling || r.below(3) != 0) return r.text();
    long n = (m.freeat() < ceiling - 1 ? ceiling : bufareasize + 1) - 2 - m.freeat();
    n = std::clamp(n + r.between(0, 1), 0L, 300L);
    return std::string(static_cast<std::size_t>(n), 'n');
}

// One random operation on both.
record step(random& r, model& m, bool nearceiling, bool& grewnormally) {
    record d;
    int expect = 1;
    long sizebefore = m.size;
    // A refused operation reports an error, which waits for a key.
    auto refused = [&](bool forlines) {
        press(key::tocommand);
        expect = -1;
        ++(forlines ? reached.refusedforlines : reached.refusedforbytes);
    };
    switch (r.below(13)) {
    case 0: {
        std::string s = sized(r, m, nearceiling);
        d = {"insert", len(s)};
        if (!m.linesfor(1) || !m.fits(len(s) + 1))
            refused(!m.linesfor(1));
        else
            m.insertone(s);
        d.result = bufinsert(of(s), len(s));
        break;
    }
    case 1: {
        std::string s = sized(r, m, nearceiling);
        d = {"replace", len(s)};
        if (m.cur > m.last()) {
            if (!m.linesfor(1) || !m.fits(len(s) + 1))
                refused(!m.linesfor(1));
            else
                m.insertone(s);
        } else {
            long old = static_cast<long>(m.lines[m.cur - 1].size()) + 1, now = len(s) + 1;
            if (now > old && !m.fits(now - old)) {
                refused(false);
            } else {
                m.size += now - old;
                m.lines[m.cur - 1] = s;
                m.dirty = 1;
            }
        }
        d.result = bufreplace(of(s), len(s));
        break;
    }
    case 2: {
        int n = r.between(-1, 4);
        d = {"remove", n};
        if (n > 0) {
            int k = std::min(n, m.last() - m.cur + 1);
            m.size -= m.bytes(m.cur, k);
            m.lines.erase(m.lines.begin() + (m.cur - 1), m.lines.begin() + (m.cur - 1 + k));
        }
        m.dirty = 1;
        d.result = bufremove(n);
        break;
    }
    case 3: {
        int n = r.line(m);
        d = {"seek", n};
        m.cur = m.clamp(n);
        d.result = bufseek(n);
        break;
    }
    case 4:
        d = {"up"};
        m.cur = std::max(1, m.cur - 1);
        d.result = bufup();
        break;
    case 5:
        d = {"down"};
        m.cur = std::min(m.last() + 1, m.cur + 1);
        d.result = bufdn();
        break;
    case 6: {
        int a = r.line(m), b = r.line(m), n = r.count(m);
        d = {"copy lines (from, to, count)", a, b, n};
        int ca = m.clamp(a), cb = m.clamp(b), copied = -1, want = 0;
        if (ca != cb && n > 0) {
            int k = std::min(n, m.last() - ca + 1);
            if (k == 0) {
                m.cur = m.last() + 1; // where measuring the run ended
            } else if (!m.fits(m.bytes(ca, k)) || !m.linesfor(k)) {
                refused(!m.linesfor(k));
                m.cur = cb;
            } else {
                if (ca < cb && cb < ca + k) ++reached.copiesintotherun;
                std::vector<std::string> run(m.lines.begin() + (ca - 1),
                                             m.lines.begin() + (ca - 1 + k));
                m.insert(cb, run);
                m.cur = 1;
                m.dirty = 1;
                want = k;
            }
        }
        d.result = bufcopylines(a, b, n, &copied);
        if (copied != want) d.wrong = "the count of lines copied";
        break;
    }
    case 7: {
        int a = r.line(m), n = r.count(m);
        d = {"pick (from, count)", a, n};
        std::string want;
        if (n > 0) {
            int ca = m.clamp(a), k = std::min(n, m.last() - ca + 1);
            for (int i = ca; i < ca + k; ++i) want += m.lines[i - 1] + '\r';
            m.cur = k == 0 ? m.last() + 1 : ca;
        }
        std::memset(pickarea, '#', want.size() + 1);
        d.result = bufpick(pickarea, a, n);
        if (std::memcmp(pickarea, want.data(), want.size()) != 0 || pickarea[want.size()] != '#')
            d.wrong = "the bytes picked";
        break;
    }
    case 8: {
        std::vector<std::string> block(static_cast<std::size_t>(r.below(4)));
        std::string bytes;
        for (std::string& s : block) bytes += (s = r.text()) + '\r';
        int k = static_cast<int>(block.size());
        d = {"put (lines, bytes)", k, len(bytes)};
        if (k > 0) {
            if (!m.fits(len(bytes)) || !m.linesfor(k)) {
                refused(!m.linesfor(k));
            } else {
                m.insert(m.cur, block);
                m.cur = 1;
                m.dirty = 1;
            }
        }
        d.result = bufput(of(bytes), len(bytes), k);
        break;
    }
    case 9: {
        std::string s = sized(r, m, nearceiling);
        d = {"forced insert", len(s)};
        if (!m.linesfor(1) || !m.fitsreserve(len(s) + 1)) {
            refused(!m.linesfor(1));
            ++reached.forcedrefused;
        } else {
            if (!m.fits(len(s) + 1)) {
                expect = -1; // in, with the caution on the command row
                ++reached.forcedpastceiling;
            }
            m.insertone(s);
        }
        d.result = bufinsertforced(of(s), len(s));
        sizebefore = m.size;
        break;
    }
    case 10:
        d = {"check for a forced line"};
        if (!m.linesfor(1) || !m.fitsreserve(bufmaxline)) refused(!m.linesfor(1));
        d.result = bufcanforce();
        break;
    case 11: {
        int max = r.between(0, 100);
        d = {"copy the line out (max)", max};
        byte dest[100];
        std::string want = m.cur > m.last() ? "" : m.lines[m.cur - 1];
        d.result = bufcopyline(dest, max);
        expect = len(want);
        if (std::memcmp(dest, want.data(), static_cast<std::size_t>(std::min(max, expect))) != 0)
            d.wrong = "the bytes copied";
        break;
    }
    default:
        d = {"saved"};
        bufsaved();
        m.dirty = 0;
        expect = 0;
        break;
    }
    grewnormally = m.size > sizebefore;
    if (grewnormally && m.freeat() == ceiling - 1) ++reached.lastbytebelowceiling;
    if (!d.wrong && d.result != expect) d.wrong = "the result";
    return d;
}

enum class startkind { few, nearceiling, nearlinelimit };

// The starting text of a sequence, put in through the buffer and mirrored in the model.
void start(random& r, model& m, startkind kind) {
    auto append = [&](const std::string& s) {
        bufseek(32000);
        bufinsert(of(s), len(s));
        m.cur = m.last() + 1;
        m.insertone(s);
    };
    for (int i = r.below(8); i > 0; --i) append(r.text());
    if (kind == startkind::nearceiling) {
        // 1 to 300 bytes left below bufceil.
        long spare = r.between(1, 300), rest;
        while ((rest = ceiling - m.freeat() - spare) > 0)
            append(std::string(static_cast<std::size_t>(std::min(80L, rest - 1)), 'f'));
    } else if (kind == startkind::nearlinelimit) {
        int lines = bufmaxlines - r.below(4);
        while (m.last() < lines) append("");
    }
    if (r.below(2) == 0) {
        bufsaved();
        m.dirty = 0;
    }
    m.cur = m.clamp(r.line(m));
    bufseek(m.cur);
}

std::string described(const std::vector<record>& log) {
    std::ostringstream out;
    for (const record& d : log)
        out << "\n  " << d.op << ' ' << d.x << ' ' << d.y << ' ' << d.z << " -> " << d.result
            << (d.wrong ? " (wrong: " : "") << (d.wrong ? d.wrong : "") << (d.wrong ? ")" : "");
    return out.str();
}

TEST(bufmodel, random_sequences_agree_with_the_model) {
    constexpr unsigned seed = 20240611;
    constexpr int sequences = 2000, steps = 30;
    std::vector<record> log;
    log.reserve(steps);
    for (int q = 0; q < sequences; ++q) {
        boot();
        scrgoto(0, 24); // as in command mode, where the caution of a forced line is shown
        random r(seed + static_cast<unsigned>(q));
        model m;
        startkind kind = q % 500 == 0  ? startkind::nearlinelimit
                         : q % 40 == 1 ? startkind::nearceiling
                                       : startkind::few;
        start(r, m, kind);
        log.clear();
        const char* wrong = difference(m, false);
        for (int i = 0; i < steps && !wrong; ++i) {
            bool grewnormally = false;
            try {
                log.push_back(step(r, m, kind == startkind::nearceiling, grewnormally));
                wrong = log.back().wrong ? log.back().wrong : difference(m, grewnormally);
            } catch (const std::exception&) {
                log.push_back(record{"(interrupted: a report the model did not expect)"});
                wrong = "an unexpected report";
            }
        }
        if (wrong) {
            FAIL() << "sequence " << q << " (seed " << seed << " + " << q << "), step "
                   << log.size() << ": " << wrong << described(log);
        }
    }
    EXPECT_GT(reached.refusedforbytes, 0);
    EXPECT_GT(reached.refusedforlines, 0);
    EXPECT_GT(reached.forcedpastceiling, 0);
    EXPECT_GT(reached.forcedrefused, 0);
    EXPECT_GT(reached.lastbytebelowceiling, 0);
    EXPECT_GT(reached.copiesintotherun, 0);
}

} // namespace
} // namespace vela::test
