// The sound device at rest, through SDL's disk audio driver (which writes
// every sample the stream plays to a file, at the pace of a real device):
// it is let go only once the last tone has played out and a silence
// followed, and a tone after such a rest is heard as promptly after its
// hand-over as one in play, not late by the time the stream stood.
#include "hosts/sdl/speaker_audio.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using services::EmulatedNs;

constexpr EmulatedNs kMs = 1'000'000;
constexpr int kLoud = 1000;

class SpeakerAudioAtRest : public ::testing::Test {
 protected:
  void SetUp() override {
    sound_file_ = ::testing::TempDir() + "speaker_audio_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
    std::remove(sound_file_.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sound_file_.c_str(), 1);
    std::string why_not;
    audio_ = hosts::sdl::SpeakerAudio::open(100, 50, why_not);
    ASSERT_NE(audio_, nullptr) << why_not;
  }
  void TearDown() override {
    audio_.reset();
    std::remove(sound_file_.c_str());
  }

  // Plays a 20 ms tone at emulated `at_ns`, handed over as real time
  // reaches it.
  void tone_at(EmulatedNs at_ns) {
    speaker_.start(at_ns, at_ns + 20 * kMs, 662);
    audio_->hand_over(speaker_, at_ns, at_ns);
  }

  // Rests as a host at a prompt does, looking round every 100 ms, for up to
  // `most`; whether the device was let go.
  bool rest_for(std::chrono::milliseconds most) {
    const auto until = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < until) {
      audio_->rest_if_silent();
      if (audio_->resting()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The samples the device played since it was last opened (the disk
  // driver starts its file afresh at each opening), once it is closed.
  std::vector<std::int16_t> played() {
    audio_.reset();
    std::ifstream in(sound_file_, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
  }

  std::string sound_file_;
  services::Speaker speaker_;
  std::unique_ptr<hosts::sdl::SpeakerAudio> audio_;
};

std::optional<std::size_t> first_loud(const std::vector<std::int16_t>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) >= kLoud) return i;
  }
  return std::nullopt;
}

TEST_F(SpeakerAudioAtRest, RestsOnlyOnceTheToneHasPlayedOutAndASilenceFollowed) {
  tone_at(0);
  audio_->rest_if_silent();
  EXPECT_FALSE(audio_->resting()) << "let go with a tone still to play";
  std::this_thread::sleep_for(300ms);
  audio_->rest_if_silent();
  EXPECT_FALSE(audio_->resting()) << "let go at once after the tone";
  EXPECT_TRUE(rest_for(5s)) << "never let go in a long silence";
}

TEST_F(SpeakerAudioAtRest, ToneAfterARestIsHeardAsPromptlyAsInPlay) {
  tone_at(0);
  ASSERT_TRUE(rest_for(5s));
  // The stream stood for a while; the next tone opens the device again.
  std::this_thread::sleep_for(500ms);
  tone_at(3000 * kMs);
  EXPECT_FALSE(audio_->resting());
  std::this_thread::sleep_for(300ms);
  const int rate = audio_->sample_rate_hz();
  const std::vector<std::int16_t> samples = played();
  const std::optional<std::size_t> start = first_loud(samples);
  ASSERT_TRUE(start) << "no tone in " << samples.size() << " samples";
  // In play a tone handed over is placed a chunk (256 samples, what the
  // disk driver grants) and 2 ms of lead after the sample being heard.
  const std::size_t in_play = 256 + static_cast<std::size_t>(rate) * 2 / 1000;
  EXPECT_GE(*start, in_play);
  EXPECT_LE(*start, in_play + 128) << "late after the rest";
  std::size_t end = *start;
  while (end < samples.size() && std::abs(samples[end]) > 0) ++end;
  // 20 ms, with the softened edge's short tail.
  EXPECT_NEAR(static_cast<double>(end - *start), rate * 0.020, 48.0);
}

}  // namespace
