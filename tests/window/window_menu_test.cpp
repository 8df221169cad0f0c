// The window's keys, text and pads as the menu's keys.
#include "hosts/sdl/window_menu.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "hosts/common/key_map.hpp"
#include "hosts/common/pad_map.hpp"

namespace {

using hosts::common::CycleRole;
using hosts::common::MenuKey;

// A nullopt row means the symbol is no menu key, so menu_key_for must return an empty optional and
// not fall back to some default key. Three symbols share Enter: Return, the keypad's Enter and
// Space.
TEST(WindowMenu, KeysOfTheMenu) {
  struct Case {
    SDL_Keycode symbol;
    std::optional<MenuKey> key;
  };
  const std::vector<Case> cases = {
      {SDLK_UP, MenuKey::Up},
      {SDLK_DOWN, MenuKey::Down},
      {SDLK_LEFT, MenuKey::Left},
      {SDLK_RIGHT, MenuKey::Right},
      {SDLK_RETURN, MenuKey::Enter},
      {SDLK_KP_ENTER, MenuKey::Enter},
      {SDLK_SPACE, MenuKey::Enter},
      {SDLK_ESCAPE, MenuKey::Back},
      {SDLK_BACKSPACE, MenuKey::Backspace},
      // Digits and letters come as text; the keypad's 8 is a digit there.
      {SDLK_2, std::nullopt},
      {SDLK_KP_8, std::nullopt},
      {SDLK_a, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(hosts::sdl::menu_key_for(test.symbol), test.key) << SDL_GetKeyName(test.symbol);
  }
}

TEST(WindowMenu, EitherPadSteersTheMenuAndItsEnterChooses) {
  const hosts::common::PadMap pads;
  // Both cycles must give the same menu keys, though each has its own keystrokes in the PadMap;
  // the trace tells which cycle failed.
  for (int cycle : {1, 2}) {
    SCOPED_TRACE(cycle);
    // Dereferencing relies on a default PadMap having a keystroke for each button named here, for
    // both cycles.
    EXPECT_EQ(hosts::common::menu_key_for_pad(*pads.keystroke("dpup", cycle)), MenuKey::Up);
    EXPECT_EQ(hosts::common::menu_key_for_pad(*pads.keystroke("dpdown", cycle)), MenuKey::Down);
    EXPECT_EQ(hosts::common::menu_key_for_pad(*pads.keystroke("dpleft", cycle)), MenuKey::Left);
    EXPECT_EQ(hosts::common::menu_key_for_pad(*pads.keystroke("dpright", cycle)), MenuKey::Right);
    EXPECT_EQ(hosts::common::menu_key_for_pad(*pads.keystroke("a", cycle)), MenuKey::Enter);
    EXPECT_EQ(hosts::common::menu_key_for_pad(*pads.keystroke("start", cycle)), MenuKey::Enter);
    // The shoulder button has a keystroke too, but not one that the menu takes.
    EXPECT_EQ(hosts::common::menu_key_for_pad(*pads.keystroke("leftshoulder", cycle)),
              std::nullopt);
  }
}

TEST(WindowMenu, TextTypedGoesToTheMenuAsciiOnly) {
  hosts::common::MenuModel menu({}, {}, {});
  // The digit leaves the main page, and Down moves to the second line, JOIN, which takes text.
  menu.digit(4);
  menu.press(MenuKey::Down);
  // The two escaped bytes are one accented letter in UTF-8, and both must be dropped: "h", "st:7"
  // remain. The escape ends at "s" because that is no hex digit; a letter from a to f there would
  // be read as part of it.
  hosts::sdl::type_into_menu(menu, "h\xC3\xA9st:7");
  EXPECT_EQ(menu.view().lines[1].text, "2 JOIN: hst:7_");
  // On the main page a digit typed chooses its line.
  hosts::common::MenuModel main({}, {}, {});
  // The same "7" that was added to the address above is a choice here, and the outcome comes back
  // through type_into_menu.
  EXPECT_EQ(hosts::sdl::type_into_menu(main, "7").kind, hosts::common::MenuOutcome::Kind::Quit);
}

}  // namespace
