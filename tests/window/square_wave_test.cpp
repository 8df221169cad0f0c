// The speaker's square wave as samples: pitch from the divisor, silence
// outside tones, exact starts and ends, a cut that moves an end, the next
// tone cutting the one before, the restart that makes the chirp click, and
// a volume and edge that stay gentle.
#include "hosts/common/square_wave.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using hosts::common::ScheduledTone;
using hosts::common::SquareWaveSynth;

constexpr int kRate = 48000;
constexpr int kPeak = 8191;  // a quarter of full scale

std::vector<std::int16_t> render(SquareWaveSynth& synth, std::size_t count) {
  std::vector<std::int16_t> samples(count);
  synth.render(samples.data(), samples.size());
  return samples;
}

// Sign changes between samples [from, to), as the frequency they make.
double crossing_frequency_hz(const std::vector<std::int16_t>& samples, std::size_t from,
                             std::size_t to) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  return crossings / 2.0 * kRate / static_cast<double>(to - from);
}

TEST(SquareWave, SilentWithoutTones) {
  SquareWaveSynth synth(kRate);
  const std::vector<std::int16_t> samples = render(synth, 1000);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
  EXPECT_EQ(synth.position(), 1000);
}

TEST(SquareWave, PitchIsTheTimerClockOverTheDivisor) {
  struct Case {
    int divisor;
    double frequency_hz;
  };
  // 662 is the chirp's first tone (1800 Hz asked, 1802.4 Hz made), 611 its last.
  for (const Case c :
       {Case{662, 1802.39}, Case{611, 1952.83}, Case{1193, 1000.15}, Case{5966, 200.0}}) {
    SquareWaveSynth synth(kRate);
    synth.schedule({1, 0, kRate, c.divisor});
    const std::vector<std::int16_t> samples = render(synth, kRate);
    EXPECT_NEAR(crossing_frequency_hz(samples, 0, samples.size()), c.frequency_hz, 2.0)
        << "divisor " << c.divisor;
  }
}

TEST(SquareWave, TheVolumeSetsThePeak) {
  struct Case {
    int volume;
    int peak;  // of full scale 32767
  };
  // 50 is the default, 8191 (a quarter); 100 twice that; 0 silence.
  for (const Case c : {Case{0, 0}, Case{25, 4096}, Case{50, 8192}, Case{100, 16383}}) {
    SquareWaveSynth synth(kRate, SquareWaveSynth::amplitude_for_volume(c.volume));
    synth.schedule({1, 0, kRate / 10, 5966});  // 200 Hz: long flat halves
    const std::vector<std::int16_t> samples = render(synth, kRate / 10);
    const int loudest = *std::max_element(samples.begin(), samples.end());
    EXPECT_NEAR(loudest, c.peak, 2) << "volume " << c.volume;
  }
  EXPECT_EQ(SquareWaveSynth::amplitude_for_volume(250), SquareWaveSynth::amplitude_for_volume(100));
}

TEST(SquareWave, ToneSoundsFromItsStartToItsEndOnly) {
  SquareWaveSynth synth(kRate);
  synth.schedule({1, 100, 600, 662});
  const std::vector<std::int16_t> samples = render(synth, 900);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(samples[i], 0) << "before the start, sample " << i;
  EXPECT_GT(samples[100], 0) << "the wave starts on its high half";
  EXPECT_GT(*std::max_element(samples.begin() + 100, samples.begin() + 600), kPeak * 9 / 10);
  // After the end the softening lets it die away within a few samples.
  for (int i = 620; i < 900; ++i) ASSERT_LT(std::abs(samples[i]), kPeak / 100) << "sample " << i;
  EXPECT_EQ(synth.pending(), 0u);
}

TEST(SquareWave, ScheduleOfAKnownToneMovesItsEnd) {
  SquareWaveSynth synth(kRate);
  synth.schedule({7, 0, 10 * kRate, 662});  // as handed over: 255 ticks long
  const std::vector<std::int16_t> before = render(synth, 100);
  synth.schedule({7, 0, 200, 662});  // then stop_tone cut it
  const std::vector<std::int16_t> after = render(synth, 400);
  EXPECT_GT(*std::max_element(after.begin(), after.begin() + 100), kPeak / 2);
  for (int i = 150; i < 400; ++i)
    ASSERT_LT(std::abs(after[i]), kPeak / 100) << "sample " << 100 + i;
  EXPECT_EQ(synth.pending(), 0u);
}

TEST(SquareWave, NextToneCutsOffTheOneBefore) {
  SquareWaveSynth synth(kRate);
  synth.schedule({1, 0, 10 * kRate, 662});
  synth.schedule({2, 4800, 9600, 1193});
  const std::vector<std::int16_t> samples = render(synth, 14400);
  EXPECT_NEAR(crossing_frequency_hz(samples, 0, 4800), 1802.4, 12.0);
  EXPECT_NEAR(crossing_frequency_hz(samples, 4800, 9600), 1000.2, 12.0);
  // The first tone does not come back once the second has ended.
  for (int i = 9700; i < 14400; ++i) ASSERT_LT(std::abs(samples[i]), kPeak / 100) << "sample " << i;
}

TEST(SquareWave, EachToneRestartsOnTheHighHalfSoTheChirpClicks) {
  // 120 samples of divisor 662 are 4.5 periods: the wave would go on with a
  // low half, but the next tone starts the timer afresh, high.
  SquareWaveSynth synth(kRate);
  synth.schedule({1, 0, 120, 662});
  synth.schedule({2, 120, 240, 662});
  const std::vector<std::int16_t> samples = render(synth, 240);
  EXPECT_GT(samples[110], 0) << "the first tone ends in a high half";
  EXPECT_GT(samples[126], 0) << "the second starts high instead of going low";
  EXPECT_LT(samples[140], 0) << "and then runs its own wave";
}

TEST(SquareWave, ToneAlreadyOverWhenScheduledIsDropped) {
  SquareWaveSynth synth(kRate);
  render(synth, 500);
  synth.schedule({1, 100, 400, 662});
  EXPECT_EQ(synth.pending(), 0u);
  const std::vector<std::int16_t> samples = render(synth, 200);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SquareWave, VolumeIsModerateAndEdgesSoftened) {
  SquareWaveSynth synth(kRate);
  synth.schedule({1, 0, kRate / 2, 662});
  const std::vector<std::int16_t> samples = render(synth, kRate / 2);
  int loudest = 0;
  int largest_step = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    loudest = std::max(loudest, std::abs(int{samples[i]}));
    largest_step = std::max(largest_step, std::abs(samples[i] - samples[i - 1]));
  }
  EXPECT_LE(loudest, kPeak);
  EXPECT_GT(loudest, kPeak * 9 / 10);
  // An unfiltered square wave would step the full 2 x peak at each edge.
  EXPECT_LT(largest_step, 2 * kPeak * 3 / 4);
}

TEST(SquareWave, RendersInPiecesAsInOneGo) {
  SquareWaveSynth whole(kRate);
  SquareWaveSynth pieces(kRate);
  for (SquareWaveSynth* synth : {&whole, &pieces}) {
    synth->schedule({1, 10, 700, 662});
    synth->schedule({2, 700, 1500, 611});
  }
  const std::vector<std::int16_t> expected = render(whole, 2000);
  std::vector<std::int16_t> got;
  for (const std::size_t piece : {256u, 1u, 513u, 230u, 1000u}) {
    const std::vector<std::int16_t> part = render(pieces, piece);
    got.insert(got.end(), part.begin(), part.end());
  }
  EXPECT_EQ(got, expected);
}

}  // namespace
