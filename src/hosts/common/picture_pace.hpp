// When a real-time host (the window, the page) shows the picture: when it
// changed, at most once a display frame, and whenever the CGA's blink turns
// text or the cursor mark over. With RealTimePacer (sleep to the emulated
// time, drop a debt by anchoring afresh) this is the whole of the pacing a
// real-time host keeps; each host only shows the picture its own way.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "hosts/common/real_time_pacer.hpp"
#include "services/display.hpp"

namespace hosts::common {

class PicturePace {
 public:
  // Half periods of the blink: text as the CGA blinks it (16 frames of 60 Hz,
  // about twice a second), the cursor mark twice as fast.
  static constexpr RealNs kTextBlinkHalfNs = 266'666'667;
  static constexpr RealNs kCursorBlinkHalfNs = 133'333'333;
  static constexpr RealNs kNever = std::numeric_limits<RealNs>::max();

  // What a picture shows: the display's revision, the blink's phase and
  // whatever the host draws over it (its own revision count, 0 for none).
  struct Look {
    std::uint64_t revision = 0;
    bool text_lit = true;
    bool cursor_lit = true;
    std::uint64_t overlay = 0;
    bool operator==(const Look&) const = default;
  };

  enum class Show {
    Nothing,  // the picture on screen is right, or no frame is free yet
    New,      // render `look` and show it
    Again,    // show the last picture again (the host asked for a redraw)
  };

  struct Due {
    Show show = Show::Nothing;
    Look look;
    // When the picture next needs the host awake (a frame slot, a blink).
    RealNs wake_ns = kNever;
  };

  struct Asked {
    RealNs frame_ns = 16'666'667;  // one display frame
    std::uint64_t overlay = 0;     // the host's own drawing over the picture
    bool redraw = false;           // show again even when nothing changed
    bool final = false;            // the last picture: no blink, no frame wait
    bool can_show = true;          // false while minimised or hidden: only the blink wakes
  };

  // What to show of `display` at real time `now_ns`.
  Due due(const services::Display& display, RealNs now_ns, const Asked& asked);
  // The host showed what `due` said, at `now_ns`.
  void shown(const Due& due, RealNs now_ns);
  // Whether any picture has been shown.
  bool shown_any() const { return shown_.has_value(); }
  // A new machine counts its display's revisions afresh: what was shown is
  // forgotten.
  void forget();

 private:
  std::optional<Look> shown_;
  RealNs last_shown_ns_ = 0;
  // What blinks on the screen, worked out once per display revision.
  std::optional<std::uint64_t> blink_revision_;
  bool text_blinks_ = false;
  bool cursor_blinks_ = false;
};

}  // namespace hosts::common
