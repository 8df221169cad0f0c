// A bot: a program of the player's choosing that steers one cycle through
// the line protocol of bots/bot_protocol.hpp. It is a key source like any
// other: it reads the game state and the screen, and types its answers into
// the type-ahead, where the game's own rules apply to them (one key a step
// for both players, fifteen keys at most waiting).
//
// Two paces:
//   - WaitForAnswers (headless): each step line is answered before the
//     step's poll looks, so a match with bots is as exact as a script. A bot
//     that sends a malformed line, ends, or stays silent past the timeout
//     ends the run (services::ProgramEnd, HostStopped, kBotFailureStatus)
//     with a one-line reason.
//   - NeverWait (window): the game never waits. A step line goes out only
//     once the line before it is answered; an answer is typed at the first
//     call after it arrives, and only in the round it was asked in. A bot
//     that fails is ended and its cycle runs on; failure() says why.
//
// Only the bot's own cycle's direction and speed keys are typed; any other
// key is ignored with a warning naming the bot and the answer.
//
// Reads the wall clock only to bound a wait for the bot (WaitForAnswers),
// never to choose a key.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "bots/child_process.hpp"
#include "bots/picture_copy.hpp"
#include "game/game_state.hpp"
#include "keys/key_source.hpp"
#include "services/exit_status.hpp"
#include "services/machine.hpp"

namespace bots {

// Exit status of a headless run that a bot ended.
inline constexpr int kBotFailureStatus = services::kExitBotFailed;

enum class BotPace { WaitForAnswers, NeverWait };

struct BotSettings {
  int player = 1;       // the cycle it steers, 1 or 2
  std::string command;  // run through /bin/sh -c
  BotPace pace = BotPace::WaitForAnswers;
  // How long a bot may take to answer a step (and to read what it is sent).
  std::chrono::milliseconds timeout{2000};
  // Asked between the rests of a wait for the bot (WaitForAnswers), each
  // at most kLongestRest: it may throw services::ProgramEnd to end the run
  // (a stop signal). Nothing when empty.
  std::function<void()> while_waiting;
};

class BotPlayer final : public keys::KeySource {
 public:
  // Most warnings about ignored answers a bot gets before they go quiet.
  static constexpr int kMostWarnings = 10;
  // In the window: how much may wait unread in the bot's input.
  static constexpr std::size_t kMostUnread = 1 << 20;
  // Headless: the longest rest in a wait for the bot before while_waiting.
  static constexpr std::chrono::milliseconds kLongestRest{100};

  // Starts the bot's program (throws ChildError when it cannot). `state` is
  // the game's, read-only; `warnings` hears ignored answers (and, at the
  // NeverWait pace, the bot's failure). Both must outlive the player.
  BotPlayer(BotSettings settings, const game::GameState& state, std::ostream& warnings);

  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override;

  // "bot N (COMMAND)", as messages name it.
  const std::string& name() const { return name_; }
  // Why the bot stopped playing ("bot 1 (x) exited with status 1"); empty
  // while it plays.
  const std::string& failure() const { return failure_; }
  // Ends the program: closes its input, gives it a moment, then kills it.
  void end() { child_.end(); }

 private:
  void follow_crash();
  void start_round(const services::Machine& machine);
  void send_step(const services::Machine& machine);
  // Waits for the answer to the step just sent (WaitForAnswers).
  void await_answer(keys::KeySink& sink);
  // Takes the lines that have arrived, without waiting (NeverWait).
  void take_arrived(keys::KeySink& sink);
  void answer_arrived(const std::string& line, keys::KeySink& sink);
  // A line that did not come as a line: closed output, too long.
  void trouble_reading(ChildProcess::Incoming::Kind kind);
  void warn(const std::string& message);
  [[noreturn]] void fail_run(const std::string& reason);
  // Stops the bot for `reason`: ends the run (WaitForAnswers) or leaves its
  // cycle to run on (NeverWait).
  void fail(const std::string& reason);

  BotSettings settings_;
  const game::GameState& state_;
  std::ostream& warnings_;
  std::string name_;
  ChildProcess child_;
  PictureCopy picture_;
  // The round the bot was last told of (GameState::rounds_started) and the
  // scores it started with; the step number within it.
  long long round_ = 0;
  game::MatchScores round_scores_;
  long long step_ = 0;
  bool crash_seen_ = false;
  bool crash_told_ = false;
  // A step line sent and not yet answered, and the round it was sent in.
  bool answer_owed_ = false;
  long long asked_in_round_ = 0;
  int warnings_given_ = 0;
  std::string failure_;
};

}  // namespace bots
