// The crash effects and the point. The chirp's tones are each cut off by the
// stop_tone that follows at once, so it is heard as a quick run of clicks
// rather than 151 long notes: that is the game's crash sound.
// Depends on the services and drain_keys only.
#include "game/crash_sequence.hpp"

#include <string_view>

#include "game/waits.hpp"

namespace game {

namespace {

constexpr int kChirpLowestHz = 1800;
constexpr int kChirpHighestHz = 1950;
constexpr double kChirpToneTicks = 255.0;
constexpr int kLargestRing = 20;
constexpr int kAfterRingsCounts = 800;
constexpr int kBeforeNextRoundCounts = 1000;

constexpr std::string_view kPlayer1Crashed = "           PLAYER #1 CRASHED!";
constexpr std::string_view kPlayer2Crashed = "           PLAYER #2 CRASHED!";

}  // namespace

CrashResult crash_sequence(services::Machine& pc, GameState& state) {
  const bool first_crashed = state.crasher == 1;
  const Cycle& wreck = first_crashed ? state.player1 : state.player2;
  const int ring_colour = first_crashed ? 1 : 2;

  for (int frequency_hz = kChirpLowestHz; frequency_hz <= kChirpHighestHz; ++frequency_hz) {
    pc.play_tone(frequency_hz, kChirpToneTicks);
    pc.stop_tone();
  }

  // Row 25 takes no line end, so nothing scrolls.
  pc.move_cursor(25, 1);
  pc.print_text(first_crashed ? kPlayer1Crashed : kPlayer2Crashed, false);

  // The erasing pass leaves the pixels that lie on none of the outlines, so
  // a few specks of the picture stay inside the hole until the next round.
  for (int radius = 1; radius <= kLargestRing; ++radius) {
    pc.draw_circle(wreck.x, wreck.y, radius, ring_colour);
  }
  for (int radius = 1; radius <= kLargestRing; ++radius) {
    pc.draw_circle(wreck.x, wreck.y, radius, 0);
  }
  pc.idle_pause(kAfterRingsCounts);

  if (first_crashed) {
    ++state.scores.player2;
  } else {
    ++state.scores.player1;
  }
  if (state.scores.player2 == kWinningScore || state.scores.player1 == kWinningScore) {
    // The final screen does its own discard.
    return CrashResult::MatchOver;
  }

  pc.idle_pause(kBeforeNextRoundCounts);
  drain_keys(pc);
  return CrashResult::NextRound;
}

}  // namespace game
