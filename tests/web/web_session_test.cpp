// The browser host and session over a fake page whose clock moves only when
// the host sleeps: what a person does at the page (keys at given moments,
// the save button, a dropped recording) against what a native run of the
// same keys does. A recording the page offers must replay headless with the
// page's own trace; a dropped one must play as it does natively; at a
// prompt the host must sleep in long stretches rather than spin.
#include "hosts/web/web_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/script_file.hpp"
#include "hosts/headless/headless_session.hpp"
#include "hosts/web/web_page.hpp"

namespace {

using hosts::web::PageKey;
using hosts::web::PageRequest;

constexpr std::int64_t kMs = 1'000'000;

// Thrown by the fake page when the test's time is up: nothing in the game
// or the host catches it, so it ends WebSession::run.
struct TestTimeUp {};

class FakePage : public hosts::web::Page {
 public:
  explicit FakePage(std::int64_t ends_at_ns) : ends_at_ns_(ends_at_ns) {}

  // A key pressed at `at_ms` with CapsLock and NumLock on.
  void press(std::int64_t at_ms, std::string key, std::string code = {}) {
    PageKey event;
    event.key = std::move(key);
    event.code = std::move(code);
    event.caps_lock = true;
    event.num_lock = true;
    press_event(at_ms, std::move(event));
  }
  void press_event(std::int64_t at_ms, PageKey event) {
    keys_.push_back({at_ms * kMs, std::move(event)});
  }
  void ask(std::int64_t at_ms, PageRequest request) {
    requests_.push_back({at_ms * kMs, std::move(request)});
  }
  void give_sound() { sound_ = true; }

  std::int64_t now_ns() override { return now_ns_; }
  void sleep(std::int64_t ns) override {
    sleeps.push_back({now_ns_, ns});
    std::int64_t until = now_ns_ + ns;
    // A key or a request wakes the page early.
    for (const auto& key : keys_) {
      if (key.first > now_ns_ && key.first < until) until = key.first;
    }
    for (const auto& request : requests_) {
      if (request.first > now_ns_ && request.first < until) until = request.first;
    }
    now_ns_ = std::max(until, now_ns_ + 1);
    if (now_ns_ > ends_at_ns_) throw TestTimeUp{};
  }
  std::optional<PageKey> next_key() override { return take(keys_); }
  std::optional<PageRequest> next_request() override { return take(requests_); }
  void show(const hosts::common::RgbFrame& frame) override {
    ++pictures;
    last_picture = frame;
  }
  void set_note(std::string_view text, const hosts::common::RgbFrame&) override {
    notes.emplace_back(text);
  }
  void set_status(std::string_view text) override { statuses.emplace_back(text); }
  std::optional<double> sound_now_s() override {
    if (!sound_) return std::nullopt;
    return static_cast<double>(now_ns_) / 1e9;
  }
  void play_tone(std::uint64_t sequence, double start_s, double end_s,
                 double frequency_hz) override {
    tones.push_back({sequence, start_s, end_s, frequency_hz, static_cast<double>(now_ns_) / 1e9});
  }
  void offer_file(std::string_view name, std::string_view text) override {
    files.emplace_back(std::string(name), std::string(text));
  }
  void set_timeline(const std::vector<double>& round_starts, double place,
                    std::string_view place_text) override {
    timelines.push_back({round_starts, place, std::string(place_text)});
  }
  void offer_link(std::string_view name, std::string_view text) override {
    links.emplace_back(std::string(name), std::string(text));
  }
  void append_trace(std::string_view text) override { traces.emplace_back(text); }
  void game_over(std::string_view message) override { endings.emplace_back(message); }

  struct Sleep {
    std::int64_t at_ns;
    std::int64_t length_ns;
  };
  struct Tone {
    std::uint64_t sequence;
    double start_s, end_s, frequency_hz, handed_at_s;
  };
  std::vector<Sleep> sleeps;
  int pictures = 0;
  hosts::common::RgbFrame last_picture;
  std::vector<std::string> notes, statuses, traces, endings;
  std::vector<std::pair<std::string, std::string>> files, links;
  struct Timeline {
    std::vector<double> round_starts;
    double place;
    std::string place_text;
  };
  std::vector<Timeline> timelines;
  std::vector<Tone> tones;

