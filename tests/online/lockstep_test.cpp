// The lockstep rules between two sides joined in memory: where a key lands,
// how a resting prompt is settled, and what counts as nonsense or as two
// games that differ.
#include "online/lockstep.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using keys::HostMoment;
using keys::LocalTyping;
using online::Lockstep;
using online::LockstepError;
using online::WireEvent;
using services::Keystroke;
using Verdict = Lockstep::Verdict;

constexpr std::int64_t kStep = 50'000'000;

class Typed final : public keys::KeySink {
 public:
  bool type(const Keystroke& k) override {
    text += static_cast<char>(k.code);
    return true;
  }
  void press_break() override { text += '!'; }
  std::string text;
};

// One side: its lockstep and the events it sends, delivered by hand.
struct Side {
  explicit Side(bool host) : lockstep(host) {}
  Lockstep lockstep;
  std::vector<WireEvent> outbox;
  std::uint32_t delivered = 0;
  void key(char c, std::int64_t now) {
    outbox.push_back(lockstep.local_key(Keystroke::character(static_cast<std::uint8_t>(c)), now));
  }
  void tell(Side& other, std::int64_t now) {
    for (; delivered < outbox.size(); ++delivered) {
      other.lockstep.peer_event(delivered + 1, outbox[delivered]);
    }
    other.lockstep.peer_progress(lockstep.local_progress(now), delivered);
  }
  // What the relay sends a spectator of this side: everything so far.
  void tell_observer(Lockstep& observer, std::size_t stream, std::int64_t now) const {
    for (std::uint32_t seq = 0; seq < outbox.size(); ++seq) {
      observer.stream_event(stream, seq + 1, outbox[seq]);
    }
    observer.stream_progress(stream, const_cast<Lockstep&>(lockstep).local_progress(now),
                             static_cast<std::uint32_t>(outbox.size()));
  }
  Verdict check(const HostMoment& at, std::int64_t now, LocalTyping typing = LocalTyping::Maybe,
                std::uint64_t hash = 1) {
    std::vector<WireEvent> words;
    const Verdict verdict = lockstep.check(at, now, hash, typing, words);
    outbox.insert(outbox.end(), words.begin(), words.end());
    return verdict;
  }
  std::string place(const HostMoment& at, std::int64_t now) {
    Typed typed;
    lockstep.place(at, now, typed);
    return typed.text;
  }
};

HostMoment poll_call(std::uint64_t moment, std::uint64_t polls) {
  return {moment, polls, false, true};
}
HostMoment pause_call(std::uint64_t moment, std::uint64_t polls) {
  return {moment, polls, false, false};
}
HostMoment rest_call(std::uint64_t moment, std::uint64_t polls) {
  return {moment, polls, true, false};
}

TEST(Lockstep, AKeyActsFromItsTimeOnBothSidesHostsFirst) {
  Side host(true), joiner(false);
  // Both type at 0; the delay is one step, so the poll at 0 finds nothing
  // and the poll one step on finds both keys, the host's first.
  joiner.key('8', 0);
  host.key('D', 0);
  host.tell(joiner, 0);
  joiner.tell(host, 0);
  for (Side* side : {&host, &joiner}) {
    ASSERT_EQ(side->check(poll_call(1, 0), 0), Verdict::Go);
    EXPECT_EQ(side->place(poll_call(1, 0), 0), "");
    // The peer's progress reaches only to one step: the next call waits.
    EXPECT_EQ(side->check(pause_call(2, 1), kStep), Verdict::Wait);
  }
  host.tell(joiner, kStep);
  joiner.tell(host, kStep);
  for (Side* side : {&host, &joiner}) {
    ASSERT_EQ(side->check(pause_call(2, 1), kStep), Verdict::Go);
    EXPECT_EQ(side->place(pause_call(2, 1), kStep), "") << "keys wait for a poll";
    ASSERT_EQ(side->check(poll_call(3, 1), kStep), Verdict::Go);
    EXPECT_EQ(side->place(poll_call(3, 1), kStep), "D8");
  }
}

