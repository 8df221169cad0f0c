// Records a live session as a key script that replays it exactly: every
// keystroke reaches the same key poll, the break key the same moment, and
// the run ends where the live one ended. The host reports each call the
// machine makes of it and each key it hands over; the recorder writes the
// script line by line, flushing each one, so a crash loses nothing already
// played.
//
// How it places a command, given how the script player reads it:
//   - a keystroke only has to arrive before the same poll, so it follows a
//     `wait N` (N polls since the previous command), which lets the replay
//     type it at the first host call after the poll before it;
//   - the break key also acts at tones, so it must come at the very host
//     call it came at live: `wait N` to reach the polls, then, if that call
//     is not the first after a poll, `wait M moments` to reach it;
//   - a run the host stopped (window closed, signal) ends there with `end`;
//     a game that ended by itself ends with an `end` one moment later, which
//     the replay's game, ending the same way, never reaches.
//
// Writes only to the stream it is given; reads no clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "hosts/common/script.hpp"
#include "hosts/common/script_player.hpp"
#include "hosts/common/text_out.hpp"
#include "keys/key_source.hpp"
#include "services/keyboard.hpp"

namespace hosts::common {

class ScriptRecorder final : public keys::KeyListener {
 public:
  // Writes `header` at once, each of its lines as a "# " comment. `out`
  // must outlive the recorder.
  ScriptRecorder(std::ostream& out, std::string_view header);
  ScriptRecorder(TextOut& out, std::string_view header);

  // The machine has called the host at `now`. Call it at every pace point
  // and every rest, before any key of that call is handed over.
  void host_called(const HostMoment& now);
  // A keystroke (or the break key) handed to the machine at the last call.
  // The type-ahead sink tells these (keys/key_source.hpp).
  void key_typed(const services::Keystroke& keystroke) override;
  void break_pressed() override;
  // The host stopped the run at the last call.
  void run_stopped_by_host();
  // The game ended by itself (the farewell, "B", the break key, an error)
  // after the last call, with the machine at `moments_at_end` moments.
  void game_ended(std::uint64_t moments_at_end);

  // A line could not be written (the stream failed); later lines are lost.
  bool failed() const { return !out_->good(); }
  // Calls `report` once, as soon as a line fails to be written, so that the
  // player hears of it while playing rather than when the match ends.
  void report_failure_to(std::function<void()> report) { report_failure_ = std::move(report); }

 private:
  // Writes what makes the replay reach the first host call after the same
  // number of polls as the last call.
  void reach_same_polls();
  // Writes what makes the replay reach the last call itself.
  void reach_last_call();
  void write(const ScriptCommand& command);
  void check_written();
  ScriptRecorder(std::shared_ptr<TextOut> out, std::string_view header);

  // Where the lines go; a stream's adapter is kept here (shared, so that a
  // copy of the recorder writes to the same place).
  std::shared_ptr<TextOut> out_;
  std::function<void()> report_failure_;
  bool failure_reported_ = false;
  // The last host call, and the first call after the same number of polls.
  std::optional<HostMoment> last_call_;
  HostMoment first_after_poll_;
  // Where the replay stands when it reaches the next command: the host call
  // at which it ran the last command written (the first call, at the start).
  std::optional<HostMoment> replay_at_;
  bool ended_ = false;
};

}  // namespace hosts::common
