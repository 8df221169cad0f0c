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

// Two key sources, one for each cycle, that take turns at the poll of each
// step of play: player 1's is asked first on odd steps, player 2's on even
// ones, so neither can keep the other from ever typing. Everywhere else they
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
  long long keys_typed_ = 0;
  Position position_;  // reused, so a decision allocates nothing
};

}  // namespace players