TEST(Lockstep, PollsInABurstNeedNoNewProgressAndABreakComesAtItsExactCall) {
  Side host(true), joiner(false);
  WireEvent brk = joiner.lockstep.local_break(0);
  joiner.outbox.push_back(brk);
  // Both sides have gone a second on (a pause): a burst of polls at one time
  // goes on with the progress of that second alone.
  const std::int64_t second = 20 * kStep;
  joiner.tell(host, second);
  for (std::uint64_t i = 0; i < 16; ++i) {
    EXPECT_EQ(host.check(poll_call(10 + i, 5 + i), second - kStep), Verdict::Go);
  }
  // The break is due at one step, at whatever call comes first from then.
  EXPECT_EQ(host.place(pause_call(40, 30), kStep - 1), "");
  EXPECT_EQ(host.place(pause_call(41, 30), kStep), "!");
}

TEST(Lockstep, AResolvedPromptPlacesTheKeysAtTheSamePollOnBothSides) {
  Side host(true), joiner(false);
  const HostMoment rest = rest_call(5, 3);
  host.tell(joiner, 0);
  joiner.tell(host, 0);
  // Two idle players: both wait and send nothing.
  EXPECT_EQ(host.check(rest, 0), Verdict::Wait);
  EXPECT_EQ(joiner.check(rest, 0), Verdict::Wait);
  EXPECT_TRUE(host.outbox.empty());
  EXPECT_TRUE(joiner.outbox.empty());
  // The joiner answers: its key and its word go; the host answers the word.
  joiner.key('Y', 0);
  EXPECT_EQ(joiner.check(rest, 0), Verdict::Wait);
  joiner.tell(host, 0);
  EXPECT_EQ(host.check(rest, 0), Verdict::Go);
  EXPECT_TRUE(host.lockstep.answered_peer());
  host.tell(joiner, 0);
  EXPECT_EQ(joiner.check(rest, 0), Verdict::Go);
  EXPECT_FALSE(joiner.lockstep.answered_peer());
  // The poll after the rest takes the key on both sides; time did not move.
  for (Side* side : {&host, &joiner}) {
    ASSERT_EQ(side->check(poll_call(6, 3), 0), Verdict::Go);
    EXPECT_EQ(side->place(poll_call(6, 3), 0), "Y");
  }
}

TEST(Lockstep, ScriptsAtAPromptPollOnOrEndTogether) {
  struct Case {
    LocalTyping host, joiner;
    Verdict verdict;
  };
  const Case cases[] = {
      {LocalTyping::Never, LocalTyping::Never, Verdict::BothFinished},
      {LocalTyping::AfterMorePolls, LocalTyping::Never, Verdict::Go},
      {LocalTyping::AfterMorePolls, LocalTyping::AfterMorePolls, Verdict::Go},
      {LocalTyping::AfterMorePolls, LocalTyping::Maybe, Verdict::Go},
  };
  for (const Case& c : cases) {
    Side host(true), joiner(false);
    const HostMoment rest = rest_call(5, 3);
    host.check(rest, 0, c.host);
    host.tell(joiner, 0);
    joiner.check(rest, 0, c.joiner);
    joiner.tell(host, 0);
    EXPECT_EQ(host.check(rest, 0, c.host), c.verdict);
    EXPECT_EQ(joiner.check(rest, 0, c.joiner), c.verdict);
  }
  // A person does not answer the empty word of a script that has run out:
  // the prompt waits for the person's own key.
  Side host(true), joiner(false);
  host.check(rest_call(5, 3), 0, LocalTyping::Never);
  host.tell(joiner, 0);
  EXPECT_EQ(joiner.check(rest_call(5, 3), 0, LocalTyping::Maybe), Verdict::Wait);
  EXPECT_TRUE(joiner.outbox.empty());
}

TEST(Lockstep, GamesThatDifferAreFound) {
  {
    Side host(true), joiner(false);
    host.key('N', 0);
    host.check(rest_call(5, 3), 0, LocalTyping::Maybe, 111);
    host.tell(joiner, 0);
    EXPECT_THROW(joiner.check(rest_call(5, 3), 0, LocalTyping::Maybe, 222), LockstepError);
  }
  {
    // The peer rested after poll 3; this side went on polling.
    Side host(true), joiner(false);
    host.key('N', 0);
    host.check(rest_call(5, 3), 0);
    host.tell(joiner, 0);
    EXPECT_THROW(joiner.check(poll_call(5, 3), 0), LockstepError);
  }
}

