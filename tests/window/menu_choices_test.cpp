// Who is who beside the picture, for each way the window plays.
#include "hosts/sdl/menu_choices.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using hosts::sdl::identity_line;
using hosts::sdl::WindowOptions;

TEST(IdentityLine, NamesYourCycleAndItsKeysOrTheDemonstration) {
  struct Case {
    const char* name;
    WindowOptions options;
    // The exact text expected; an empty string means no identity line at all.
    const char* line;
  };
  // Each case starts from default options and changes only what it is about. The parameter is
  // generic because every lambda passed in has its own type.
  const auto with = [](auto change) {
    WindowOptions options;
    change(options);
    return options;
  };
  const Case cases[] = {
      {"two players at one keyboard", WindowOptions{}, ""},
      {"the computer on the right", with([](WindowOptions& o) { o.computer = "2"; }),
       "YOU: LEFT, W A Z D"},
      {"the computer on the left", with([](WindowOptions& o) { o.computer = "1"; }),
       "YOU: RIGHT, 8 4 2 6"},
      {"the computer on the left, arrow keys", with([](WindowOptions& o) {
         // Side and keys are told separately: computer "1" leaves you the right, and "arrows"
         // turns only "8 4 2 6" into "ARROW KEYS".
         o.computer = "1";
         o.keys = "arrows";
       }),
       "YOU: RIGHT, ARROW KEYS"},
      {"the computer on both", with([](WindowOptions& o) { o.computer = "both"; }),
       "DEMONSTRATION"},
      {"hosting online", with([](WindowOptions& o) { o.host_place = "7531"; }),
       "YOU: LEFT, W A Z D"},
      {"joining online", with([](WindowOptions& o) { o.join_place = "192.0.2.10"; }),
       "YOU: RIGHT, 8 4 2 6"},
      // A replay is nobody's: the keys come from the file.
      {"a replay of a match against the computer", with([](WindowOptions& o) {
         // Alone, this setting gives "YOU: LEFT, W A Z D"; the replay file must override it.
         o.computer = "2";
         o.replay_file = "match.txt";
       }),
       ""},
  };
  for (const Case& test : cases) {
    // Names the failing case, as the loop goes on after a mismatch.
    SCOPED_TRACE(test.name);
    EXPECT_EQ(identity_line(test.options), test.line);
  }
}

}  // namespace
