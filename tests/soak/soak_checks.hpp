// What a soak run must never see, whatever keys were typed: a service error
// (the game made an out-of-range call), a trail block stamped partly off the
// screen, a score outside 0..10, a full type-ahead holding more than it can,
// or a run that ended in a state it cannot end in. Each check returns the
// problems it found as sentences for the report; none of them stops a run.
//
// Pure functions over the game's state and the machine's calls: no host, no
// random numbers, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_state.hpp"
#include "services/call_trace.hpp"
#include "services/service_error.hpp"

namespace soak {

// Watches every stamp_block the game makes: the 3x3 trail block must lie
// wholly on the 320x200 screen, so its top-left corner is within x 0..317,
// y 0..197.
class StampChecker : public services::CallObserver {
 public:
  static constexpr long long kLastX = 317;
  static constexpr long long kLastY = 197;

  void record(const services::TraceRecord& call) override;

  std::uint64_t stamps() const { return stamps_; }
  // Empty while every stamp was on the screen; otherwise the first few.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::uint64_t stamps_ = 0;
  std::vector<std::string> problems_;
};

// Checked at every pace point while the game runs: scores 0..10 (both below
// 10 while a round is built or played, exactly one 10 on the final screens),
// cycles within their speeds and directions in play, a flow state the game
// has, and at most the type-ahead's 15 keystrokes waiting.
std::vector<std::string> live_state_problems(const game::GameState& state,
                                             std::size_t keys_waiting);

// Checked once a run has ended: how it ended must fit where the flow was.
// `stopped_by_soak` says the soak host itself threw the HostStopped.
//   Normal       only from Ended (the farewell or "B");
//   Break        only from CrashSequence (the chirp is the game's only tone);
//   HostStopped  only by the soak host, from a state that polls or paces;
//   ServiceFailure never.
std::vector<std::string> end_problems(const services::ProgramEnd& end, const game::GameState& state,
                                      bool stopped_by_soak);

// The name of a flow state for reports, or "FlowState(N)" for a value the
// game does not have.
std::string flow_name(game::FlowState flow);

}  // namespace soak
