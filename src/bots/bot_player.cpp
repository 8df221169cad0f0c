// The bot as a key source: when to send which line, and what its answers do.
#include "bots/bot_player.hpp"

#include "bots/bot_protocol.hpp"
#include "keys/key_spelling.hpp"
#include "program_identity.hpp"

namespace bots {

namespace {

constexpr std::size_t kLongestCommandShown = 60;
constexpr std::chrono::milliseconds kExitMoment{50};

std::string name_of(const BotSettings& settings) {
  std::string command = settings.command;
  if (command.size() > kLongestCommandShown)
    command = command.substr(0, kLongestCommandShown) + "...";
  return "bot " + std::to_string(settings.player) + " (" + command + ")";
}

bool same_scores(const game::MatchScores& a, const game::MatchScores& b) {
  return a.player1 == b.player1 && a.player2 == b.player2;
}

}  // namespace

BotPlayer::BotPlayer(BotSettings settings, const game::GameState& state, std::ostream& warnings)
    : settings_(std::move(settings)),
      state_(state),
      warnings_(warnings),
      name_(name_of(settings_)),
      child_(settings_.command) {}

void BotPlayer::at_moment(const keys::HostMoment& now, const services::Machine& machine,
                          keys::KeySink& sink) {
  if (!failure_.empty()) return;
  if (settings_.pace == BotPace::NeverWait) {
    take_arrived(sink);
    if (!failure_.empty()) return;
    if (child_.unsent() > kMostUnread) {
      fail("is not reading its input");
      return;
    }
  }
  follow_crash();
  if (!now.before_poll || state_.flow != game::FlowState::StepLoop) return;

  // The poll about to look is a step's: its round is the latest one started.
  if (step_ == 0 || state_.rounds_started != round_) start_round(machine);
  ++step_;
  // At the window's pace a bot still thinking misses this step's line; the
  // next line's changes cover it.
  if (answer_owed_) return;
  if (settings_.pace == BotPace::WaitForAnswers) {
    // Anything the bot has sent by now was sent before it was asked.
    const ChildProcess::Incoming early = child_.next_line();
    if (early.kind == ChildProcess::Incoming::Kind::Line) {
      fail("sent a line before it was asked: " + shown_answer(early.line));
    }
    if (early.kind != ChildProcess::Incoming::Kind::Nothing) trouble_reading(early.kind);
  }
  send_step(machine);
  if (settings_.pace == BotPace::WaitForAnswers) await_answer(sink);
}

void BotPlayer::follow_crash() {
  if (step_ == 0 || crash_told_) return;
  if (state_.flow == game::FlowState::CrashSequence && state_.rounds_started == round_) {
    crash_seen_ = true;
  }
  // The crash line carries the scores with the round's point given, which
  // comes after the rings: it goes out at the first call that sees it.
  if (crash_seen_ && !same_scores(state_.scores, round_scores_)) {
    crash_told_ = true;
    child_.send(crash_line(state_.crasher, state_.scores));
    if (settings_.pace == BotPace::WaitForAnswers &&
        !child_.flush_until(Clock::now() + settings_.timeout)) {
      fail("did not read its input within " + std::to_string(settings_.timeout.count()) + " ms");
    }
  }
}

void BotPlayer::start_round(const services::Machine& machine) {
  round_ = state_.rounds_started;
  round_scores_ = state_.scores;
  step_ = 0;
  crash_seen_ = false;
  crash_told_ = false;
  picture_.take(machine.display());
  child_.send(round_line(round_, settings_.player, round_scores_, machine.display()));
}

void BotPlayer::send_step(const services::Machine& machine) {
  const bool first = settings_.player == 1;
  const game::Cycle& you = first ? state_.player1 : state_.player2;
  const game::Cycle& opponent = first ? state_.player2 : state_.player1;
  child_.send(step_line(step_, you, opponent, picture_.changes(machine.display())));
  answer_owed_ = true;
  asked_in_round_ = round_;
}

void BotPlayer::await_answer(keys::KeySink& sink) {
  const Clock::time_point deadline = Clock::now() + settings_.timeout;
  const std::string limit = std::to_string(settings_.timeout.count()) + " ms";
  // Rests of at most kLongestRest, each followed by a look (a stop signal
  // must not wait for a bot that never answers).
  auto next_rest_end = [&] {
    if (settings_.while_waiting) settings_.while_waiting();
    return std::min(deadline, Clock::now() + kLongestRest);
  };
  bool flushed = false;
  for (;;) {
    const Clock::time_point rest_end = next_rest_end();
    flushed = child_.flush_until(rest_end);
    if (flushed || rest_end >= deadline || child_.unsent() == 0) break;
  }
  if (!flushed) {
    // A bot that has ended stops reading too; say which it was.
    const ChildProcess::Incoming incoming = child_.next_line();
    if (incoming.kind == ChildProcess::Incoming::Kind::Closed) trouble_reading(incoming.kind);
    fail("did not read its input within " + limit);
  }
  ChildProcess::Incoming incoming;
  for (;;) {
    const Clock::time_point rest_end = next_rest_end();
    incoming = child_.next_line(rest_end);
    if (incoming.kind != ChildProcess::Incoming::Kind::Nothing || rest_end >= deadline) break;
  }
  switch (incoming.kind) {
    case ChildProcess::Incoming::Kind::Line:
      answer_arrived(incoming.line, sink);
      return;
    case ChildProcess::Incoming::Kind::Nothing:
      fail("sent no answer to step " + std::to_string(step_) + " within " + limit);
      return;
    default:
      trouble_reading(incoming.kind);
      return;
  }
}

void BotPlayer::take_arrived(keys::KeySink& sink) {
  for (;;) {
    const ChildProcess::Incoming incoming = child_.next_line();
    if (incoming.kind == ChildProcess::Incoming::Kind::Nothing) return;
    if (incoming.kind != ChildProcess::Incoming::Kind::Line) {
      trouble_reading(incoming.kind);
      return;
    }
    if (!answer_owed_) {
      fail("sent a line before it was asked: " + shown_answer(incoming.line));
      return;
    }
    answer_arrived(incoming.line, sink);
    if (!failure_.empty()) return;
  }
}

void BotPlayer::answer_arrived(const std::string& line, keys::KeySink& sink) {
  answer_owed_ = false;
  const Answer answer = read_answer(line);
  if (answer.kind == Answer::Kind::Malformed) {
    fail("sent a malformed line: " + answer.problem);
    return;
  }
  // An answer that comes after its round has ended is too late to steer:
  // typed now it would answer a prompt or steer the next round.
  if (state_.flow != game::FlowState::StepLoop || state_.rounds_started != asked_in_round_) return;
  if (answer.kind == Answer::Kind::NoKey) return;
  if (answer.kind == Answer::Kind::Key && is_own_key(settings_.player, answer.keystroke)) {
    sink.type(answer.keystroke);
    return;
  }
  warn(name_ + " answered " + shown_answer(line) + ", which is not a key of cycle " +
       std::to_string(settings_.player) + "; ignored");
}

void BotPlayer::trouble_reading(ChildProcess::Incoming::Kind kind) {
  if (kind == ChildProcess::Incoming::Kind::TooLong) {
    fail("sent a malformed line: longer than " + std::to_string(ChildProcess::kLongestLine) +
         " bytes");
    return;
  }
  // Its output closes as it exits: a moment is enough to learn how it
  // ended, and the window waits no longer than that. One that is still
  // running then has only closed its output; our kill is no news.
  child_.end(settings_.pace == BotPace::NeverWait ? kExitMoment : ChildProcess::kGrace);
  fail(child_.how_it_ended().empty() || child_.ended_by_us() ? "closed its output"
                                                             : child_.how_it_ended());
}

void BotPlayer::warn(const std::string& message) {
  if (warnings_given_ > kMostWarnings) return;
  ++warnings_given_;
  warnings_ << app::kProgramName << ": " << message << '\n';
  if (warnings_given_ > kMostWarnings) {
    warnings_ << app::kProgramName << ": " << name_ << ": no more warnings of ignored answers\n";
  }
  warnings_.flush();
}

void BotPlayer::fail_run(const std::string& reason) {
  child_.end();
  throw services::ProgramEnd{services::ProgramEnd::Reason::HostStopped, kBotFailureStatus,
                             std::string(app::kProgramName) + ": " + name_ + " " + reason};
}

void BotPlayer::fail(const std::string& reason) {
  if (settings_.pace == BotPace::WaitForAnswers) fail_run(reason);
  failure_ = name_ + " " + reason;
  // No grace: the window must not wait on a bot that has let it down.
  child_.end(std::chrono::milliseconds(0));
  warnings_ << app::kProgramName << ": " << failure_ << "; its cycle runs on\n";
  warnings_.flush();
}

}  // namespace bots