 private:
  template <typename T>
  std::optional<T> take(std::vector<std::pair<std::int64_t, T>>& queue) {
    if (queue.empty() || queue.front().first > now_ns_) return std::nullopt;
    T value = std::move(queue.front().second);
    queue.erase(queue.begin());
    return value;
  }

  std::int64_t now_ns_ = 0;
  std::int64_t ends_at_ns_;
  bool sound_ = false;
  std::vector<std::pair<std::int64_t, PageKey>> keys_;
  std::vector<std::pair<std::int64_t, PageRequest>> requests_;
};

hosts::web::SessionSettings traced() {
  hosts::web::SessionSettings settings;
  settings.trace = true;
  settings.recording_name = [] { return std::string("match.txt"); };
  settings.recording_header = [](const std::string& name) { return "made by a test: " + name; };
  return settings;
}

void run_session(FakePage& page, int runs) {
  try {
    hosts::web::WebSession(page, traced()).run(runs);
  } catch (const TestTimeUp&) {
  }
}

PageRequest save() {
  return {PageRequest::Kind::SaveRecording, {}, {}};
}
PageRequest replay(std::string name, std::string text) {
  return {PageRequest::Kind::Replay, std::move(name), std::move(text)};
}

// A short live match: no instructions, the first round steered by both
// players, "B" in the second round.
void play_short_match(FakePage& page) {
  page.press(400, "N");
  page.press(900, "Enter");
  page.press(1200, "W");
  page.press(1330, "8");
  page.press(1500, "D");
  page.press(1510, "E");
  page.press(1700, "4", "Numpad4");
  page.press(2200, "A");
  page.press(6500, "Enter");
  page.press(6800, "B");
}

TEST(PageRecording, SavedAfterTheEndReplaysHeadlessWithThePagesTrace) {
  FakePage page(12'000 * kMs);
  play_short_match(page);
  page.ask(9000, save());
  page.ask(9500, {PageRequest::Kind::PlayAgain, {}, {}});
  run_session(page, 2);

  // The match's trace; the second match was still on when the time was up.
  ASSERT_EQ(page.traces.size(), 1u);
  ASSERT_EQ(page.files.size(), 1u);
  EXPECT_EQ(page.files[0].first, "match.txt");
  const std::string& recording = page.files[0].second;
  EXPECT_EQ(recording.rfind("# made by a test: match.txt\n", 0), 0u) << recording;
  const hosts::headless::ScriptRun native =
      hosts::headless::run_script_text(recording, "match.txt");
  EXPECT_EQ(native.exit_status, 0) << native.error_line;
  EXPECT_EQ(native.trace, page.traces[0]);
  // The keys really steered: the trace holds the polls that took them.
  EXPECT_NE(page.traces[0].find(R"({"op":"poll_key","result":"W"})"), std::string::npos);
  EXPECT_NE(page.traces[0].find(R"({"op":"poll_key","result":"B"})"), std::string::npos);
}

TEST(PageRecording, SavedInTheMiddleReplaysUpToThatMomentAndTheMatchGoesOn) {
  FakePage page(60'000 * kMs);
  play_short_match(page);
  page.ask(1600, save());
  run_session(page, 1);

  ASSERT_EQ(page.files.size(), 1u);
  const std::string& recording = page.files[0].second;
  EXPECT_EQ(recording.substr(recording.size() - 4), "end\n") << recording;
  const hosts::headless::ScriptRun native =
      hosts::headless::run_script_text(recording, "match.txt");
  EXPECT_EQ(native.exit_status, 0) << native.error_line;
  ASSERT_EQ(page.traces.size(), 1u);
  const std::string& live = page.traces[0];
  ASSERT_LT(native.trace.size(), live.size());
  // The trace's last line may be a run of empty polls that the live run
  // went on adding to; every line before it is the live run's.
  const std::string replayed =
      native.trace.substr(0, native.trace.rfind('\n', native.trace.size() - 2) + 1);
  EXPECT_EQ(live.substr(0, replayed.size()), replayed);
  EXPECT_NE(replayed.find(R"({"op":"poll_key","result":"W"})"), std::string::npos);
  EXPECT_EQ(replayed.find(R"({"op":"poll_key","result":"A"})"), std::string::npos);
}

// The computer in the page, as the address asks for it: against the page's
// player, or both cycles in a demonstration; the recording of its match
// replays natively with the page's trace.
TEST(PageComputer, PlaysAsItDoesInTheWindowAndItsMatchReplaysExactly) {
  struct Case {
    const char* computer;
    bool person_types;
    const char* title;
  };
  const Case cases[] = {
      {"2", true, "you vs computer (hard) - recording this match: Save recording keeps it"},
      {"both", false,
       "computer vs computer (hard) - recording this match: Save recording keeps it"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.computer);
    FakePage page(20'000 * kMs);
    if (test.person_types) {
      page.press(400, "N");
      page.press(900, "Enter");
    }
    page.ask(15'000, save());
    hosts::web::SessionSettings settings = traced();
    settings.computer = test.computer;
    settings.level = "hard";
    try {
      hosts::web::WebSession(page, settings).run(1);
    } catch (const TestTimeUp&) {
    }
    ASSERT_EQ(page.files.size(), 1u);
    const std::string& recording = page.files[0].second;
    // The computer's cycle 2 turned: one of its keys reached the game.
    bool steered = false;
    for (const char* key : {"key 8\n", "key 2\n", "key 4\n", "key 6\n"}) {
      steered = steered || recording.find(key) != std::string::npos;
    }
    EXPECT_TRUE(steered) << recording;
    EXPECT_NE(std::find(page.statuses.begin(), page.statuses.end(), test.title),
              page.statuses.end());
    const hosts::headless::ScriptRun native =
        hosts::headless::run_script_text(recording, "match.txt");
    EXPECT_EQ(native.exit_status, 0) << native.error_line;
  }
}

TEST(PageKeys, EscNeverReachesTheGameAndEndsADemonstration) {
  FakePage page(3'000 * kMs);
  page.press(400, "Escape", "Escape");
  page.press(900, "N");
  page.ask(1500, save());
  run_session(page, 1);
  ASSERT_EQ(page.files.size(), 1u);
  const std::string& recording = page.files[0].second;
  EXPECT_EQ(recording.find("key Esc"), std::string::npos) << recording;
  EXPECT_NE(recording.find("key N"), std::string::npos) << recording;

  // In a demonstration Esc ends the run.
  FakePage demo(60'000 * kMs);
  demo.press(2000, "Escape", "Escape");
  hosts::web::SessionSettings settings = traced();
  settings.computer = "both";
  try {
    hosts::web::WebSession(demo, settings).run(1);
  } catch (const TestTimeUp&) {
  }
  EXPECT_LT(demo.now_ns(), 10'000 * kMs) << "the demonstration went on after Esc";
}

TEST(PageShare, TheLinkCarriesTheMatchPlayedSoFarOrTheReplayJustSeen) {
  const std::string script = "idle\nkey N\nidle\nkey Enter\nwait 5\nkey W\nwait 20\n";
  const PageRequest share{PageRequest::Kind::Share, {}, {}};
  FakePage page(120'000 * kMs);
  play_short_match(page);
  page.ask(1600, share);  // in play: what was played so far, ending there
  page.ask(9000, share);  // after the end: the whole match
  page.ask(9500, replay("shared.txt", script));
  page.ask(40'000, share);  // after the replay: the replay's own text
  run_session(page, 3);

  ASSERT_EQ(page.links.size(), 3u);
  EXPECT_EQ(page.links[0].first, "match.txt");
  EXPECT_EQ(page.links[0].second.substr(page.links[0].second.size() - 4), "end\n");
  ASSERT_EQ(page.traces.size(), 2u);
  EXPECT_EQ(hosts::headless::run_script_text(page.links[1].second, "match.txt").trace,
            page.traces[0]);
  EXPECT_EQ(page.links[2], (std::pair<std::string, std::string>("shared.txt", script)));
}

// Two matches nobody steers, the last left with N; cut before round
// `until_round`'s Enter when given (the run then rests at its prompt).
std::string two_matches(int until_round = 0) {
  std::string text = "idle\nkey N\n";
  for (int round = 1; round <= 20; ++round) {
    text += "idle\n";
    if (round == until_round) return text;
    text += "key Enter\n";
    if (round == 10) text += "idle\nkey Y\n";
  }
  return text + "idle\nkey N\n";
}

TEST(PageSeek, RoundKeysLandOnTheStraightReplaysPictureAndSeekingBackToo) {
  FakePage page(8'000 * kMs);
  page.ask(100, replay("two.txt", two_matches()));
  for (const char* key : {"PageDown", "PageDown", "PageDown", " "}) page.press(500, key, key);
  // Space held it at round 3's prompt; PageUp goes on, back to round 2.
  page.press(3000, "PageUp", "PageUp");
  page.press(3000, " ", "Space");
  run_session(page, 2);

  const auto shows = [&page](const char* status) {
    return std::find(page.statuses.begin(), page.statuses.end(), status) != page.statuses.end();
  };
  EXPECT_TRUE(shows("replay of two.txt: round 3 of 20, 0 : 2 (Esc ends it)"));
  EXPECT_EQ(page.statuses.back(), "replay of two.txt: round 2 of 20, 0 : 1 (Esc ends it)");
  const hosts::headless::ScriptRun straight = hosts::headless::run_script_text(two_matches(2));
  const hosts::common::RgbFrame expected = hosts::common::render_rgb(straight.display);
  EXPECT_EQ(page.last_picture.width, expected.width);
  EXPECT_TRUE(page.last_picture.pixels == expected.pixels)
      << "the page does not show round 2's prompt as the straight replay does";
  ASSERT_FALSE(page.timelines.empty());
  EXPECT_EQ(page.timelines.back().round_starts.size(), 20u);
  EXPECT_EQ(page.timelines.back().place_text, "round 2 of 20, 0 : 1");
}

TEST(PageSeek, AReplayWatchedWithSeeksLeavesTheStraightReplaysTrace) {
  FakePage page(60'000 * kMs);
  page.ask(100, replay("two.txt", two_matches()));
  page.press(400, "PageDown", "PageDown");
  page.press(900, "PageDown", "PageDown");
  page.press(1500, "ArrowLeft", "ArrowLeft");
  page.press(2000, "Home", "Home");
  page.press(2500, "End", "End");
  run_session(page, 2);

  ASSERT_EQ(page.traces.size(), 2u);
  EXPECT_TRUE(page.traces[1] == hosts::headless::run_script_text(two_matches()).trace)
      << "the trace of the replay watched with seeks differs from the straight replay's";
  ASSERT_EQ(page.endings.size(), 1u);
  EXPECT_LT(page.now_ns(), 20'000 * kMs) << "End did not skip the rounds";
}

TEST(PageSeek, TTakesTheReplayOverAndItsRecordingHoldsTheReplayedPartAndTheNewPlay) {
  FakePage page(30'000 * kMs);
  page.ask(100, replay("two.txt", two_matches()));
  page.press(500, "PageDown", "PageDown");
  page.press(500, "PageDown", "PageDown");
  page.press(600, "T", "KeyT");
  // Live from round 2's prompt: Enter starts it, player 2 turns up, and B
  // ends the program in the next round.
  page.press(1000, "Enter", "Enter");
  page.press(1300, "8", "Digit8");
  page.press(8000, "Enter", "Enter");
  page.press(8300, "B", "KeyB");
  page.ask(12'000, save());
  run_session(page, 3);  // the save is served after the end, until the time is up

  ASSERT_EQ(page.files.size(), 1u);
  ASSERT_EQ(page.endings.size(), 1u);
  EXPECT_EQ(page.endings[0], "");
  const std::string& recording = page.files[0].second;
  EXPECT_EQ(recording.find("key N"), recording.rfind("key N")) << recording;
  EXPECT_NE(recording.find("\nkey 8\n"), std::string::npos) << recording;
  ASSERT_EQ(page.traces.size(), 2u);
  const hosts::headless::ScriptRun again = hosts::headless::run_script_text(recording, "new.txt");
  EXPECT_EQ(again.exit_status, 0) << again.error_line;
  EXPECT_TRUE(again.trace == page.traces[1])
      << "the recording of the taken-over replay does not replay it exactly";
  EXPECT_NE(page.traces[1].find(R"({"op":"poll_key","result":"B"})"), std::string::npos);
}

TEST(PageReplay, ADroppedRecordingPlaysAsItDoesNatively) {
  const std::string script =
      "idle\nkey N\nidle\nkey Enter\nwait 5\nkey W\nshot here.png\nwait 7\nkey 6\nwait 60\n";
  FakePage page(120'000 * kMs);
  page.press(300, "N");
  page.ask(500, replay("golden.txt", script));
  run_session(page, 2);

  ASSERT_EQ(page.traces.size(), 2u);  // the live run cut short, then the replay
  const hosts::headless::ScriptRun native = hosts::headless::run_script_text(
      "idle\nkey N\nidle\nkey Enter\nwait 5\nkey W\nwait 7\nkey 6\nwait 60\n", "golden.txt");
  EXPECT_EQ(page.traces[1], native.trace);
  ASSERT_FALSE(page.statuses.empty());
  EXPECT_NE(
      std::find(page.statuses.begin(), page.statuses.end(), "replay of golden.txt (Esc ends it)"),
      page.statuses.end());
  ASSERT_EQ(page.endings.size(), 1u);
  EXPECT_NE(page.endings[0].find("1 shot and dump lines were left out"), std::string::npos)
      << page.endings[0];
}

TEST(PageReplay, EscEndsItAndABadRecordingIsRefusedWithItsLine) {
  FakePage page(120'000 * kMs);
  page.ask(200, replay("bad.txt", "idle\nkey Enterr\n"));
  page.ask(300, replay("long.txt", "idle\nkey N\nidle\nkey Enter\nwait 1000\n"));
  page.press(3000, "Escape", "Escape");
  run_session(page, 2);

  EXPECT_NE(std::find(page.statuses.begin(), page.statuses.end(),
                      "zepra: cannot replay bad.txt:2: unknown key 'Enterr'"),
            page.statuses.end());
  ASSERT_EQ(page.traces.size(), 2u);
  // Stopped well before its thousand steps (50 s) were played.
  EXPECT_LT(page.now_ns(), 10'000 * kMs);
  EXPECT_NE(page.traces[1].find(R"({"op":"poll_key","result":"\u000d"})"), std::string::npos);
}

// Files the desktop refuses, the page refuses alike, in play and after the
// end, and the match being played goes on and saves as ever.
TEST(PageReplay, AFileTheDesktopRefusesIsRefusedAndTheLiveMatchStillSaves) {
  const std::string too_large(hosts::common::kMostScriptBytes + 1, '#');
  FakePage page(60'000 * kMs);
  play_short_match(page);
  page.ask(700, replay("nul.txt", std::string("idle\nkey N\0\n", 12)));
  page.ask(800, replay("large.txt", too_large));
  page.ask(1600, save());
  page.ask(9000, replay("large.txt", too_large));
  run_session(page, 1);

  for (const std::string& said :
       {std::string("zepra: cannot replay nul.txt:2: unknown key 'N\\x00'"),
        std::string("zepra: replay large.txt is larger than 64 MiB, more than any match needs")}) {
    EXPECT_NE(std::find(page.statuses.begin(), page.statuses.end(), said), page.statuses.end())
        << said;
  }
  ASSERT_EQ(page.files.size(), 1u);
  const hosts::headless::ScriptRun native =
      hosts::headless::run_script_text(page.files[0].second, "match.txt");
  EXPECT_EQ(native.exit_status, 0) << native.error_line;
  EXPECT_NE(native.trace.find(R"({"op":"poll_key","result":"W"})"), std::string::npos);
}

TEST(PagePace, AtAPromptTheHostSleepsInLongStretches) {
  FakePage page(10'000 * kMs);
  run_session(page, 1);
  ASSERT_FALSE(page.sleeps.empty());
  // The title rests from its first moment: 10 s asleep in stretches of up
  // to half a second, not a loop of short naps.
  EXPECT_LE(page.sleeps.size(), 25u);
  EXPECT_EQ(page.pictures, 1);
}

TEST(PagePace, PlayKeepsTheGamesPaceOfFiftyCountsAStep) {
  FakePage page(60'000 * kMs);
  page.press(100, "N");
  page.press(200, "Enter");
  run_session(page, 1);
  // Find the first step after the start key: a poll then its pause, each
  // step 50 ms of page time apart, and the picture kept up with them.
  std::vector<std::int64_t> wakes;
  for (const FakePage::Sleep& sleep : page.sleeps) {
    if (sleep.at_ns > 200 * kMs && sleep.at_ns < 2'200 * kMs)
      wakes.push_back(sleep.at_ns + sleep.length_ns);
  }
  ASSERT_GE(wakes.size(), 30u);
  for (std::size_t i = 1; i < 30; ++i) EXPECT_EQ(wakes[i] - wakes[i - 1], 50 * kMs) << i;
  EXPECT_GE(page.pictures, 30);
}

TEST(PageSound, TheCrashChirpIsHandedToThePageAheadOfItsClock) {
  FakePage page(8'000 * kMs);
  page.give_sound();
  page.press(100, "N");
  page.press(200, "Enter");
  run_session(page, 1);
  // The unsteered round ends in a crash after 40 steps: 151 rising tones,
  // each handed over when it starts and again when stop_tone cuts it.
  std::map<std::uint64_t, FakePage::Tone> last_word;
  for (const FakePage::Tone& tone : page.tones) last_word[tone.sequence] = tone;
  ASSERT_EQ(last_word.size(), 151u);
  int index = 0;
  double previous_end_s = 0;
  for (const auto& [sequence, tone] : last_word) {
    EXPECT_NEAR(tone.frequency_hz, 1193180.0 / (1193180 / (1800 + index)), 1e-9) << sequence;
    EXPECT_GE(tone.start_s, tone.handed_at_s - 0.001) << sequence;
    EXPECT_GT(tone.end_s, tone.start_s) << sequence;
    EXPECT_GE(tone.start_s, previous_end_s) << sequence;
    previous_end_s = tone.end_s;
    ++index;
  }
}

struct LockCase {
  const char* name;
  std::optional<bool> caps;
  std::optional<bool> num;
  std::vector<std::string> notes;  // what the page was told, in order
};

void PrintTo(const LockCase& value, std::ostream* out) {
  *out << value.name;
}

class PageLockNote : public testing::TestWithParam<LockCase> {};

TEST_P(PageLockNote, FollowsTheLockKeysAsTheKeyEventsTellThem) {
  const LockCase& c = GetParam();
  FakePage page(3'000 * kMs);
  PageKey key;
  key.key = "x";
  key.caps_lock = c.caps;
  key.num_lock = c.num;
  page.press_event(500, key);
  // Both on again: the note goes.
  page.press(1000, "x");
  run_session(page, 1);
  EXPECT_EQ(page.notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, PageLockNote,
    testing::Values(
        LockCase{"BothOff", false, false, {"TURN CAPSLOCK AND NUMLOCK ON TO PLAY", ""}},
        LockCase{"CapsLockOff", false, true, {"NEED CAPSLOCK: STEERING, R, B, LAST Y/N", ""}},
        LockCase{"NumLockOff", true, false, {"NUMLOCK OFF: THE KEYPAD CANNOT STEER", ""}},
        LockCase{"BothOnSaysNothing", true, true, {}},
        LockCase{"NotToldWaitsForTheNextEvent", std::nullopt, std::nullopt, {}}),
    [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

}  // namespace
