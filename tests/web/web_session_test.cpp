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
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/common/menu_picture.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/headless/headless_session.hpp"
#include "hosts/web/web_host.hpp"
#include "hosts/web/web_page.hpp"
#include "keys/key_gate.hpp"
#include "keys/key_source.hpp"
#include "online/relay_link.hpp"
#include "run/run.hpp"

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
    const bool timeline_shown = std::any_of(timelines.begin(), timelines.end(),
                                            [](const auto& t) { return !t.round_starts.empty(); });
    if (ns == 0 && !timeline_shown) ++turns_before_timeline;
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
  void menu_opened(bool open) override { menu_states.push_back(open); }
  std::string stored(std::string_view name) override {
    const auto found = storage.find(std::string(name));
    return found == storage.end() ? std::string() : found->second;
  }
  bool store(std::string_view name, std::string_view text) override {
    if (text.empty()) {
      storage.erase(std::string(name));
      return true;
    }
    if (refuse_storing_over > 0 && text.size() > refuse_storing_over) return false;
    storage[std::string(name)] = std::string(text);
    return true;
  }
  void use_settings(bool sound, bool square_pixels) override {
    settings_used.emplace_back(sound, square_pixels);
  }
  void open_address(std::string_view query) override { addresses.emplace_back(query); }

  struct Sleep {
    std::int64_t at_ns;
    std::int64_t length_ns;
  };
  struct Tone {
    std::uint64_t sequence;
    double start_s, end_s, frequency_hz, handed_at_s;
  };
  std::vector<Sleep> sleeps;
  // Sleeps that only give the browser its turn, before any timeline shows.
  int turns_before_timeline = 0;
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
  std::vector<bool> menu_states;
  std::map<std::string, std::string> storage;
  std::size_t refuse_storing_over = 0;  // 0: the store takes anything
  std::vector<std::pair<bool, bool>> settings_used;
  std::vector<std::string> addresses;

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

