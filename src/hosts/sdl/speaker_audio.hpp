// The speaker heard through SDL audio. The game thread hands the speaker's
// new and changed tones over through the device lock; the audio thread only
// renders them. The audio thread's pace is never used as the game's clock:
// some drivers (SDL's dummy and disk drivers) consume samples several
// percent fast, so the stream is only told where tones go, never asked what
// time it is for the game.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/common/square_wave.hpp"
#include "hosts/common/tone_handover.hpp"
#include "services/speaker.hpp"

namespace hosts::sdl {

class SpeakerAudio {
 public:
  // Opens the default audio device and starts it playing silence. Returns
  // nullptr with the reason in `why_not` when there is no usable device (a
  // driver that initialises and then fails to open counts as none).
  // `volume` is 0..100 (50 the default).
  static std::unique_ptr<SpeakerAudio> open(int pace_percent, int volume, std::string& why_not);
  ~SpeakerAudio();
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;

  // Hands over what changed on the speaker's timeline. `clock_now_ns` is the
  // machine's clock, `emulated_reached_ns` the emulated instant real time has
  // reached now (the pacer's view), which is heard as soon as the stream can.
  void hand_over(const services::Speaker& speaker, services::EmulatedNs clock_now_ns,
                 services::EmulatedNs emulated_reached_ns);

  // Starts the sound afresh at `speaker`'s place at `pace_percent`: what is
  // scheduled is forgotten and every tone so far counts as heard (a replay
  // landing after a silent run, a new machine, a new speed).
  void start_afresh(const services::Speaker& speaker, int pace_percent);

  // Holds the sound where it stands (the Pause key), or lets it go on.
  void set_paused(bool paused);

  // Called while the host rests at a prompt. Once every tone has played out
  // and the stream has been silent for a while, the device is closed: an
  // SDL audio thread renders its chunks (about 190 a second) even while
  // paused, so only a closed device lets the program rest. The next tone
  // opens it again (see hand_over), on the same stream clock.
  void rest_if_silent();
  // Whether the device is closed for a rest.
  bool resting() const { return device_ == 0; }

  int sample_rate_hz() const { return sample_rate_hz_; }

 private:
  SpeakerAudio(int pace_percent, int volume);
  static void SDLCALL fill(void* self, Uint8* stream, int length_bytes);
  // Opens the device for `spec`, paused; false with the reason in
  // `why_not` when it cannot be had.
  bool open_device(const SDL_AudioSpec& spec, int allowed_changes, SDL_AudioSpec& obtained,
                   std::string& why_not);
  // Opens the device again after a rest, its stream going on from where it
  // stopped as if it had played silence meanwhile. False if it cannot be
  // had any more (the sound then stays off).
  bool wake();
  // The stream sample at which a tone handed over now is heard on time
  // (lock held).
  std::int64_t on_time_sample_locked() const;

  SDL_AudioDeviceID device_ = 0;  // 0 while closed for a rest
  SDL_AudioSpec granted_{};       // what the driver granted at the first opening
  bool paused_ = false;           // held by the Pause key
  bool lost_ = false;             // could not be opened again after a rest
  int sample_rate_hz_ = 0;
  int chunk_samples_ = 0;
  int volume_ = 50;
  // The game thread's own.
  common::ToneHandover handover_;
  std::uint64_t seen_end_sequence_ = 0;
  services::EmulatedNs seen_last_end_ns_ = 0;
  std::int64_t silent_from_sample_ = 0;  // the latest end of a tone handed over
  // Shared with the audio thread; touched only with the device locked.
  common::SquareWaveSynth synth_;
  std::int64_t last_fill_start_ = 0;
  Uint64 last_fill_counter_ = 0;
};

}  // namespace hosts::sdl
