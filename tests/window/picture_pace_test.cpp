// When the window and the page show the picture: on a change, at most once
// a frame, with the blink, and a last picture at once.
#include "hosts/common/picture_pace.hpp"

#include <gtest/gtest.h>

#include "services/host.hpp"
#include "services/machine.hpp"

namespace {

using hosts::common::PicturePace;
using Show = PicturePace::Show;

constexpr hosts::common::RealNs kFrame = 16'000'000;

PicturePace::Asked every_frame() {
  PicturePace::Asked asked;
  asked.frame_ns = kFrame;
  return asked;
}

TEST(PicturePace, ShowsAChangeOncePerFrameAndWakesForTheNextSlot) {
  services::NullHost host;
  services::Machine machine(host);
  PicturePace pace;
  PicturePace::Due due = pace.due(machine.display(), 1'000, every_frame());
  ASSERT_EQ(due.show, Show::New);
  pace.shown(due, 1'000);
  EXPECT_EQ(pace.due(machine.display(), 2'000, every_frame()).show, Show::Nothing);
  machine.print_text("A", false);
  // Changed, but the frame is not over: wait for its end.
  due = pace.due(machine.display(), 2'000, every_frame());
  EXPECT_EQ(due.show, Show::Nothing);
  EXPECT_EQ(due.wake_ns, 1'000 + kFrame);
  due = pace.due(machine.display(), 1'000 + kFrame, every_frame());
  EXPECT_EQ(due.show, Show::New);
  EXPECT_EQ(due.wake_ns, PicturePace::kNever);
}

TEST(PicturePace, ARedrawShowsAgainAndAHiddenWindowShowsNothing) {
  services::NullHost host;
  services::Machine machine(host);
  PicturePace pace;
  pace.shown(pace.due(machine.display(), 0, every_frame()), 0);
  PicturePace::Asked asked = every_frame();
  asked.redraw = true;
  EXPECT_EQ(pace.due(machine.display(), kFrame, asked).show, Show::Again);
  machine.print_text("A", false);
  asked.can_show = false;
  EXPECT_EQ(pace.due(machine.display(), kFrame, asked).show, Show::Nothing);
  // The host's own drawing over the picture counts as a change.
  PicturePace::Asked overlay = every_frame();
  overlay.overlay = 1;
  pace.shown(pace.due(machine.display(), kFrame, every_frame()), kFrame);
  EXPECT_EQ(pace.due(machine.display(), 2 * kFrame, overlay).show, Show::New);
}

TEST(PicturePace, BlinkingTextTurnsOverEachHalfPeriodButNotOnTheLastPicture) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_text_screen();
  machine.set_text_colour(17);
  machine.print_text("WINNER", false);
  PicturePace pace;
  const PicturePace::Due lit = pace.due(machine.display(), 0, every_frame());
  EXPECT_TRUE(lit.look.text_lit);
  EXPECT_EQ(lit.wake_ns, PicturePace::kTextBlinkHalfNs);
  pace.shown(lit, 0);
  const PicturePace::Due dark =
      pace.due(machine.display(), PicturePace::kTextBlinkHalfNs, every_frame());
  EXPECT_EQ(dark.show, Show::New);
  EXPECT_FALSE(dark.look.text_lit);
  pace.shown(dark, PicturePace::kTextBlinkHalfNs);
  // The last picture shows the text lit at once, inside the frame.
  PicturePace::Asked last = every_frame();
  last.final = true;
  const PicturePace::Due final_picture =
      pace.due(machine.display(), PicturePace::kTextBlinkHalfNs + 1, last);
  EXPECT_EQ(final_picture.show, Show::New);
  EXPECT_TRUE(final_picture.look.text_lit);
  EXPECT_EQ(final_picture.wake_ns, PicturePace::kNever);
}

}  // namespace
