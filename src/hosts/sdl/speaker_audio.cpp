// SDL audio device for the speaker: opening it, the audio callback, and the
// hand-over of tones under the device lock.
#include "hosts/sdl/speaker_audio.hpp"

#include <SDL.h>

#include <algorithm>

#include "hosts/sdl/quiet_stderr.hpp"

namespace hosts::sdl {

namespace {

constexpr int kWantedRateHz = 48000;
// 256 samples (about 5 ms at 48 kHz) keep the sound a few milliseconds
// behind the picture while leaving the device room.
constexpr int kWantedChunkSamples = 256;
// Extra room so a tone handed over just before a callback is still on time.
constexpr std::int64_t kLeadMicroseconds = 2000;
// Silence the stream must have played, after the last tone, before the
// device closes for a rest: what the driver still holds of the tone (its
// own buffer, the softened edge's tail) is long heard by then.
constexpr std::int64_t kSilenceBeforeRestMilliseconds = 1000;

}  // namespace

SpeakerAudio::SpeakerAudio(int pace_percent, int volume)
    : volume_(volume),
      handover_(kWantedRateHz, pace_percent),
      synth_(kWantedRateHz, common::SquareWaveSynth::amplitude_for_volume(volume)) {}

bool SpeakerAudio::open_device(const SDL_AudioSpec& spec, int allowed_changes,
                               SDL_AudioSpec& obtained, std::string& why_not) {
  QuietStandardError quiet;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, &obtained, allowed_changes);
  if (device_ == 0) why_not = SDL_GetError();
  return device_ != 0;
}

std::unique_ptr<SpeakerAudio> SpeakerAudio::open(int pace_percent, int volume,
                                                 std::string& why_not) {
  {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why_not = SDL_GetError();
      return nullptr;
    }
  }
  std::unique_ptr<SpeakerAudio> audio(new SpeakerAudio(pace_percent, volume));
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kWantedChunkSamples;
  wanted.callback = &SpeakerAudio::fill;
  wanted.userdata = audio.get();
  SDL_AudioSpec obtained{};
  if (!audio->open_device(wanted, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE,
                          obtained, why_not)) {
    return nullptr;  // the destructor lets the audio subsystem go
  }
  // The device opens paused, so the callback cannot run before the stream
  // is set up for the rate and chunk the driver granted.
  audio->granted_ = obtained;
  audio->granted_.callback = &SpeakerAudio::fill;
  audio->granted_.userdata = audio.get();
  audio->sample_rate_hz_ = obtained.freq;
  audio->chunk_samples_ = std::max<int>(1, obtained.samples);
  audio->handover_ = common::ToneHandover(obtained.freq, pace_percent);
  audio->synth_ = common::SquareWaveSynth(
      obtained.freq, common::SquareWaveSynth::amplitude_for_volume(audio->volume_));
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SpeakerAudio::~SpeakerAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerAudio::set_paused(bool paused) {
  paused_ = paused;
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SpeakerAudio::rest_if_silent() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  const bool silent_long_enough =
      synth_.pending() == 0 &&
      synth_.position() - silent_from_sample_ >=
          static_cast<std::int64_t>(sample_rate_hz_) * kSilenceBeforeRestMilliseconds / 1000;
  SDL_UnlockAudioDevice(device_);
  if (!silent_long_enough) return;
  // The audio thread ends with the device; the stream keeps its place.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

bool SpeakerAudio::wake() {
  if (device_ != 0) return true;
  if (lost_) return false;
  SDL_AudioSpec obtained{};
  std::string why_not;
  // Asked for exactly what was granted before (SDL converts if the driver
  // now differs), so the stream's rate and chunk stay as they were.
  if (!open_device(granted_, 0, obtained, why_not)) {
    lost_ = true;
    return false;
  }
  // The stream goes on at the sample it stopped at, heard from now: as if
  // a callback had just rendered up to there.
  last_fill_start_ = synth_.position();
  last_fill_counter_ = SDL_GetPerformanceCounter();
  if (!paused_) SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SDLCALL SpeakerAudio::fill(void* self, Uint8* stream, int length_bytes) {
  auto* audio = static_cast<SpeakerAudio*>(self);
  const std::size_t count = static_cast<std::size_t>(length_bytes) / sizeof(std::int16_t);
  if (audio == nullptr) {
    std::fill(stream, stream + length_bytes, Uint8{0});
    return;
  }
  // SDL holds the device lock while it calls this.
  audio->last_fill_start_ = audio->synth_.position();
  audio->last_fill_counter_ = SDL_GetPerformanceCounter();
  audio->synth_.render(reinterpret_cast<std::int16_t*>(stream), count);
}

std::int64_t SpeakerAudio::on_time_sample_locked() const {
  // Where the stream is now, estimated from the last callback and the time
  // since (capped at two chunks, should the callbacks stall); a tone placed
  // one chunk and a little beyond that is heard on time.
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const double since_s =
      static_cast<double>(SDL_GetPerformanceCounter() - last_fill_counter_) / frequency;
  const auto since_samples =
      std::min<std::int64_t>(static_cast<std::int64_t>(since_s * sample_rate_hz_),
                             2 * static_cast<std::int64_t>(chunk_samples_));
  const std::int64_t lead =
      static_cast<std::int64_t>(sample_rate_hz_) * kLeadMicroseconds / 1'000'000;
  return std::max(synth_.position(), last_fill_start_ + since_samples + chunk_samples_ + lead);
}

void SpeakerAudio::start_afresh(const services::Speaker& speaker, int pace_percent) {
  // A device closed for a rest has no audio thread to keep out.
  const bool open = device_ != 0;
  if (open) SDL_LockAudioDevice(device_);
  synth_.silence();
  handover_ = common::ToneHandover(sample_rate_hz_, pace_percent);
  handover_.skip_to(speaker);
  seen_end_sequence_ = speaker.end_sequence();
  seen_last_end_ns_ = speaker.current_end_ns();
  if (open) SDL_UnlockAudioDevice(device_);
}

void SpeakerAudio::hand_over(const services::Speaker& speaker, services::EmulatedNs clock_now_ns,
                             services::EmulatedNs emulated_reached_ns) {
  // Nothing new on the timeline since the last time: no need to lock.
  const services::EmulatedNs last_end_ns = speaker.current_end_ns();
  if (speaker.end_sequence() == seen_end_sequence_ && last_end_ns == seen_last_end_ns_) {
    return;
  }
  seen_end_sequence_ = speaker.end_sequence();
  seen_last_end_ns_ = last_end_ns;
  if (!wake()) return;
  SDL_LockAudioDevice(device_);
  const common::StreamPoint now{emulated_reached_ns, on_time_sample_locked()};
  for (const common::ScheduledTone& tone :
       handover_.hand_over(speaker, clock_now_ns, now, synth_.position())) {
    synth_.schedule(tone);
    silent_from_sample_ = std::max(silent_from_sample_, tone.end_sample);
  }
  SDL_UnlockAudioDevice(device_);
}

}  // namespace hosts::sdl