TEST(PageSeek, TWithTheComputerHandsItOneCycleFromThatMomentAndTheRecordingReplaysExactly) {
  FakePage page(30'000 * kMs);
  page.ask(100, replay("two.txt", two_matches()));
  page.press(500, "PageDown", "PageDown");
  page.press(500, "PageDown", "PageDown");
  page.press(600, "T", "KeyT");
  // Live from round 2's prompt: the person starts it and steers nothing;
  // the computer has player 2's cycle. B ends the program a round later.
  page.press(1000, "Enter", "Enter");
  page.press(12'000, "Enter", "Enter");
  page.press(12'300, "B", "KeyB");
  page.ask(16'000, save());
  hosts::web::SessionSettings settings = traced();
  settings.computer = "2";
  try {
    hosts::web::WebSession(page, settings).run(3);
  } catch (const TestTimeUp&) {
  }

  ASSERT_EQ(page.files.size(), 1u);
  const std::string& recording = page.files[0].second;
  // The replayed part is the replay's own keys (N, round 1's Enter); the
  // computer's keys come only after the person's Enter at round 2.
  const std::size_t first_enter = recording.find("key Enter\n");
  ASSERT_NE(first_enter, std::string::npos) << recording;
  const std::size_t live_enter = recording.find("key Enter\n", first_enter + 1);
  ASSERT_NE(live_enter, std::string::npos) << recording;
  std::size_t first_computer_key = std::string::npos;
  for (const char* key : {"key 8\n", "key 2\n", "key 4\n", "key 6\n"}) {
    first_computer_key = std::min(first_computer_key, recording.find(key));
  }
  ASSERT_NE(first_computer_key, std::string::npos) << "the computer never steered:\n" << recording;
  EXPECT_GT(first_computer_key, live_enter) << recording;
  ASSERT_EQ(page.traces.size(), 2u);
  const hosts::headless::ScriptRun again = hosts::headless::run_script_text(recording, "new.txt");
  EXPECT_EQ(again.exit_status, 0) << again.error_line;
  EXPECT_TRUE(again.trace == page.traces[1])
      << "the recording of the replay taken over with the computer does not replay it exactly";
}

TEST(PageReplay, MappingALongReplayGivesTheBrowserItsTurnNowAndThen) {
  // 300 rounds nobody steers: the run that maps them lets the page answer
  // twice on the way (at rounds 128 and 256) rather than hang throughout.
  std::string text = "idle\nkey N\n";
  for (int round = 1; round <= 300; ++round) {
    text += "idle\nkey Enter\n";
    if (round % 10 == 0) text += round < 300 ? "idle\nkey Y\n" : "idle\nkey N\n";
  }
  FakePage page(2'000 * kMs);
  page.ask(100, replay("long.txt", text));
  run_session(page, 2);
  ASSERT_FALSE(page.timelines.empty());
  EXPECT_EQ(page.timelines.back().round_starts.size(), 300u);
  EXPECT_EQ(page.turns_before_timeline, 2);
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

// The page's menu, its storage and its kept matches: a session with the
// menu, the clock's local time fixed.
hosts::web::SessionSettings with_menu() {
  hosts::web::SessionSettings settings = traced();
  settings.menu = true;
  settings.local_time = [] {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 25;
    local.tm_hour = 17;
    local.tm_min = 23;
    local.tm_sec = 5;
    return local;
  };
  return settings;
}

void run_menu_session(FakePage& page, int runs,
                      hosts::web::SessionSettings settings = with_menu()) {
  try {
    hosts::web::WebSession(page, std::move(settings)).run(runs);
  } catch (const TestTimeUp&) {
  }
}

// How many key polls a recording lets pass (its `wait N` lines).
int polls_waited(const std::string& recording) {
  int polls = 0;
  std::size_t at = 0;
  while ((at = recording.find("\nwait ", at)) != std::string::npos) {
    at += 6;
    polls += std::stoi(recording.substr(at));
  }
  return polls;
}

bool said(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(PageMenu, EscHoldsTheGameUnderTheMenuAndEscGoesBackWithoutTheGameSeeingIt) {
  FakePage page(30'000 * kMs);
  page.press(400, "N");
  page.press(900, "Enter");
  page.press(1200, "Escape", "Escape");  // in play: held ten seconds
  page.press(11'200, "Escape", "Escape");
  page.ask(11'400, save());
  run_menu_session(page, 1);

  EXPECT_EQ(page.menu_states, (std::vector<bool>{true, false}));
  // "ESC: MENU" below the picture until the first key.
  ASSERT_FALSE(page.notes.empty());
  EXPECT_EQ(page.notes.front(), "ESC: MENU");
  EXPECT_EQ(page.notes.back(), "");
  ASSERT_EQ(page.files.size(), 1u);
  const std::string& recording = page.files[0].second;
  EXPECT_EQ(recording.find("key Esc"), std::string::npos) << recording;
  // The game's clock stood still while the menu was open: the match saved
  // at 11.4 s of real time polled the keys for half a second of the
  // game's (some 230 polls had it run on under the menu).
  EXPECT_LT(polls_waited(recording), 40) << recording;
  EXPECT_GT(polls_waited(recording), 5) << recording;
}

// Below the picture, once the menu's hint has gone with the first key:
// which cycle is the person's, against the computer, or a demonstration.
// By touch there is no Esc and no key to name: the hint names the menu
// button, and the note only the side the page's buttons steer.
TEST(PageMenu, TheNoteSaysWhoIsWhoAfterTheMenusHint) {
  struct Case {
    const char* computer;  // as the address asks, ?computer=
    bool touch;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"2", false, {"ESC: MENU", "YOU: LEFT, W A Z D"}},
      {"1", false, {"ESC: MENU", "YOU: RIGHT, 8 4 2 6"}},
      {"both", false, {"ESC: MENU", "DEMONSTRATION"}},
      {"", false, {"ESC: MENU", ""}},
      {"2", true, {"MENU: BUTTON ABOVE", "YOU: LEFT"}},
      {"1", true, {"MENU: BUTTON ABOVE", "YOU: RIGHT"}},
      {"both", true, {"MENU: BUTTON ABOVE", "DEMONSTRATION"}},
      {"", true, {"MENU: BUTTON ABOVE", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.computer) + (c.touch ? " by touch" : ""));
    FakePage page(2'000 * kMs);
    PageKey key;
    key.key = "N";
    key.caps_lock = true;
    key.num_lock = true;
    page.press_event(400, key);
    hosts::web::SessionSettings settings = with_menu();
    settings.computer = c.computer;
    settings.touch = c.touch;
    run_menu_session(page, 1, std::move(settings));
    EXPECT_EQ(page.notes, c.notes);
  }
}

TEST(PageMenu, AWayChosenStartsANewRunAndIsRememberedInStorage) {
  FakePage page(30'000 * kMs);
  page.press(400, "Escape", "Escape");
  page.press(600, "2");   // against the computer
  page.press(800, "2");   // on the right-hand cycle
  page.press(1000, "3");  // play
  run_menu_session(page, 2);

  EXPECT_TRUE(said(page.statuses, "computer vs you (normal)")) << page.statuses.back();
  EXPECT_NE(page.storage["settings"].find("[menu]\nway = computer\nlevel = normal\nside = right\n"),
            std::string::npos)
      << page.storage["settings"];
  // The next visit's menu opens on it.
  FakePage again(3'000 * kMs);
  again.storage = page.storage;
  again.press(400, "Escape", "Escape");
  again.press(600, "Enter");
  again.press(800, "Enter");
  run_menu_session(again, 2);
  EXPECT_TRUE(said(again.statuses, "computer vs you (normal)"));
}

TEST(PageMenu, APressOnALineChoosesItAndAPressElsewhereNothing) {
  FakePage page(30'000 * kMs);
  page.press(400, "Escape", "Escape");
  // The main page's fourth line, 3 WATCH THE COMPUTER PLAY; a press beside
  // the box first.
  hosts::common::MenuOffer offer;
  offer.can_quit = false;
  const hosts::common::MenuView view = hosts::common::MenuModel(offer, {}, {}).view();
  ASSERT_EQ(view.lines[3].text, "3 WATCH THE COMPUTER PLAY");
  const hosts::common::MenuBox box = hosts::common::menu_box(view);
  const double x = box.column * 8 + 24;
  const double y = (box.first_line_row + 3) * 8 + 4;
  page.ask(500, {PageRequest::Kind::MenuPick, {}, "2 " + std::to_string(y)});
  page.ask(600, {PageRequest::Kind::MenuPoint, {}, std::to_string(x) + " " + std::to_string(y)});
  page.ask(700, {PageRequest::Kind::MenuPick, {}, std::to_string(x) + " " + std::to_string(y)});
  run_menu_session(page, 2);
  EXPECT_TRUE(said(page.statuses, "computer vs computer (normal)"));
  EXPECT_NE(page.storage["settings"].find("way = demonstration"), std::string::npos);
}

TEST(PageMenu, SettingsAreKeptAndTheArrowsKeyMapSteersCycleTwo) {
  FakePage page(30'000 * kMs);
  page.press(400, "Escape", "Escape");
  page.press(500, "6");  // settings
  page.press(600, "1");  // keys: arrows
  page.press(700, "2");  // sound: off
  page.press(800, "Escape", "Escape");
  page.press(900, "Escape", "Escape");
  page.press(1000, "N");
  page.press(1500, "Enter");
  page.press(1800, "ArrowUp", "ArrowUp");
  page.ask(2500, save());
  run_menu_session(page, 1);

  const std::string& stored = page.storage["settings"];
  EXPECT_NE(stored.find("[keys]\npreset = arrows\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("[sound]\nmute = yes\n"), std::string::npos) << stored;
  ASSERT_FALSE(page.settings_used.empty());
  EXPECT_EQ(page.settings_used.back(), std::make_pair(false, false));
  ASSERT_EQ(page.files.size(), 1u);
  EXPECT_NE(page.files[0].second.find("key 8\n"), std::string::npos) << page.files[0].second;

  // A new visit takes them from storage.
  FakePage again(2'000 * kMs);
  again.storage = page.storage;
  again.press(400, "N");
  again.press(900, "Enter");
  again.press(1200, "ArrowUp", "ArrowUp");
  again.ask(1500, save());
  run_menu_session(again, 1);
  ASSERT_FALSE(again.settings_used.empty());
  EXPECT_EQ(again.settings_used.front(), std::make_pair(false, false));
  ASSERT_EQ(again.files.size(), 1u);
  EXPECT_NE(again.files[0].second.find("key 8\n"), std::string::npos);
}

TEST(PageMenu, AMatchPlayedIsKeptListedAndReplayedFromTheMenu) {
  FakePage page(120'000 * kMs);
  play_short_match(page);
  // After the end: Esc, 5 replays, 1 the newest.
  page.press(12'000, "Escape", "Escape");
  page.press(12'200, "5");
  page.press(12'400, "1");
  run_menu_session(page, 2);

  const std::string name = "2026-12-25_17-23-05_two-players.txt";
  ASSERT_EQ(page.storage.count("match:" + name), 1u);
  const std::string& kept = page.storage["match:" + name];
  EXPECT_NE(kept.find("\n# final score "), std::string::npos) << kept;
  const std::string& list = page.storage["matches"];
  EXPECT_EQ(list.rfind(name + "\t12-25 17:23 two players ", 0), 0u) << list;
  // Kept once, though it was kept at its final score too.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
  // The kept match replays natively with the page's own trace, and the
  // menu replays it in the page.
  const hosts::headless::ScriptRun native = hosts::headless::run_script_text(kept, name);
  EXPECT_EQ(native.exit_status, 0) << native.error_line;
  ASSERT_GE(page.traces.size(), 2u);
  EXPECT_EQ(native.trace, page.traces[0]);
  EXPECT_EQ(page.traces[1], page.traces[0]);
  EXPECT_TRUE(said(page.statuses, "replay of " + name));
}

// A page closed (or reloaded) at the question after the match never sees
// its run end; the match is kept all the same, as it stood there. Left with
// N instead, the run's end keeps it whole, under the same name: once.
TEST(PageMenu, AMatchIsKeptAtItsFinalScoreShouldThePageGoThere) {
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "left with N" : "the page gone at the question");
    // A match nobody steers: Enter at every round's prompt (play and the
    // question after the match take no Enter).
    FakePage page(60'000 * kMs);
    page.press(400, "N");
    for (int at = 900; at < 55'000; at += 500) page.press(at, "Enter");
    if (answered) page.press(55'000, "N");
    run_menu_session(page, 1);

    const std::string name = "2026-12-25_17-23-05_two-players.txt";
    const std::string& list = page.storage["matches"];
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    EXPECT_EQ(list.rfind(name + "\t12-25 17:23 two players ", 0), 0u) << list;
    EXPECT_TRUE(std::regex_search(list, std::regex(" (10-[0-9]+|[0-9]+-10)\n$"))) << list;
    const std::string& kept = page.storage["match:" + name];
    EXPECT_NE(kept.find("\n# final score "), std::string::npos) << kept;
    const hosts::headless::ScriptRun native = hosts::headless::run_script_text(kept, name);
    EXPECT_EQ(native.exit_status, 0) << native.error_line;
    EXPECT_NE(native.trace.find("PLAY AGAIN"), std::string::npos);
    if (answered) {
      ASSERT_EQ(page.traces.size(), 1u);
      EXPECT_TRUE(native.trace == page.traces[0]);
    }
  }
}

TEST(PageMenu, OnlyTheNewestMatchesStayAndAFullStoreLetsTheOldestGo) {
  FakePage page(60'000 * kMs);
  // A hundred kept before, the oldest last.
  std::string list;
  for (int i = 100; i >= 1; --i) {
    char name[64];
    std::snprintf(name, sizeof name, "2026-01-01_00-00-%02d_two-players.txt", i % 60);
    const std::string old = std::string(name).replace(11, 2, std::to_string(10 + i / 60));
    list += old + "\tOLD\n";
    page.storage["match:" + old] = "idle\n";
  }
  page.storage["matches"] = list;
  const std::string oldest = list.substr(
      list.rfind('\n', list.size() - 2) + 1,
      list.find('\t', list.rfind('\n', list.size() - 2)) - list.rfind('\n', list.size() - 2) - 1);
  play_short_match(page);
  run_menu_session(page, 1);
  const std::string& now = page.storage["matches"];
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 100);
  EXPECT_EQ(now.rfind("2026-12-25_17-23-05_two-players.txt\t", 0), 0u);
  EXPECT_EQ(page.storage.count("match:" + oldest), 0u) << oldest;
  EXPECT_EQ(now.find(oldest), std::string::npos);
}

TEST(PageMenu, OnlineOpensThePageThroughTheRelayByCode) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"host", {"4", "1"}, "?relay=ws://relay.example:7600&host"},
      {"join",
       {"4", "2", "a", "b", "c", "d", "2", "3", "4", "5", "Enter"},
       "?relay=ws://relay.example:7600&join=ABCD2345"},
      {"watch",
       {"4", "3", "w", "x", "y", "z", "6", "7", "8", "9", "Enter"},
       "?relay=ws://relay.example:7600&watch=WXYZ6789"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FakePage page(5'000 * kMs);
    page.press(400, "Escape", "Escape");
    std::int64_t at = 500;
    for (const std::string& key : test.keys) page.press(at += 50, key);
    hosts::web::SessionSettings settings = with_menu();
    settings.relay_url = "ws://relay.example:7600";
    run_menu_session(page, 2, settings);
    EXPECT_EQ(page.addresses, std::vector<std::string>{test.address});
  }
}

PageRequest pad(std::string button, std::string text) {
  return {PageRequest::Kind::PadButton, std::move(button), std::move(text)};
}

TEST(PagePads, TypeTheirCyclesKeysAsTheWindowsPadMapSays) {
  struct Case {
    const char* name;
    std::string computer;
    std::vector<std::string> typed, never;
  };
  const std::vector<Case> cases = {
      // Two people: the first pad steers cycle 1, the second cycle 2; the
      // stick turns as the pad does.
      {"two players", "", {"key W\n", "key 6\n", "key A\n"}, {}},
      // Against the computer on the right, the first pad is the person's
      // (cycle 1) and the second steers nothing.
      {"against the computer", "2", {"key W\n", "key A\n"}, {"key 6\n"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FakePage page(20'000 * kMs);
    page.press(600, "N");
    page.ask(900, pad("start", "0"));  // Start is Enter
    page.ask(1200, pad("dpup", "0"));
    page.ask(1300, pad("dpright", "1"));
    page.ask(1400, pad("leftstick", "0 -30000 0"));
    page.ask(1450, pad("leftstick", "0 -30000 100"));  // still held: no second press
    page.ask(1500, pad("leftstick", "7 0 0"));         // no such pad
    page.ask(1600, save());
    hosts::web::SessionSettings settings = with_menu();
    settings.computer = test.computer;
    run_menu_session(page, 1, settings);
    ASSERT_EQ(page.files.size(), 1u);
    const std::string& recording = page.files[0].second;
    for (const std::string& key : test.typed)
      EXPECT_NE(recording.find(key), std::string::npos) << key << recording;
    for (const std::string& key : test.never)
      EXPECT_EQ(recording.find(key), std::string::npos) << key << recording;
    EXPECT_EQ(std::count(recording.begin(), recording.end(), 'A'), 1) << recording;
    EXPECT_NE(recording.find("key Enter\n"), std::string::npos);
  }
}

TEST(PagePads, SteerTheMenuAndChooseInIt) {
  FakePage page(20'000 * kMs);
  page.press(400, "Escape", "Escape");
  // Down to 2 AGAINST THE COMPUTER, into its page (on PLAY), then play:
  // any pad steers the menu, the third too.
  page.ask(500, pad("dpdown", "1"));
  page.ask(600, pad("a", "1"));
  page.ask(800, pad("start", "2"));
  run_menu_session(page, 2);
  EXPECT_TRUE(said(page.statuses, "you vs computer (normal)"));
}

// A relay that has not paired the page yet: the link stays Waiting, and it
// rests in the page's sleep as the browser's WebSocket does (in real time
// too, since the session times its waits by the real clock). Its close is
// noted with the menu's openings so far and the page's clock.
class UnpairedRelayLink final : public online::RelayLink {
 public:
  struct Closed {
    std::size_t menus = 0;
    std::int64_t at_ns = 0;
  };
  UnpairedRelayLink(FakePage& page, std::string code, std::optional<Closed>& closed)
      : page_(page), code_(std::move(code)), closed_(closed) {}
  State state() const override { return closed_ ? State::Closed : State::Waiting; }
  std::string closed_reason() const override { return closed_ ? "this side left" : ""; }
  std::string peer_address() const override { return {}; }
  std::size_t max_message_bytes() const override { return 1024; }
  bool send(std::span<const std::uint8_t>, Delivery) override { return false; }
  std::optional<std::vector<std::uint8_t>> receive() override { return std::nullopt; }
  bool wait(std::chrono::nanoseconds longest) override {
    const std::int64_t before = page_.now_ns();
    page_.sleep(longest.count());
    std::this_thread::sleep_for(std::chrono::nanoseconds(page_.now_ns() - before));
    return false;
  }
  void wake() override {}
  int wait_fd() const override { return -1; }
  void close(std::chrono::milliseconds) override {
    if (!closed_) closed_ = Closed{page_.menu_states.size(), page_.now_ns()};
  }
  std::string match_code() const override { return code_; }

 private:
  FakePage& page_;
  std::string code_;
  std::optional<Closed>& closed_;
};

TEST(PageOnline, EscWhileWaitingForThePeerCancelsTheWaitAndOpensTheMenu) {
  struct Case {
    const char* name;
    bool host;
    const char* join;
    const char* watch;
    // In the menu: "1" plays two at this keyboard; Esc goes back to the end.
    const char* menu_key;
  };
  const Case cases[] = {
      {"hosting, then two players", true, "", "", "1"},
      {"joining, then back at the end", false, "ABCD-EFGH", "", "Escape"},
      {"watching, then two players", false, "", "WXYZ-2345", "1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FakePage page(20'000 * kMs);
    page.press(300, "Escape", "Escape");
    page.press(700, test.menu_key, test.menu_key);
    page.press(900, "N");
    page.ask(1200, save());
    hosts::web::SessionSettings settings = with_menu();
    std::string error;
    settings.online =
        hosts::web::online_ask("ws://relay.example:7600", test.host, test.join, error, test.watch);
    ASSERT_TRUE(settings.online) << error;
    std::optional<UnpairedRelayLink::Closed> closed;
    settings.online_peer = [&](const hosts::web::OnlineAsk& ask) {
      return hosts::web::online_peer(
          ask, std::make_unique<UnpairedRelayLink>(page, test.host ? "" : "ABCD-EFGH", closed),
          "test");
    };
    run_menu_session(page, 2, settings);

    // The wait ended at once (the Esc woke the page's sleep, and the session
    // did not rest on to its own next moment), the link closed, before the
    // menu opened over the end with the reason.
    const std::string note = "zepra: cancelled before the online match began";
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->menus, 0u);
    EXPECT_EQ(closed->at_ns, 300 * kMs);
    ASSERT_FALSE(page.endings.empty());
    EXPECT_EQ(page.endings.front(), note);
    EXPECT_TRUE(said(page.statuses, note));
    EXPECT_EQ(page.menu_states, (std::vector<bool>{true, false}));
    if (std::string(test.menu_key) == "1") {
      // Two players at this keyboard, recorded as ever.
      EXPECT_EQ(page.endings.size(), 1u);
      ASSERT_EQ(page.files.size(), 1u);
      EXPECT_NE(page.files[0].second.find("key N\n"), std::string::npos) << page.files[0].second;
    } else {
      // Back at the end: the offer to play again stands, with the reason.
      EXPECT_EQ(page.endings, (std::vector<std::string>{note, note}));
    }
  }
}

// The other side of a match under way, as far as the page's host sees it:
// its gate always lets the game go on, and notes when it was served (its
// rest, in the page's sleep as the browser's socket rests).
class ServedPeer final : public run::Peer,
                         public keys::KeyGate,
                         public keys::KeySink,
                         public keys::KeySource {
 public:
  explicit ServedPeer(FakePage& page) : page_(page) {}
  keys::KeySink& sink() override { return *this; }
  keys::KeyGate& gate() override { return *this; }
  keys::KeySource& source() override { return *this; }
  std::string status() const override { return "PLAYER 2 at the relay, round trip 20 ms"; }
  void finish() override {}

  // Play goes on at once; a rest ends once the peer has been heard, as
  // the two sides agree on the poll where it ends.
  bool open(const keys::HostMoment& now, const services::Machine&, keys::LocalTyping) override {
    if (!now.resting) return true;
    return std::exchange(heard_, false);
  }
  bool serve(std::chrono::nanoseconds longest) override {
    served_at_ns.push_back(page_.now_ns());
    page_.sleep(longest.count());
    heard_ = true;
    return true;
  }
  std::chrono::nanoseconds serve_within() const override { return std::chrono::milliseconds(200); }
  bool type(const services::Keystroke&) override { return true; }
  void press_break() override {}
  void at_moment(const keys::HostMoment&, const services::Machine&, keys::KeySink&) override {}

  std::vector<std::int64_t> served_at_ns;

 private:
  FakePage& page_;
  bool heard_ = false;
};

TEST(PageOnline, TheMenuOpenInAMatchKeepsServingThePeer) {
  // The menu open for eight seconds at the title of a match under way: the
  // peer, which cannot be held, must hear from this side meanwhile, or it
  // takes this side for gone.
  FakePage page(12'000 * kMs);
  page.press(300, "Escape", "Escape");
  page.press(8'300, "Escape", "Escape");
  hosts::common::MenuOffer offer;
  offer.can_quit = false;
  hosts::common::MenuModel model(offer, {}, {});
  hosts::web::PageMenu menu(page, model, {});
  run::Run run;
  auto peer = std::make_unique<ServedPeer>(page);
  ServedPeer& served = *peer;
  run.go_online(std::move(peer));
  hosts::web::WebHost host(page, 100, run);
  host.set_menu(menu);
  try {
    run.play(host);
  } catch (const TestTimeUp&) {
  }
  ASSERT_EQ(page.menu_states, (std::vector<bool>{true, false}));
  // Never a second without a word while the menu was open.
  std::int64_t last_ns = 300 * kMs;
  for (const std::int64_t at_ns : served.served_at_ns) {
    if (at_ns < 300 * kMs || at_ns > 8'300 * kMs) continue;
    EXPECT_LT(at_ns - last_ns, 1'000 * kMs) << "unserved from " << last_ns / kMs << " ms";
    last_ns = at_ns;
  }
  EXPECT_LT(8'300 * kMs - last_ns, 1'000 * kMs) << "unserved from " << last_ns / kMs << " ms";
}

}  // namespace
