// The soak host's key mashing and its checks at the pace points.
#include "soak_host.hpp"

#include <array>
#include <string_view>

#include "services/service_error.hpp"
#include "soak_checks.hpp"

namespace soak {

namespace {

// The keys of play, the answers to the questions and the two keys that end
// a match or the program. "R" and "B" are rare so that matches get played.
constexpr std::string_view kPlayKeys = "WZAD8246QE79";
constexpr std::string_view kAnswerKeys = "YyNn";

// Temperaments, from quiet (keys only at prompts) to wild.
constexpr std::array<Temperament, 6> kTemperaments{{
    {0, 0, 0, 1'000'000},
    {0, 0, 200, 300'000},
    {20'000, 0, 0, 500'000},
    {100'000, 2'000, 100, 700'000},
    {400'000, 5'000, 1'000, 900'000},
    {800'000, 20'000, 5'000, 1'000'000},
}};

}  // namespace

std::uint64_t SoakRandom::next() {
  // splitmix64: every seed, 0 included, gives a full-period sequence.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t run_seed(std::uint64_t base_seed, std::uint64_t index) {
  SoakRandom mix(base_seed ^ (index * 0xD1B54A32D192ED03ULL));
  return mix.next();
}

SoakHost::SoakHost(std::uint64_t seed, std::uint64_t poll_budget, const game::GameState& state)
    : random_(seed), poll_budget_(poll_budget), state_(state) {
  temperament_ = kTemperaments[random_.below(kTemperaments.size())];
}

void SoakHost::keep_pace(services::Machine& machine, services::PacePoint) {
  ++tally_.pace_points;
  if (machine.polls() != last_poll_count_) {
    last_poll_count_ = machine.polls();
    pace_points_since_poll_ = 0;
  } else if (++pace_points_since_poll_ > kMostPacePointsWithoutPoll) {
    problems_.push_back("the game reached " + std::to_string(pace_points_since_poll_) +
                        " pace points without a key poll");
    stop_run();
  }
  tally_.polls = machine.polls();

  std::vector<std::string> found = live_state_problems(state_, machine.keys_waiting());
  if (!found.empty()) {
    for (std::string& problem : found) {
      problems_.push_back(std::move(problem) + " (in " + flow_name(state_.flow) + ")");
    }
    stop_run();
  }
  if (state_.flow == game::FlowState::FinalScore && last_flow_ != game::FlowState::FinalScore) {
    ++tally_.final_screens;
  }
  last_flow_ = state_.flow;

  // At a KeyPoll pace point the poll is already counted but has not looked
  // yet, so a budget of N lets exactly N polls see the keyboard.
  if (machine.polls() > poll_budget_) stop_run();

  if (random_.chance(temperament_.break_per_million)) {
    machine.press_break();
    ++tally_.breaks;
  }
  if (random_.chance(temperament_.burst_per_million)) {
    ++tally_.bursts;
    const std::uint64_t keys = 16 + random_.below(25);
    for (std::uint64_t key = 0; key < keys; ++key) type(machine, random_keystroke());
  } else if (random_.chance(temperament_.key_per_million)) {
    type(machine, random_keystroke());
  }
}

void SoakHost::wait_for_input(services::Machine& machine) {
  // Without an answer the game polls on and the budget ends the run there.
  if (random_.chance(temperament_.answer_per_million)) type(machine, random_keystroke());
}

void SoakHost::program_ended(const services::Machine& machine) {
  tally_.polls = machine.polls();
}

void SoakHost::stop_run() {
  stopped_run_ = true;
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, "soak budget spent"};
}

void SoakHost::type(services::Machine& machine, services::Keystroke keystroke) {
  ++tally_.keys_typed;
  if (!machine.type_key(keystroke)) ++tally_.keys_dropped;
}

services::Keystroke SoakHost::random_keystroke() {
  const std::uint64_t kind = random_.below(1000);
  auto character = [](std::uint64_t code) {
    return services::Keystroke::character(static_cast<std::uint8_t>(code));
  };
  if (kind < 560)
    return character(static_cast<unsigned char>(kPlayKeys[random_.below(kPlayKeys.size())]));
  if (kind < 660) {
    return character(static_cast<unsigned char>(kAnswerKeys[random_.below(kAnswerKeys.size())]));
  }
  if (kind < 675) return character('R');
  if (kind < 680) return character('B');
  if (kind < 830) return character(33 + random_.below(94));  // any printable character
  if (kind < 910) return character(1 + random_.below(255));  // control and high codes
  return services::Keystroke::extended(static_cast<std::uint8_t>(random_.below(256)));
}

}  // namespace soak
