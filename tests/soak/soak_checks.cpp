// The soak run's checks.
#include "soak_checks.hpp"

#include <variant>

namespace soak {

namespace {

using game::FlowState;
using Reason = services::ProgramEnd::Reason;

// Limits the stamp messages, so a fault that repeats through a long run cannot fill memory or bury
// the report.
constexpr std::size_t kMostProblemsKept = 5;
constexpr std::size_t kTypeAheadCapacity = 15;

// Compares by number, so it relies on StartUp being the first and Ended the last state in the
// enum's order.
bool known_flow(FlowState flow) {
  return static_cast<int>(flow) >= static_cast<int>(FlowState::StartUp) &&
         static_cast<int>(flow) <= static_cast<int>(FlowState::Ended);
}

// The states in which the game polls a key or reaches a pace point, so the
// soak host can stop it there.
bool can_be_stopped_in(FlowState flow) {
  // StartUp, MatchStart, ExitSequence and Ended fall to the default. A new state that polls or
  // paces has to be listed here, or a proper stop in it is reported as a problem.
  switch (flow) {
    case FlowState::TitleScreen:
    case FlowState::InstructionsPage:
    case FlowState::RoundStart:
    case FlowState::StepLoop:
    case FlowState::CrashSequence:
    case FlowState::FinalScore:
    case FlowState::ReplayQuestion:
      return true;
    default:
      return false;
  }
}

std::string scores_text(const game::MatchScores& scores) {
  return std::to_string(scores.player1) + " to " + std::to_string(scores.player2);
}

// An argument of the right name that does not hold a long long is passed over. Callers must look
// at found, since the 0 returned for a missing argument is also a valid coordinate.
long long whole_argument(const services::TraceRecord& call, std::string_view name, bool& found) {
  for (const services::TraceArgument& argument : call.arguments) {
    if (argument.name == name) {
      if (const auto* value = std::get_if<long long>(&argument.value)) {
        found = true;
        return *value;
      }
    }
  }
  found = false;
  return 0;
}

void check_cycle(const char* who, const game::Cycle& cycle, std::vector<std::string>& problems) {
  if (cycle.speed < 1 || cycle.speed > 3) {
    problems.push_back(std::string(who) + " runs at speed " + std::to_string(cycle.speed));
  }
  // A range test, which depends on the direction constants running in order from kUp to kLeft.
  if (cycle.direction < game::kUp || cycle.direction > game::kLeft) {
    problems.push_back(std::string(who) + " has direction " + std::to_string(cycle.direction));
  }
}

}  // namespace

// Calls other than stamp_block are ignored. Each stamp is counted before it is checked, so the
// count goes on rising after the list of problems is full.
void StampChecker::record(const services::TraceRecord& call) {
  if (call.op != "stamp_block") return;
  ++stamps_;
  bool has_x = false;
  bool has_y = false;
  const long long x = whole_argument(call, "x", has_x);
  const long long y = whole_argument(call, "y", has_y);
  // A missing coordinate counts as off the screen, and the message then shows it as 0: x 12
  // without a y reads (12, 0). The limits are inclusive.
  const bool on_screen = has_x && has_y && x >= 0 && x <= kLastX && y >= 0 && y <= kLastY;
  if (!on_screen && problems_.size() < kMostProblemsKept) {
    problems_.push_back("trail block stamped at (" + std::to_string(x) + ", " + std::to_string(y) +
                        "), not wholly on the screen");
  }
}

std::vector<std::string> live_state_problems(const game::GameState& state,
                                             std::size_t keys_waiting) {
  std::vector<std::string> problems;
  if (!known_flow(state.flow)) {
    problems.push_back("the flow is in " + flow_name(state.flow));
    // The checks below are chosen by the flow, so nothing more can be judged once it is unknown.
    return problems;
  }
  const game::MatchScores& scores = state.scores;
  const bool in_range =
      scores.player1 >= 0 && scores.player1 <= 10 && scores.player2 >= 0 && scores.player2 <= 10;
  if (!in_range) problems.push_back("scores " + scores_text(scores) + " outside 0 to 10");

  const bool a_ten = scores.player1 == 10 || scores.player2 == 10;
  // Differing booleans mean just one side has ten: 10 to 7 passes, while 10 to 10 and 9 to 8 are
  // both reported.
  const bool exactly_one_ten = (scores.player1 == 10) != (scores.player2 == 10);
  switch (state.flow) {
    case FlowState::RoundStart:
    case FlowState::StepLoop:
      // A score of ten settles the match, so no further round may be under way with it.
      if (a_ten) {
        problems.push_back("a round is played at " + scores_text(scores));
      }
      break;
    case FlowState::FinalScore:
    case FlowState::ReplayQuestion:
      if (!exactly_one_ten) {
        problems.push_back("the final screen shows " + scores_text(scores));
      }
      break;
    default:
      break;
  }
  // Speed and direction are held to their ranges in the step loop alone; in other states their
  // values are not judged.
  if (state.flow == FlowState::StepLoop) {
    check_cycle("player 1", state.player1, problems);
    check_cycle("player 2", state.player2, problems);
  }
  // Exactly fifteen waiting keys is a full queue and is accepted; sixteen is the first count
  // reported.
  if (keys_waiting > kTypeAheadCapacity) {
    problems.push_back(std::to_string(keys_waiting) + " keystrokes wait in a type-ahead of " +
                       std::to_string(kTypeAheadCapacity));
  }
  return problems;
}

// Judges a finished run by pairing the reason for its end with the state it ended in. A service
// failure is a problem in any state, the other reasons only in the wrong one.
std::vector<std::string> end_problems(const services::ProgramEnd& end, const game::GameState& state,
                                      bool stopped_by_soak) {
  std::vector<std::string> problems;
  const std::string where = " in " + flow_name(state.flow);
  switch (end.reason) {
    case Reason::ServiceFailure:
      problems.push_back("a service stopped the program with \"" + end.message + "\"" + where);
      break;
    case Reason::Normal:
      if (state.flow != FlowState::Ended) problems.push_back("the program ended" + where);
      break;
    case Reason::Break:
      // A break is accepted in the crash sequence alone; in any other state it is reported.
      if (state.flow != FlowState::CrashSequence) {
        problems.push_back("a break ended the program" + where);
      }
      break;
    case Reason::HostStopped:
      // Who stopped the run is settled first. The state matters only when it was the soak host,
      // which can act just where the game calls it.
      if (!stopped_by_soak) {
        problems.push_back("something other than the soak host stopped the run" + where);
      } else if (!can_be_stopped_in(state.flow)) {
        problems.push_back("the soak host stopped the run" + where +
                           ", where the game neither polls nor paces");
      }
      break;
  }
  // Checked whatever the reason for the end, so one run can yield both a bad end and bad scores.
  const game::MatchScores& scores = state.scores;
  if (scores.player1 < 0 || scores.player1 > 10 || scores.player2 < 0 || scores.player2 > 10) {
    problems.push_back("the run ended at scores " + scores_text(scores));
  }
  return problems;
}

std::string flow_name(FlowState flow) {
  switch (flow) {
    case FlowState::StartUp:
      return "StartUp";
    case FlowState::TitleScreen:
      return "TitleScreen";
    case FlowState::InstructionsPage:
      return "InstructionsPage";
    case FlowState::MatchStart:
      return "MatchStart";
    case FlowState::RoundStart:
      return "RoundStart";
    case FlowState::StepLoop:
      return "StepLoop";
    case FlowState::CrashSequence:
      return "CrashSequence";
    case FlowState::FinalScore:
      return "FinalScore";
    case FlowState::ReplayQuestion:
      return "ReplayQuestion";
    case FlowState::ExitSequence:
      return "ExitSequence";
    case FlowState::Ended:
      return "Ended";
  }
  // Reached by a value that matches no case. live_state_problems needs this for its unknown-flow
  // message, where a value of 42 would read FlowState(42).
  return "FlowState(" + std::to_string(static_cast<int>(flow)) + ")";
}

}  // namespace soak
