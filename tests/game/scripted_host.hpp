// A test host that types a fixed script of keystrokes into the machine at
// chosen moments and stops the run (ProgramEnd HostStopped) when the game
// waits for a key with nothing left to type. It never sleeps and reads no
// real time, so a whole match runs in a moment.
#pragma once

#include <cstdint>
#include <deque>

#include "services/host.hpp"
#include "services/keyboard.hpp"
#include "services/machine.hpp"

namespace game_test {

// One ordinary key ('D', '8', ' ') as the keyboard delivers it.
services::Keystroke key(char character);
// An extended key: code 0 and `scan`.
services::Keystroke extended(std::uint8_t scan);

class ScriptedHost : public services::Host {
 public:
  // Polls after which a run is taken to hang: far beyond any scripted game.
  static constexpr std::uint64_t kPollLimit = 2'000'000;

  // Typed when the game next waits for a key and the last poll found none.
  ScriptedHost& when_waiting(services::Keystroke keystroke);
  // Typed so that the n-th poll after the one that reads the previous
  // scripted key reads it (counted from the machine's first poll when there
  // is no previous key). After a start-prompt key, n is the step of play.
  // n = 0 types it together with the previous key, to be read one poll later.
  ScriptedHost& after_polls(std::uint64_t polls, services::Keystroke keystroke);
  // Typed at the next pace point of this kind, e.g. Drawing: during the rings.
  ScriptedHost& at_pace(services::PacePoint point, services::Keystroke keystroke);

  bool script_done() const { return script_.empty(); }
  // How many times the game rested between polls.
  std::uint64_t rests() const { return rests_; }

  void keep_pace(services::Machine& machine, services::PacePoint point) override;
  void wait_for_input(services::Machine& machine) override;
  void program_ended(const services::Machine&) override {}

 private:
  enum class Trigger { Waiting, AfterPolls, AtPace };
  struct Entry {
    Trigger trigger;
    std::uint64_t polls;
    services::PacePoint point;
    services::Keystroke keystroke;
  };

  // Types the front entry; `next_poll` is the number of the next poll that
  // will look at the type-ahead.
  void type_front(services::Machine& machine, std::uint64_t next_poll);

  std::deque<Entry> script_;
  std::uint64_t previous_read_poll_ = 0;
  std::uint64_t rests_ = 0;
};

}  // namespace game_test
