// The computer as a key source: at the moment just before each poll of a
// step of play it asks its pilot for a key and types it into the type-ahead,
// as a person at the keyboard would. It types at most one key a step, only
// its own cycle's steering and speed keys, and only into an empty type-ahead,
// so its previous key has always been read before it types again and its key
// is the one the coming poll takes (a person's keys, typed first, go first).
//
// With prompts answered (the attract mode of --computer both) it also presses
// a key at the instructions question and at each start prompt, and Y at the
// replay question, when the game rests there with nothing typed.
//
// It reads the display and the game state it was given, never changes them,
// and never reads the clock. It has no other way into the game.
#pragma once

#include <memory>

#include "game/game_state.hpp"
#include "keys/key_source.hpp"
#include "players/pilot.hpp"

namespace players {

// Counts the steps of the round being played, from 1: a source's rhythm then
// depends on nothing before the round, not even on whether it was asked
// during the rounds before (a tournament leaves some out).
class RoundSteps {
 public:
  // Call at every moment. The round's first poll is the only one that finds
  // both cycles where the round start put them: after a move, a cycle heading
  // right at (70, 100) would have found its own first block and crashed.
  void watch(const game::GameState& state) {
    if (state.flow != game::FlowState::StepLoop) {
      base_ = state.steps_played;
    } else if (state.player1.x == 70 && state.player1.y == 100 &&
               state.player1.direction == game::kRight && state.player2.x == 230 &&
               state.player2.y == 100 && state.player2.direction == game::kLeft) {
      base_ = state.steps_played - 1;
    }
  }
  // In play: the number of the step whose poll comes next (1 for the first).
  long long current(const game::GameState& state) const { return state.steps_played - base_; }

 private:
  long long base_ = 0;
};

// Two key sources, one for each cycle, that take turns at the poll of each
// step of play: player 1's is asked first on odd steps, player 2's on even
// ones (counted in the round), so neither can keep the other from ever
// typing. Everywhere else they
// are asked in order, player 1's first.
class ComputerPair final : public keys::KeySource {
 public:
  ComputerPair(const game::GameState& state, std::unique_ptr<keys::KeySource> player1,
               std::unique_ptr<keys::KeySource> player2);
  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override;

 private:
  const game::GameState& state_;
  std::unique_ptr<keys::KeySource> players_[2];
  RoundSteps steps_;
};

class ComputerPlayer final : public keys::KeySource {
 public:
  // `state` is the game's own, read-only; it must outlive the player.
  ComputerPlayer(const game::GameState& state, int player, std::unique_ptr<Pilot> pilot,
                 bool answers_prompts = false, KeyOrder order = KeyOrder::OpponentFirst);

  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override;

  int player() const { return player_; }
  // Keys typed in play so far.
  long long keys_typed() const { return keys_typed_; }

 private:
  void answer_prompt(const services::Machine& machine, keys::KeySink& sink);

  const game::GameState& state_;
  int player_;
  std::unique_ptr<Pilot> pilot_;
  bool answers_prompts_;
  KeyOrder order_;
  RoundSteps steps_;
  long long keys_typed_ = 0;
  Position position_;  // reused, so a decision allocates nothing
};

}  // namespace players