TEST(Lockstep, NonsenseFromThePeerIsRefused) {
  const auto key_at = [](std::int64_t target) {
    WireEvent e;
    e.kind = WireEvent::Kind::Key;
    e.target_ns = target;
    e.keystroke = Keystroke::character('8');  // the joiner's own key
    return e;
  };
  Lockstep side(true);
  side.peer_event(1, key_at(kStep));
  side.peer_progress(2 * kStep, 1);
  // A key for a time its own progress already gave up.
  EXPECT_THROW(side.peer_event(2, key_at(kStep)), LockstepError);
  // A repeat that says something else than the first copy.
  EXPECT_THROW(side.peer_event(1, key_at(3 * kStep)), LockstepError);
  // A repeat that agrees, and one from the future, are fine.
  EXPECT_NO_THROW(side.peer_event(1, key_at(kStep)));
  EXPECT_NO_THROW(side.peer_event(5, key_at(9 * kStep)));
  EXPECT_EQ(side.peer_events(), 1u);
}

// An observer between the same two players: the merged stream placed at the
// same calls as on the players' sides, the players' prompts followed, its
// own display compared with theirs, and nothing typed of its own.
TEST(Lockstep, AnObserverPlacesTheMergedStreamWhereThePlayersDo) {
  Side host(true), joiner(false);
  Lockstep observer = Lockstep::observer();
  const auto check_observer = [&observer](const HostMoment& at, std::int64_t now,
                                          std::uint64_t hash = 1) {
    std::vector<WireEvent> words;
    const Verdict verdict = observer.check(at, now, hash, LocalTyping::Never, words);
    EXPECT_TRUE(words.empty()) << "an observer says nothing";
    return verdict;
  };
  const auto place_observer = [&observer](const HostMoment& at, std::int64_t now) {
    Typed typed;
    observer.place(at, now, typed);
    return typed.text;
  };
  EXPECT_FALSE(observer.awaits_answer(3));
  EXPECT_THROW(observer.local_key(Keystroke::character('D'), 0), std::logic_error);

  // A prompt: it ends for the observer once both words are in, not before.
  const HostMoment rest = rest_call(5, 3);
  joiner.key('Y', 0);
  joiner.check(rest, 0);
  joiner.tell_observer(observer, 1, 0);
  EXPECT_EQ(check_observer(rest, 0), Verdict::Wait);
  joiner.tell(host, 0);
  ASSERT_EQ(host.check(rest, 0), Verdict::Go);
  host.tell_observer(observer, 0, 0);
  EXPECT_EQ(check_observer(rest, 0), Verdict::Go);
  EXPECT_EQ(place_observer(poll_call(6, 3), 0), "Y");

  // Play: the observer goes on only once both players' progress is past.
  host.key('D', 0);
  joiner.key('8', 0);
  host.tell_observer(observer, 0, 0);
  joiner.tell_observer(observer, 1, 0);
  EXPECT_EQ(check_observer(pause_call(7, 4), kStep), Verdict::Wait);
  host.tell_observer(observer, 0, kStep);
  EXPECT_EQ(check_observer(pause_call(7, 4), kStep), Verdict::Wait);
  joiner.tell_observer(observer, 1, kStep);
  ASSERT_EQ(check_observer(poll_call(7, 4), kStep), Verdict::Go);
  EXPECT_EQ(place_observer(poll_call(7, 4), kStep), "D8") << "the host's stream first";

  // Its own display differs from the players' at a prompt: the games differ.
  const HostMoment later = rest_call(9, 6);
  host.key('N', kStep);
  host.check(later, kStep, LocalTyping::Never);
  joiner.check(later, kStep, LocalTyping::Never);
  host.tell_observer(observer, 0, kStep);
  joiner.tell_observer(observer, 1, kStep);
  EXPECT_THROW(check_observer(later, kStep, 2), LockstepError);
}

TEST(Lockstep, AnObserverRefusesAPlayerSteeringTheOtherCycle) {
  WireEvent key;
  key.kind = WireEvent::Kind::Key;
  key.target_ns = kStep;
  struct Case {
    std::size_t stream;
    char code;
    bool foreign;
  };
  const Case cases[] = {{0, 'D', false}, {0, '8', true},  {1, '8', false},
                        {1, 'D', true},  {0, 'Y', false}, {1, 'N', false}};
  for (const Case& c : cases) {
    Lockstep observer = Lockstep::observer();
    key.keystroke = Keystroke::character(static_cast<std::uint8_t>(c.code));
    if (c.foreign) {
      EXPECT_THROW(observer.stream_event(c.stream, 1, key), online::ForeignKeyError) << c.code;
    } else {
      EXPECT_NO_THROW(observer.stream_event(c.stream, 1, key)) << c.code;
    }
  }
}

}  // namespace
