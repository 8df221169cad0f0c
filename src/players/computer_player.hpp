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

class ComputerPlayer final : public keys::KeySource {
 public:
  // `state` is the game's own, read-only; it must outlive the player.
  ComputerPlayer(const game::GameState& state, int player, std::unique_ptr<Pilot> pilot,
                 bool answers_prompts = false);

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
  long long keys_typed_ = 0;
  Position position_;  // reused, so a decision allocates nothing
};

}  // namespace players
