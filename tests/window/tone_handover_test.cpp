// The speaker's emulated-time tones placed on the audio stream: where a tone
// starts and how long it lasts at each pace, what is handed over again and
// what not, cuts, the gapless chain of the chirp, and tones that come late.
#include "hosts/common/tone_handover.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hosts::common::ScheduledTone;
using hosts::common::StreamPoint;
using hosts::common::ToneHandover;
using services::EmulatedNs;

constexpr int kRate = 48000;
constexpr EmulatedNs kMs = 1'000'000;
constexpr EmulatedNs kLongTone = 14'000 * kMs;  // about 255 ticks, as the chirp asks

// The stream has rendered everything up to a little before `now.sample`.
std::vector<ScheduledTone> hand_over(ToneHandover& handover, const services::Speaker& speaker,
                                     EmulatedNs clock_now_ns, StreamPoint now) {
  return handover.hand_over(speaker, clock_now_ns, now, now.sample - 256);
}

TEST(ToneHandover, ToneStartingNowIsHeardOnTime) {
  services::Speaker speaker;
  speaker.start(1000 * kMs, 1100 * kMs, 662);
  ToneHandover handover(kRate, 100);
  const std::vector<ScheduledTone> tones =
      hand_over(handover, speaker, 1000 * kMs, {1000 * kMs, 5000});
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0], (ScheduledTone{0, 5000, 5000 + 4800, 662}));
}

TEST(ToneHandover, PaceScalesPlaceAndLengthButNotPitch) {
  struct Case {
    int percent;
    std::int64_t start_sample;
    std::int64_t length_samples;
  };
  for (const Case c : {Case{100, 480, 4800}, Case{200, 240, 2400}, Case{50, 960, 9600}}) {
    services::Speaker speaker;
    speaker.start(10 * kMs, 110 * kMs, 662);
    ToneHandover handover(kRate, c.percent);
    // Real time stands at emulated 0: the tone is due 10 emulated ms later.
    const std::vector<ScheduledTone> tones = hand_over(handover, speaker, 0, {0, 0});
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].start_sample, c.start_sample) << c.percent << "%";
    EXPECT_EQ(tones[0].end_sample - tones[0].start_sample, c.length_samples) << c.percent << "%";
    EXPECT_EQ(tones[0].divisor, 662);
  }
}

TEST(ToneHandover, NothingNewMeansNothingHandedOver) {
  services::Speaker speaker;
  speaker.start(0, kLongTone, 662);
  ToneHandover handover(kRate, 100);
  EXPECT_EQ(hand_over(handover, speaker, 2 * kMs, {0, 0}).size(), 1u);
  EXPECT_TRUE(hand_over(handover, speaker, 3 * kMs, {kMs, 48}).empty());
}

TEST(ToneHandover, CutMovesTheEndOfTheToneAlreadyPlaced) {
  services::Speaker speaker;
  speaker.start(0, kLongTone, 662);
  ToneHandover handover(kRate, 100);
  const ScheduledTone placed = hand_over(handover, speaker, 2'500'000, {0, 1000}).at(0);
  speaker.stop(2'500'000);
  // Handed over later, when the stream has moved on: the start stays put.
  const std::vector<ScheduledTone> cut = hand_over(handover, speaker, 2'500'000, {2'500'000, 1200});
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].sequence, placed.sequence);
  EXPECT_EQ(cut[0].start_sample, 1000);
  EXPECT_EQ(cut[0].end_sample, 1000 + 120);
}

