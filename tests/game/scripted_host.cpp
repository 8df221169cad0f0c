// The scripted test host: keys go in at the moments the script names.
#include "scripted_host.hpp"

#include <stdexcept>

#include "services/service_error.hpp"

namespace game_test {

// Queues keystrokes in script order and feeds them to the machine from two callbacks, one at pace
// points and one when the game rests without a key. Only the front entry is looked at, so an entry
// whose moment has not come holds back those behind it. Typing an entry also works out which poll
// will read it, and that number is the base for the next poll count.
services::Keystroke key(char character) {
  return services::Keystroke::character(static_cast<std::uint8_t>(character));
}

services::Keystroke extended(std::uint8_t scan) {
  return services::Keystroke::extended(scan);
}

ScriptedHost& ScriptedHost::when_waiting(services::Keystroke keystroke) {
  script_.push_back({Trigger::Waiting, 0, services::PacePoint::KeyPoll, keystroke});
  return *this;
}

ScriptedHost& ScriptedHost::after_polls(std::uint64_t polls, services::Keystroke keystroke) {
  script_.push_back({Trigger::AfterPolls, polls, services::PacePoint::KeyPoll, keystroke});
  return *this;
}

ScriptedHost& ScriptedHost::at_pace(services::PacePoint point, services::Keystroke keystroke) {
  script_.push_back({Trigger::AtPace, 0, point, keystroke});
  return *this;
}

// The key joins the back of the queue: with next poll 4 and one key already waiting, poll 5 reads
// it. The count must be taken before typing, or the key would count itself.
void ScriptedHost::type_front(services::Machine& machine, std::uint64_t next_poll) {
  // Keys already waiting are read first, one per poll.
  previous_read_poll_ = next_poll + machine.keys_waiting();
  if (!machine.type_key(script_.front().keystroke)) {
    throw std::logic_error("scripted key dropped: the type-ahead is full");
  }
  script_.pop_front();
}

void ScriptedHost::keep_pace(services::Machine& machine, services::PacePoint point) {
  if (machine.polls() > kPollLimit) throw std::logic_error("the game never stopped polling");
  // Looping lets an after_polls(0) entry go in at the same pace point as the key before it.
  while (!script_.empty()) {
    const Entry& front = script_.front();
    if (front.trigger == Trigger::AfterPolls && point == services::PacePoint::KeyPoll &&
        machine.polls() >= previous_read_poll_ + front.polls) {
      // The pace point of a poll comes before it reads the type-ahead.
      type_front(machine, machine.polls());
    } else if (front.trigger == Trigger::AtPace && point == front.point) {
      type_front(machine, machine.polls() + 1);
    } else {
      return;
    }
  }
}

void ScriptedHost::wait_for_input(services::Machine& machine) {
  ++rests_;
  if (script_.empty()) throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, 0, ""};
  switch (script_.front().trigger) {
    case Trigger::Waiting:
      type_front(machine, machine.polls() + 1);
      break;
    case Trigger::AfterPolls:
      break;  // the polls go on counting towards it
    case Trigger::AtPace:
      throw std::logic_error("the game waits for a key, but the script waits for a pace point");
  }
}

}  // namespace game_test
