// When a real-time host shows the picture.
#include "hosts/common/picture_pace.hpp"

#include <algorithm>

#include "hosts/common/frame_view.hpp"

namespace hosts::common {

PicturePace::Due PicturePace::due(const services::Display& display, RealNs now_ns,
                                  const Asked& asked) {
  // The display is scanned for blinking only when its revision changes. An empty blink_revision_
  // differs from every revision, so the first call and the first after forget() scan too.
  if (blink_revision_ != display.revision()) {
    blink_revision_ = display.revision();
    text_blinks_ = shows_blinking_text(display);
    cursor_blinks_ = shows_cursor_mark(display);
  }
  Due due;
  due.look = {display.revision(), true, true, asked.overlay};
  if (text_blinks_ && !asked.final) {
    // The phase comes from the clock itself, not from the last picture. At 300,000,000 ns the
    // quotient is 1, so text is dark, and the next turn is at 2 * 266,666,667 ns.
    due.look.text_lit = (now_ns / kTextBlinkHalfNs) % 2 == 0;
    due.wake_ns = std::min(due.wake_ns, (now_ns / kTextBlinkHalfNs + 1) * kTextBlinkHalfNs);
  }
  if (cursor_blinks_ && !asked.final) {
    due.look.cursor_lit = (now_ns / kCursorBlinkHalfNs) % 2 == 0;
    due.wake_ns = std::min(due.wake_ns, (now_ns / kCursorBlinkHalfNs + 1) * kCursorBlinkHalfNs);
  }
  if (!asked.can_show) return due;
  const bool changed = !shown_ || *shown_ != due.look;
  if (!changed && !asked.redraw) return due;
  const RealNs slot_ns = last_shown_ns_ + asked.frame_ns;
  // The frame wait applies only once a picture has been shown, so the first one, or the first
  // after forget(), goes out at once.
  if (shown_ && now_ns < slot_ns && !asked.final) {
    due.wake_ns = std::min(due.wake_ns, slot_ns);
    return due;
  }
  due.show = changed ? Show::New : Show::Again;
  return due;
}

void PicturePace::shown(const Due& due, RealNs now_ns) {
  if (due.show == Show::Nothing) return;
  // Unless this is recorded after each showing, due() keeps seeing a changed look and asks for the
  // same picture again.
  shown_ = due.look;
  last_shown_ns_ = now_ns;
}

void PicturePace::forget() {
  shown_.reset();
  blink_revision_.reset();
}

}  // namespace hosts::common