TEST(ToneHandover, ChirpTonesFollowOneAnotherWithoutGapsDespiteJitter) {
  services::Speaker speaker;
  ToneHandover handover(kRate, 100);
  std::vector<ScheduledTone> stream;
  EmulatedNs now = 0;
  std::int64_t sample = 10'000;
  for (int tone = 0; tone < 20; ++tone) {
    speaker.start(now, now + kLongTone, 662 - tone);
    now += 2'500'000;
    // The hand-over sees the stream a little early or late each time.
    const std::int64_t jitter = (tone % 3 - 1) * 37;
    for (const ScheduledTone& t :
         hand_over(handover, speaker, now, {now - 2'500'000, sample + jitter})) {
      if (!stream.empty() && stream.back().sequence == t.sequence) {
        stream.back() = t;
      } else {
        stream.push_back(t);
      }
    }
    speaker.stop(now);
    sample += 120;
  }
  for (const ScheduledTone& t : hand_over(handover, speaker, now, {now, sample})) stream.back() = t;
  ASSERT_EQ(stream.size(), 20u);
  for (std::size_t i = 1; i < stream.size(); ++i) {
    EXPECT_EQ(stream[i].start_sample, stream[i - 1].end_sample) << "tone " << i;
    EXPECT_EQ(stream[i].end_sample - stream[i].start_sample, 120) << "tone " << i;
  }
}

TEST(ToneHandover, ToneAfterAGapIsPlacedAfresh) {
  services::Speaker speaker;
  ToneHandover handover(kRate, 100);
  speaker.start(0, 10 * kMs, 662);
  hand_over(handover, speaker, 10 * kMs, {0, 0});
  // A second later in emulated time, with the stream somewhere else.
  speaker.start(1010 * kMs, 1020 * kMs, 662);
  const std::vector<ScheduledTone> tones =
      hand_over(handover, speaker, 1010 * kMs, {1010 * kMs, 90'000});
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].start_sample, 90'000);
}

TEST(ToneHandover, ChainTooFarFromItsFreshPlaceIsPlacedAfresh) {
  services::Speaker speaker;
  ToneHandover handover(kRate, 100);
  speaker.start(0, 10 * kMs, 662);
  hand_over(handover, speaker, 10 * kMs, {0, 0});  // ends at sample 480
  speaker.start(10 * kMs, 20 * kMs, 611);
  // The stream has run on far past where the chain would put the tone.
  // 40 ms (1,920 samples) on: twice the 20 ms a chain may drift.
  const std::int64_t far = 480 + 1920;
  const std::vector<ScheduledTone> tones = hand_over(handover, speaker, 10 * kMs, {10 * kMs, far});
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].start_sample, far);
}

TEST(ToneHandover, LateToneStartsAsSoonAsTheStreamAllows) {
  services::Speaker speaker;
  speaker.start(0, 50 * kMs, 662);
  ToneHandover handover(kRate, 100);
  // Real time has already reached emulated 30 ms when the tone is handed over.
  const std::vector<ScheduledTone> tones =
      handover.hand_over(speaker, 30 * kMs, {30 * kMs, 7000}, 6900);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].start_sample, 6900);
  EXPECT_EQ(tones[0].end_sample, 6900 + 2400) << "it keeps its length";
}

TEST(ToneHandover, ChainedToneNeverStartsBeforeWhatTheStreamHasRendered) {
  services::Speaker speaker;
  ToneHandover handover(kRate, 100);
  speaker.start(0, 10 * kMs, 662);
  handover.hand_over(speaker, 10 * kMs, {0, 0}, 0);  // ends at sample 480
  speaker.start(10 * kMs, 20 * kMs, 611);
  const std::vector<ScheduledTone> tones =
      handover.hand_over(speaker, 10 * kMs, {10 * kMs, 700}, 600);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].start_sample, 600);
}

TEST(ToneHandover, BreakKeySilenceIsHandedOverToo) {
  services::Speaker speaker;
  speaker.start(0, kLongTone, 662);
  ToneHandover handover(kRate, 100);
  hand_over(handover, speaker, kMs, {0, 0});
  speaker.stop(300 * kMs);  // as machine.press_break() does
  const std::vector<ScheduledTone> cut =
      hand_over(handover, speaker, 300 * kMs, {300 * kMs, 14'400});
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].end_sample, 14'400);
}

}  // namespace
