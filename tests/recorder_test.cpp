// Record and replay: the recorder's state table, the 198-code limit, the 0 at the end of each
// pass, the pass count, a key during a replay, and keystop's blank pause.
#include "support/harness.h"

#include "console/keyboard.h"
#include "console/recorder.h"
#include "console/screen.h"
#include "platform/pcgrid.h"
#include "status/status.h"

#include <string>
#include <vector>

namespace vela::test {
namespace {

// Keys are queued with press or typeahead and taken with getkey, and the tests compare the codes
// it hands out with the recorder's state, the stored codes and the status line message. While a
// recording is open, getkey stores what it returns; during a replay it returns the stored codes
// and then a 0 for each pass. A key queued with press is found only by a call that waits, one
// queued with typeahead also by a mere look at the keyboard, which is what can interrupt a replay.
// The recorder's state outlives a single call, so tests that run several cases call boot between
// them.
struct recorder : fixture {};

// Takes n codes from getkey.
std::vector<int> take(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(getkey());
    return v;
}

// Records the codes with grey minus before and after, through getkey.
void record(std::initializer_list<int> codes) {
    // Both grey minus keys come back from getkey like other codes, so they are part of the
    // expected list although neither is stored.
    press(key::record);
    press(codes);
    press(key::record);
    std::vector<int> want{key::record};
    want.insert(want.end(), codes);
    want.push_back(key::record);
    ASSERT_EQ(take(static_cast<int>(want.size())), want);
}

// getkey returns the replay key itself first; the recorded codes begin with the next call. A
// failed ASSERT leaves only this helper, and the calling test runs on.
void startreplay() {
    press(key::replay);
    ASSERT_EQ(getkey(), key::replay);
}

TEST_F(recorder, starts_idle_with_an_empty_recording_and_count_1) {
    recstate s = recorderstate();
    EXPECT_EQ(s.recording, 0);
    EXPECT_EQ(s.replaying, 0);
    EXPECT_EQ(s.replaycount, 1);
    EXPECT_EQ(s.recbuf[0], 0);
}

TEST_F(recorder, grey_minus_starts_and_ends_a_recording) {
    press(key::record);
    EXPECT_EQ(getkey(), key::record);
    EXPECT_EQ(recorderstate().recording, 1);
    EXPECT_EQ(message(), "record");
    EXPECT_EQ(text(0).substr(60), "record");

    press({'a', key::lineup, 200});
    EXPECT_EQ(take(3), (std::vector<int>{'a', key::lineup, 200}));
    // recidx counts the stored codes: three here, with the opening grey minus left out.
    EXPECT_EQ(recorderstate().recidx, 3);

    press(key::record);
    EXPECT_EQ(getkey(), key::record);
    EXPECT_EQ(recorderstate().recording, 0);
    EXPECT_EQ(message(), "end record");
    EXPECT_EQ(recorded(), (std::vector<int>{'a', key::lineup, 200})); // 204 is not recorded
}

TEST_F(recorder, a_new_recording_empties_the_old_one) {
    record({'a', 'b'});
    press(key::record);
    EXPECT_EQ(getkey(), key::record);
    // Grey minus alone drops the old codes, before a new one arrives.
    EXPECT_EQ(recorded(), std::vector<int>{});
    EXPECT_EQ(recorderstate().recidx, 0);
}

TEST_F(recorder, replay_hands_out_the_recording_and_marks_the_end_of_the_pass) {
    record({'a', 'b'});
    press(key::replay);
    EXPECT_EQ(getkey(), key::replay);
    EXPECT_EQ(recorderstate().replaying, 1);
    EXPECT_EQ(message(), "replay");
    press('k'); // seen by a wait only: it does not stop the replay
    EXPECT_EQ(take(3), (std::vector<int>{'a', 'b', 0}));
    EXPECT_EQ(recorderstate().replaying, 0);
    EXPECT_EQ(message(), "        ");                    // eight blanks
    EXPECT_EQ(getkey(), 'k');                            // the keyboard again
    EXPECT_EQ(recorded(), (std::vector<int>{'a', 'b'})); // the recording survives the replay
}

// Three passes of two codes and a 0 make nine codes; the tenth comes from the keyboard.
TEST_F(recorder, count_repeats_the_passes) {
    record({'a', 'b'});
    setcount(3);
    startreplay();
    press('k');
    EXPECT_EQ(take(10), (std::vector<int>{'a', 'b', 0, 'a', 'b', 0, 'a', 'b', 0, 'k'}));
}

// With nothing stored, the end of the pass is met at once, so the replay is over after one call.
TEST_F(recorder, empty_recording_replays_as_a_single_0) {
    startreplay();
    EXPECT_EQ(getkey(), 0);
    EXPECT_EQ(recorderstate().replaying, 0);
    EXPECT_EQ(message(), "        ");
}

// The pass counter has 16 bits and counts up from 0, so it is back at 0, the count asked for, only
// after 65536 passes.
TEST_F(recorder, count_0_makes_65536_passes) {
    record({'x'});
    setcount(0);
    startreplay();
    for (long pass = 0; pass < 65536; ++pass) {
        ASSERT_EQ(getkey(), 'x') << "pass " << pass;
        ASSERT_EQ(recorderstate().replaying, 1) << "pass " << pass;
        ASSERT_EQ(getkey(), 0) << "pass " << pass;
        // Pass 32767 is the 32768th, one more than a signed 16-bit number can hold.
        if (pass == 32767) {
            EXPECT_EQ(recorderstate().replaypass, -32768); // 16 bits wrap
        }
    }
    EXPECT_EQ(recorderstate().replaying, 0);
    EXPECT_EQ(message(), "        ");
    press('k');
    EXPECT_EQ(getkey(), 'k');
}

// The grey plus is not stored either: the replay gives a, b and the 0, with no replay key among
// them.
TEST_F(recorder, grey_plus_during_a_recording_ends_it_and_replays_at_once) {
    press({key::record, 'a', 'b', key::replay});
    EXPECT_EQ(take(4), (std::vector<int>{key::record, 'a', 'b', key::replay}));
    EXPECT_EQ(recorderstate().recording, 0);
    EXPECT_EQ(recorderstate().replaying, 1);
    EXPECT_EQ(message(), "replay");
    EXPECT_EQ(take(3), (std::vector<int>{'a', 'b', 0}));
}

TEST_F(recorder, a_key_during_a_replay_ends_it_and_is_acted_on_once) {
    record({'a', 'b', 'c'});
    startreplay();
    // The first getkey looks, finds nothing and hands out 'a'. The second finds 'x' and returns it
    // in place of 'b', and 'y' then comes from the keyboard.
    typeahead('x', 1); // the second look at the keyboard sees it
    press('y');
    EXPECT_EQ(take(3), (std::vector<int>{'a', 'x', 'y'}));
    // A replay that runs to its end writes eight blanks, so the seven here show that the key ended
    // it.
    EXPECT_EQ(message(), "       "); // seven blanks
    recstate s = recorderstate();
    EXPECT_EQ(s.replaying, 0);
    EXPECT_EQ(s.recording, 0);
    EXPECT_EQ(s.recidx, 0);
    EXPECT_EQ(s.replaypass, 0);
    EXPECT_EQ(recorded(), (std::vector<int>{'a', 'b', 'c'})); // the key is not recorded
}

TEST_F(recorder, recorder_keys_during_a_replay_are_handed_over_plain) {
    const int keys[] = {key::replay, key::record};
    for (int k : keys) {
        boot();
        record({'a', 'b'});
        startreplay();
        // Without a second argument the key is seen at the first look, so no recorded code comes
        // out before it. A grey minus that acted here would empty the recording, and a grey plus
        // would start it over.
        typeahead(k);
        EXPECT_EQ(getkey(), k);
        recstate s = recorderstate();
        EXPECT_EQ(s.replaying, 0) << k;
        EXPECT_EQ(s.recording, 0) << k;
        EXPECT_EQ(message(), "       ") << k;
        EXPECT_EQ(recorded(), (std::vector<int>{'a', 'b'})) << k;
        press('z');
        EXPECT_EQ(getkey(), 'z') << "the keyboard, not a new replay";
    }
}

TEST_F(recorder, stopmacro_ends_a_recording_and_keeps_its_codes) {
    press({key::record, 'a', 'b'});
    take(3);
    stopmacro();
    recstate s = recorderstate();
    EXPECT_EQ(s.recording, 0);
    EXPECT_EQ(s.recidx, 0);
    // The message is still the one from the start of the recording; grey minus would have put "end
    // record" there.
    EXPECT_EQ(message(), "record"); // nothing shown
    startreplay();
    EXPECT_EQ(take(3), (std::vector<int>{'a', 'b', 0}));
}

TEST_F(recorder, stopmacro_ends_a_replay_silently) {
    record({'a', 'b'});
    // Five passes are asked for, so stopping inside the first shows that the remaining ones are
    // dropped too.
    setcount(5);
    startreplay();
    EXPECT_EQ(getkey(), 'a');
    stopmacro();
    recstate s = recorderstate();
    EXPECT_EQ(s.replaying, 0);
    EXPECT_EQ(s.recidx, 0);
    EXPECT_EQ(s.replaypass, 0);
    EXPECT_EQ(message(), "replay");
    press('k');
    EXPECT_EQ(getkey(), 'k');
    EXPECT_EQ(recorded(), (std::vector<int>{'a', 'b'}));
}

TEST_F(recorder, a_198_code_recording_fits) {
    press(key::record);
    getkey();
    // The letters run through the alphabet, so a lost or shifted code shows as a mismatch; the
    // last, i = 197, is 'p'.
    for (int i = 0; i < 198; ++i) press('a' + i % 26);
    for (int i = 0; i < 198; ++i) ASSERT_EQ(getkey(), 'a' + i % 26);
    EXPECT_EQ(recorderstate().recording, 1);
    // This is the 199th key after the opening one, yet nothing overflows, because grey minus takes
    // no room.
    press(key::record);
    getkey();
    EXPECT_EQ(recorded().size(), 198u);
    startreplay();
    for (int i = 0; i < 198; ++i) ASSERT_EQ(getkey(), 'a' + i % 26) << i;
    EXPECT_EQ(getkey(), 0);
}

// Stores 198 codes after grey minus; the next key is the 199th.
void fillrecording() {
    // Grey minus toggles, so no recording may be open when this is called; otherwise it would end
    // that one.
    press(key::record);
    getkey();
    for (int i = 0; i < 198; ++i) press('r');
    take(198);
}

TEST_F(recorder, the_199th_code_overflows_and_is_still_acted_on) {
    fillrecording();
    scrgoto(40, 24);
    press('q'); // the 199th
    // While the report waits for its key, row 0 shows it.
    headlessonempty([] { throw std::runtime_error("report waits"); });
    // The queue is empty once 'q' is taken, so the report's wait runs the callback, and its throw
    // leaves the screen as the user would see it.
    EXPECT_THROW(getkey(), std::runtime_error);
    EXPECT_EQ(text(0).substr(23), "error: record overflow");
    EXPECT_EQ(recorderstate().recording, 0);
    EXPECT_EQ(recorded(), std::vector<int>{}); // the whole recording is lost

    boot();
    fillrecording();
    press({'q', 'd'}); // the 199th and the key that dismisses the report
    // One getkey uses up both keys: 'd' goes to the report, and 'q' is returned.
    EXPECT_EQ(getkey(), 'q');
    recstate s = recorderstate();
    EXPECT_EQ(s.recording, 0);
    EXPECT_EQ(s.recidx, 0);
    EXPECT_EQ(recorded(), std::vector<int>{});
    EXPECT_EQ(text(0).find("error"), std::string::npos);
}

TEST_F(recorder, grey_minus_dismissing_the_overflow_starts_a_new_recording) {
    fillrecording();
    // The report reads its key in a way that still acts on recorder keys, so grey minus opens a
    // recording before 'q' is handed out. 'q' itself is not in it; 'n' is the first code stored.
    press({'q', key::record, 'n'});
    EXPECT_EQ(getkey(), 'q');
    EXPECT_EQ(recorderstate().recording, 1);
    EXPECT_EQ(message(), "record");
    EXPECT_EQ(getkey(), 'n');
    EXPECT_EQ(recorded(), std::vector<int>{'n'});
}

TEST_F(recorder, an_error_report_during_a_replay_takes_its_key_from_the_recording) {
    record({'a', 'b'});
    startreplay();
    EXPECT_EQ(getkey(), 'a');
    usererr("oops"); // dismissed by the recorded 'b'
    // The 'b' has gone to the report, so only the end of the pass is left.
    EXPECT_EQ(getkey(), 0);
}

TEST_F(recorder, keystop_with_no_key_waiting_goes_on) {
    press('a'); // not seen by a poll
    EXPECT_EQ(keystop(), 0);
    // The key is still queued, which shows that keystop neither waited nor took it.
    EXPECT_EQ(headlesspending(), 1);
    getkey();
}

TEST_F(recorder, keystop_with_a_key_other_than_a_blank_stops) {
    const int keys[] = {'x', key::tocommand, key::record};
    for (int k : keys) {
        boot();
        typeahead(k);
        EXPECT_EQ(keystop(), 1) << k;
        EXPECT_EQ(headlesspending(), 0) << k;
        EXPECT_EQ(recorderstate().recording, 0) << "read directly, not through getkey";
    }
}

TEST_F(recorder, keystop_blank_pauses_and_redraws_the_status_line) {
    const struct {
        // The first key is always a blank, which pauses; this one is read during the pause, and
        // only another blank lets the operation go on.
        int second;
        int result;
    } cases[] = {{' ', 0}, {'x', 1}, {key::newline, 1}};
    for (const auto& c : cases) {
        boot();
        pcsetcursor(0, 0);
        pcwritechar('#', 0x07, 80); // row 0 spoiled, so that the redraw shows
        scrgoto(7, 9);
        typeahead(' ');
        press(c.second);
        EXPECT_EQ(keystop(), c.result) << c.second;
        EXPECT_EQ(text(0), "line: 1     column: 7    no rdfile      no wrtfile") << c.second;
        // scrgoto takes the column first, while cursor gives the row first, so 7, 9 comes back as
        // 9, 7. The redraw must put the cursor back there.
        EXPECT_EQ(cursor(), std::make_pair(9, 7));
    }
}

TEST_F(recorder, keystop_during_a_recording_records_only_the_key_after_the_pause) {
    press(key::record);
    getkey();
    typeahead(' ');
    press(' ');
    // The blank that starts the pause is read directly and not stored; the one that ends it comes
    // through getkey, so one blank is recorded, not two.
    EXPECT_EQ(keystop(), 0);
    EXPECT_EQ(recorded(), std::vector<int>{' '});
}

TEST_F(recorder, keystop_during_a_replay_stops_the_operation_and_not_the_replay) {
    record({'a', 'b'});
    startreplay();
    typeahead('x');
    EXPECT_EQ(keystop(), 1);
    EXPECT_EQ(recorderstate().replaying, 1);
    // keystop took 'x' from the keyboard without using up a recorded code, so the replay still
    // begins at 'a'.
    EXPECT_EQ(take(3), (std::vector<int>{'a', 'b', 0}));
}

} // namespace
} // namespace vela::test
