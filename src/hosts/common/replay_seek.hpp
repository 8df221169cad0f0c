// Seeking in a replay: what each of the replay's keys asks for (5 s of play
// back or on, the previous or next round's start prompt, the start, the
// final score, a place picked on the timeline) as a target the run goes to
// silently, and the timeline itself as a line of the game's font.
//
// A target is a host call of the replay: the first pace point at or after a
// moment, or at or after an emulated instant. The game is deterministic, so
// a run that reaches that call silently shows there exactly what the
// straight replay shows at it; a target behind the place the replay stands
// needs the run again, from its start or from a checkpoint before the
// target (replay_checkpoints.hpp), one ahead only more of the same run (or
// a checkpoint further on).
//
// Pure: plain values and the replay's index; no SDL, no files, no clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hosts/common/replay_index.hpp"
#include "services/clock.hpp"

namespace hosts::common {

// The keys of a replay: Left, Right, PgUp, PgDn, Home and End.
enum class ReplayControl {
  BackFiveSeconds,
  OnFiveSeconds,
  PreviousRound,
  NextRound,
  Start,
  FinalScore,
};

// How far Left and Right go, in emulated time.
inline constexpr services::EmulatedNs kSeekStepNs = 5'000'000'000;

struct SeekTarget {
  enum class By { Moment, EmulatedTime };
  By by = By::Moment;
  std::uint64_t value = 0;  // a moment, or emulated nanoseconds
  bool operator==(const SeekTarget&) const = default;

  static SeekTarget at_moment(std::uint64_t moment) { return {By::Moment, moment}; }
  static SeekTarget at_time(services::EmulatedNs ns) {
    return {By::EmulatedTime, static_cast<std::uint64_t>(ns < 0 ? 0 : ns)};
  }
  // Whether a pace point with these counts is the target or past it.
  bool reached(const ReplayPlace& now) const;
  // Whether the target lies before `now`: the run must start again for it.
  bool behind(const ReplayPlace& now) const;
};

// Thrown by a host, out of the game, when the replay is to go back to
// `target`: the run starts again from the beginning and runs silently up
// to it. Not a ProgramEnd and not a std::exception, so nothing on the way
// takes it for the end of the program.
struct RunAgainTo {
  SeekTarget target;
  // The replay is taken over (T) where it lands: the keyboard plays on.
  bool take_over = false;
  // Where the run starts again: from this checkpoint (its script player
  // resumed at the checkpoint's place too), or from the beginning when null.
  const ReplayCheckpoint* from = nullptr;
};

// The last checkpoint of `index` that a run can start from and still reach
// `target` (it stands at or before it); null when there is none.
const ReplayCheckpoint* checkpoint_for(const ReplayIndex& index, const SeekTarget& target);

// Where `control` takes a replay that stands at `now`; nullopt when it goes
// nowhere (no next round, already at the start).
std::optional<SeekTarget> target_for(ReplayControl control, const ReplayIndex& index,
                                     const ReplayPlace& now);

// The place at `fraction` (0..1) of the timeline.
SeekTarget target_at_fraction(const ReplayIndex& index, double fraction);

// The round whose start prompt a replay opens at with --from ROUND
// (counted from 1); nullopt, with the reason in `why_not`, when the
// recording has no such round.
std::optional<SeekTarget> target_for_round(const ReplayIndex& index, long long round,
                                           std::string& why_not);

// The speeds of a replay, as a percentage of the chosen pace: + and - go up
// and down this ladder, 0.25x to 8x.
int faster_speed(int speed_percent);
int slower_speed(int speed_percent);
// "1x", "0.25x", "8x".
std::string speed_text(int speed_percent);

// The timeline as `columns` characters of the game's font: the part played
// in '=', the rest in '-', a '|' where a round starts, a '#' where the
// replay stands.
std::string timeline_line(const ReplayIndex& index, const ReplayPlace& now, int columns);

}  // namespace hosts::common
