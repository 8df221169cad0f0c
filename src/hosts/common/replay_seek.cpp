// Where the replay's keys and its timeline take it.
#include "hosts/common/replay_seek.hpp"

#include <algorithm>
#include <array>

namespace hosts::common {

namespace {

// Turns a key, a point on the timeline or a round number into a SeekTarget, and writes the
// timeline and speed as text. Nothing here moves the replay: the functions read a finished
// ReplayIndex and the current place and return plain values. A target is then matched to a
// checkpoint by checkpoint_for and tested with reached and behind as the run goes on. This ladder
// must stay in ascending order, because faster_speed and slower_speed take the first entry that
// passes their test.
constexpr std::array<int, 6> kSpeeds{25, 50, 100, 200, 400, 800};

// In the game's font (printable ASCII): the part played, the part ahead, a
// round's start, and where the replay stands.
constexpr char kAhead = '-';
constexpr char kPlayed = '=';
constexpr char kRoundAhead = '|';
constexpr char kRoundPlayed = '|';
constexpr char kHere = '#';

// Both sides of a comparison must be in the target's own unit, so the place gives its moment or
// its emulated nanoseconds accordingly.
std::uint64_t value_of(SeekTarget::By by, const ReplayPlace& place) {
  return by == SeekTarget::By::Moment ? place.moment
                                      : static_cast<std::uint64_t>(place.emulated_ns);
}

// The timeline's column for an instant of a replay that lasts `total_ns`.
int column_of(services::EmulatedNs ns, services::EmulatedNs total_ns, int columns) {
  // A recording with no emulated time would otherwise divide by zero.
  if (total_ns <= 0) return 0;
  // With 80 columns, half the total gives column 40. The very end gives 80, one past the line,
  // which the clamp brings back to 79.
  const auto column = static_cast<int>(static_cast<double>(ns) / static_cast<double>(total_ns) *
                                       static_cast<double>(columns));
  return std::clamp(column, 0, columns - 1);
}

}  // namespace

bool SeekTarget::reached(const ReplayPlace& now) const {
  // At or past, not equal: a pace point need not fall on the exact nanosecond asked for.
  return value_of(by, now) >= value;
}

bool SeekTarget::behind(const ReplayPlace& now) const {
  // Strictly greater, so a replay standing exactly on its target counts as reached and needs no
  // new run.
  return value_of(by, now) > value;
}

const ReplayCheckpoint* checkpoint_for(const ReplayIndex& index, const SeekTarget& target) {
  if (target.by == SeekTarget::By::Moment) return index.checkpoints.last_by_moment(target.value);
  return index.checkpoints.last_by_time(static_cast<services::EmulatedNs>(target.value));
}

// Standing still is reported as nullopt, so that a key with nowhere to go starts no seek. The
// walks over the rounds rely on their start moments ascending.
std::optional<SeekTarget> target_for(ReplayControl control, const ReplayIndex& index,
                                     const ReplayPlace& now) {
  switch (control) {
    case ReplayControl::BackFiveSeconds:
      if (now.moment == 0) return std::nullopt;
      // Near the start this goes negative and at_time raises it to 0: from 3 s, the target is 0 s
      // and not -2 s.
      return SeekTarget::at_time(now.emulated_ns - kSeekStepNs);
    case ReplayControl::OnFiveSeconds: {
      // Never past the final score: the replay would end unseen.
      const std::uint64_t last = index.final_moment();
      if (now.moment >= last) return std::nullopt;
      const services::EmulatedNs wanted = now.emulated_ns + kSeekStepNs;
      const ReplayPlace* final_place = &index.end;
      if (!index.match_ends.empty()) final_place = &index.match_ends.back().final_score;
      // With the final score at 62 s, a press at 59 s wants 64 s and is held at the final score.
      // It is named by moment, since a time target would stop at the first pace point with that
      // time.
      if (wanted >= final_place->emulated_ns) return SeekTarget::at_moment(last);
      return SeekTarget::at_time(wanted);
    }
    case ReplayControl::PreviousRound: {
      // Searching from the back finds the nearest earlier prompt. With starts at moments 10, 50
      // and 90, a replay at 70 goes to 50, one at 50 goes to 10, and one at 10 falls through to
      // the beginning.
      for (auto round = index.rounds.rbegin(); round != index.rounds.rend(); ++round) {
        if (round->start.moment < now.moment) return SeekTarget::at_moment(round->start.moment);
      }
      return now.moment == 0 ? std::nullopt : std::optional(SeekTarget::at_moment(0));
    }
    case ReplayControl::NextRound:
      for (const IndexedRound& round : index.rounds) {
        if (round.start.moment > now.moment) return SeekTarget::at_moment(round.start.moment);
      }
      // After the last round's prompt the final score serves as the next stop.
      if (index.final_moment() > now.moment) return SeekTarget::at_moment(index.final_moment());
      return std::nullopt;
    case ReplayControl::Start:
      return now.moment == 0 ? std::nullopt : std::optional(SeekTarget::at_moment(0));
    case ReplayControl::FinalScore:
      // Only equality stops this key, so a replay already past the final score goes back to it.
      if (index.final_moment() == now.moment) return std::nullopt;
      return SeekTarget::at_moment(index.final_moment());
  }
  return std::nullopt;
}

SeekTarget target_at_fraction(const ReplayIndex& index, double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const services::EmulatedNs wanted =
      static_cast<services::EmulatedNs>(fraction * static_cast<double>(index.end.emulated_ns));
  const ReplayPlace* final_place = &index.end;
  if (!index.match_ends.empty()) final_place = &index.match_ends.back().final_score;
  // The same cap as for OnFiveSeconds: a pick in the stretch after the last final score lands on
  // that score.
  if (wanted >= final_place->emulated_ns) return SeekTarget::at_moment(index.final_moment());
  return SeekTarget::at_time(wanted);
}

std::optional<SeekTarget> target_for_round(const ReplayIndex& index, long long round,
                                           std::string& why_not) {
  // Testing for at least 1 first keeps zero and negative numbers from turning into huge unsigned
  // ones in the cast. Round 1 is entry 0.
  if (round >= 1 && static_cast<std::size_t>(round) <= index.rounds.size()) {
    return SeekTarget::at_moment(index.rounds[static_cast<std::size_t>(round - 1)].start.moment);
  }
  why_not = "the recording has " +
            (index.rounds.size() == 1 ? std::string("1 round")
                                      : std::to_string(index.rounds.size()) + " rounds") +
            ", so there is no round " + std::to_string(round);
  return std::nullopt;
}

int faster_speed(int speed_percent) {
  // A speed off the ladder moves to its neighbour: 150 goes up to 200 here and down to 100 in
  // slower_speed. At 800 it stays at 800.
  for (const int speed : kSpeeds) {
    if (speed > speed_percent) return speed;
  }
  return kSpeeds.back();
}

int slower_speed(int speed_percent) {
  for (auto speed = kSpeeds.rbegin(); speed != kSpeeds.rend(); ++speed) {
    if (*speed < speed_percent) return *speed;
  }
  return kSpeeds.front();
}

std::string speed_text(int speed_percent) {
  const int whole = speed_percent / 100;
  const int hundredths = speed_percent % 100;
  if (hundredths == 0) return std::to_string(whole) + "x";
  // The padding zero keeps 105 as "1.05x" and not "1.5x". Trailing zeros then go, so 150 gives
  // "1.5x"; the loop stops before the point because hundredths is not zero here.
  std::string text =
      std::to_string(whole) + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
  while (text.back() == '0') text.pop_back();
  return text + "x";
}

std::string timeline_line(const ReplayIndex& index, const ReplayPlace& now, int columns) {
  // column_of clamps to columns - 1, which needs at least one column.
  if (columns <= 0) return {};
  const services::EmulatedNs total_ns = index.end.emulated_ns;
  const int here = column_of(now.emulated_ns, total_ns, columns);
  std::string line(static_cast<std::size_t>(columns), kAhead);
  // The layers go on in order, later ones covering earlier: played part, round starts, then the
  // replay's own mark. For 10 columns, 100 s in all, rounds at 0 s and 50 s and the replay at 35
  // s, the line is "|==#-|----".
  for (int column = 0; column < here; ++column) line[static_cast<std::size_t>(column)] = kPlayed;
  for (const IndexedRound& round : index.rounds) {
    const int column = column_of(round.start.emulated_ns, total_ns, columns);
    char& cell = line[static_cast<std::size_t>(column)];
    cell = column < here ? kRoundPlayed : kRoundAhead;
  }
  line[static_cast<std::size_t>(here)] = kHere;
  return line;
}

}  // namespace hosts::common
