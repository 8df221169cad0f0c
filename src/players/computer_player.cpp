// When the computer may type, and what.
#include "players/computer_player.hpp"

#include "services/display.hpp"

namespace players {

namespace {
constexpr std::uint8_t kEnter = 13;
}

ComputerPair::ComputerPair(const game::GameState& state, std::unique_ptr<keys::KeySource> player1,
                           std::unique_ptr<keys::KeySource> player2)
    : state_(state), players_{std::move(player1), std::move(player2)} {}

void ComputerPair::at_moment(const keys::HostMoment& now, const services::Machine& machine,
                             keys::KeySink& sink) {
  // Must come before the parity below is read: at the round's first poll it resets the count, so
  // current() gives 1 and player 1 is asked first.
  steps_.watch(state_);
  // Only the order of asking changes. Both sources are called at every moment, so a
  // ComputerPlayer's own step count stays in line with this one.
  const bool player2_first = now.before_poll && state_.flow == game::FlowState::StepLoop &&
                             steps_.current(state_) % 2 == 0;
  players_[player2_first ? 1 : 0]->at_moment(now, machine, sink);
  players_[player2_first ? 0 : 1]->at_moment(now, machine, sink);
}

ComputerPlayer::ComputerPlayer(const game::GameState& state, int player,
                               std::unique_ptr<Pilot> pilot, bool answers_prompts, KeyOrder order)
    : state_(state),
      player_(player),
      pilot_(std::move(pilot)),
      answers_prompts_(answers_prompts),
      order_(order) {}

void ComputerPlayer::at_moment(const keys::HostMoment& now, const services::Machine& machine,
                               keys::KeySink& sink) {
  // Ahead of every return: the count takes its base from moments outside play and from the round's
  // first poll, which may be a step where nothing is typed.
  steps_.watch(state_);
  if (now.resting) {
    if (answers_prompts_) answer_prompt(machine, sink);
    return;
  }
  if (!now.before_poll || state_.flow != game::FlowState::StepLoop) return;
  // A key already waiting would be read first (and one of ours would still be
  // unread): nothing from us this step.
  if (machine.keys_waiting() > 0 || machine.break_note()) return;
  if (machine.display().screen() != services::Screen::Graphics) return;
  // Board and cycles are filled in afresh for each decision, player 1 at index 0, so nothing a
  // pilot did to them last time carries over.
  position_.board = Board::from_display(machine.display());
  const game::Cycle* cycles[2] = {&state_.player1, &state_.player2};
  for (std::size_t i = 0; i < 2; ++i) {
    position_.cycles[i] = {cycles[i]->x, cycles[i]->y, cycles[i]->direction, cycles[i]->speed};
  }
  const char key = pilot_->choose(position_, player_, steps_.current(state_), order_);
  if (key == 0) return;
  // Counted only when type() reports success; answers to prompts are not counted.
  if (sink.type(services::Keystroke::character(static_cast<std::uint8_t>(key)))) ++keys_typed_;
}

void ComputerPlayer::answer_prompt(const services::Machine& machine, keys::KeySink& sink) {
  // The game may rest at one prompt for several moments: while an answer is still waiting, no
  // second one is typed that a later prompt could take.
  if (machine.keys_waiting() > 0 || machine.break_note()) return;
  switch (state_.flow) {
    case game::FlowState::TitleScreen:
      // No instructions: straight to the match.
      sink.type(services::Keystroke::character('N'));
      break;
    case game::FlowState::InstructionsPage:
    case game::FlowState::RoundStart:
      sink.type(services::Keystroke::character(kEnter));
      break;
    case game::FlowState::ReplayQuestion:
      sink.type(services::Keystroke::character('Y'));
      break;
    default:
      break;
  }
}

}  // namespace players
