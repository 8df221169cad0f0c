// The menu: its pages, the keys, digits and pointer that choose, the way to
// play that comes out, and the way remembered in the settings file.
#include "hosts/common/menu_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/menu_picture.hpp"
#include "hosts/common/screen_render.hpp"

namespace {

using hosts::common::KeptMatchEntry;
using hosts::common::MenuKey;
using hosts::common::MenuModel;
using hosts::common::MenuOffer;
using hosts::common::MenuOutcome;
using hosts::common::MenuSettings;
using hosts::common::MenuView;
using hosts::common::SettingsDocument;
using hosts::common::WayToPlay;
using Kind = WayToPlay::Kind;

MenuModel fresh_menu(MenuOffer offer = {}) {
  return MenuModel(std::move(offer), WayToPlay{}, MenuSettings{});
}

std::string selected_text(const MenuModel& menu) {
  for (const hosts::common::MenuLine& line : menu.view().lines) {
    if (line.selected) return line.text;
  }
  return "(none)";
}

std::vector<std::string> texts(const MenuView& view) {
  std::vector<std::string> result;
  for (const hosts::common::MenuLine& line : view.lines) result.push_back(line.text);
  return result;
}

TEST(MenuModel, MainPageListsEveryWayToPlayWithItsDigit) {
  EXPECT_EQ(texts(fresh_menu().view()),
            (std::vector<std::string>{"ESC RESUME", "1 TWO PLAYERS ON THIS KEYBOARD",
                                      "2 AGAINST THE COMPUTER", "3 WATCH THE COMPUTER PLAY",
                                      "4 ONLINE", "5 REPLAY A MATCH", "6 SETTINGS", "7 QUIT"}));
  // The page: no Quit, no network; the digits of the rest stay as they are.
  MenuOffer page;
  page.can_quit = false;
  page.can_go_online = false;
  MenuModel menu = fresh_menu(page);
  EXPECT_EQ(texts(menu.view()),
            (std::vector<std::string>{"ESC RESUME", "1 TWO PLAYERS ON THIS KEYBOARD",
                                      "2 AGAINST THE COMPUTER", "3 WATCH THE COMPUTER PLAY",
                                      "5 REPLAY A MATCH", "6 SETTINGS"}));
  EXPECT_EQ(menu.digit(7).kind, MenuOutcome::Kind::Stay);
  EXPECT_EQ(menu.digit(4).kind, MenuOutcome::Kind::Stay);
  EXPECT_EQ(menu.view().title, "MENU");
}

TEST(MenuModel, EachWayToPlayComesOutWithItsKeySources) {
  struct Case {
    const char* name;
    std::vector<int> digits;
    Kind kind;
    std::string computer;  // the cycles the computer steers
    int your_cycle;
  };
  const std::vector<Case> cases = {
      {"two players", {1}, Kind::TwoPlayers, "", 1},
      {"against the computer, as it stands", {2, 3}, Kind::AgainstComputer, "2", 1},
      {"against the computer on the right", {2, 2, 3}, Kind::AgainstComputer, "1", 2},
      {"a demonstration", {3}, Kind::Demonstration, "both", 1},
      {"hosting online", {4, 1}, Kind::HostOnline, "", 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    MenuModel menu = fresh_menu();
    MenuOutcome outcome;
    for (int digit : test.digits) outcome = menu.digit(digit);
    ASSERT_EQ(outcome.kind, MenuOutcome::Kind::Play);
    EXPECT_EQ(outcome.way.kind, test.kind);
    EXPECT_EQ(outcome.way.computer_cycles(), test.computer);
    EXPECT_EQ(outcome.way.your_cycle, test.your_cycle);
  }
}

TEST(MenuModel, ArrowsMoveRoundAndEnterChooses) {
  MenuModel menu = fresh_menu();
  EXPECT_EQ(selected_text(menu), "1 TWO PLAYERS ON THIS KEYBOARD");
  menu.press(MenuKey::Up);
  EXPECT_EQ(selected_text(menu), "ESC RESUME");
  menu.press(MenuKey::Up);
  EXPECT_EQ(selected_text(menu), "7 QUIT");
  EXPECT_EQ(menu.press(MenuKey::Enter).kind, MenuOutcome::Kind::Quit);
  menu.press(MenuKey::Down);
  menu.press(MenuKey::Down);
  menu.press(MenuKey::Down);
  EXPECT_EQ(selected_text(menu), "2 AGAINST THE COMPUTER");
  EXPECT_EQ(menu.press(MenuKey::Enter).kind, MenuOutcome::Kind::Stay);
  EXPECT_EQ(menu.view().title, "AGAINST THE COMPUTER");
  // Left and right change the line they stand on; Esc goes back a page,
  // and from the main page back to the game.
  menu.press(MenuKey::Up);
  menu.press(MenuKey::Up);
  EXPECT_EQ(selected_text(menu), "1 LEVEL: NORMAL");
  menu.press(MenuKey::Right);
  EXPECT_EQ(selected_text(menu), "1 LEVEL: HARD");
  menu.press(MenuKey::Right);
  EXPECT_EQ(selected_text(menu), "1 LEVEL: EASY");
  menu.press(MenuKey::Left);
  EXPECT_EQ(selected_text(menu), "1 LEVEL: HARD");
  EXPECT_EQ(menu.press(MenuKey::Back).kind, MenuOutcome::Kind::Stay);
  EXPECT_EQ(menu.view().title, "MENU");
  EXPECT_EQ(selected_text(menu), "2 AGAINST THE COMPUTER");
  EXPECT_EQ(menu.press(MenuKey::Back).kind, MenuOutcome::Kind::Resume);
  // The level set stands when the page is opened again.
  menu.digit(2);
  const MenuOutcome play = menu.digit(3);
  EXPECT_EQ(play.way.level, "hard");
}

TEST(MenuModel, ComputerPageNamesYourSideWithItsKeys) {
  MenuModel menu = fresh_menu();
  menu.digit(2);
  EXPECT_EQ(texts(menu.view())[1], "2 YOUR SIDE: LEFT, W A Z D");
  menu.digit(2);
  EXPECT_EQ(texts(menu.view())[1], "2 YOUR SIDE: RIGHT, 8 4 2 6");
}

TEST(MenuModel, JoinTakesTheAddressTypedDigitsIncluded) {
  MenuModel menu = fresh_menu();
  menu.digit(4);
  menu.press(MenuKey::Down);
  ASSERT_TRUE(menu.typing_address());
  // Enter with no address does nothing.
  EXPECT_EQ(menu.press(MenuKey::Enter).kind, MenuOutcome::Kind::Stay);
  for (char c : std::string("10.0.0.29:7532")) menu.text(c);
  menu.digit(1);   // a digit on the address line is part of the address
  menu.text(' ');  // no blanks in an address
  menu.press(MenuKey::Backspace);
  EXPECT_EQ(texts(menu.view())[1], "2 JOIN: 10.0.0.29:7532_");
  const MenuOutcome outcome = menu.press(MenuKey::Enter);
  ASSERT_EQ(outcome.kind, MenuOutcome::Kind::Play);
  EXPECT_EQ(outcome.way.kind, Kind::JoinOnline);
  EXPECT_EQ(outcome.way.place, "10.0.0.29:7532");
}

TEST(MenuModel, OnlineThroughARelayHostsJoinsAndWatchesByCode) {
  // The window: direct lines first, then the relay's.
  MenuOffer window;
  window.relay_url = "ws://relay.example:7600";
  MenuModel menu = fresh_menu(window);
  menu.digit(4);
  EXPECT_EQ(texts(menu.view()), (std::vector<std::string>{"1 HOST A GAME ON PORT 7531", "2 JOIN: _",
                                                          "3 HOST THROUGH THE RELAY",
                                                          "4 JOIN BY CODE: _", "ESC BACK"}));
  MenuOutcome outcome = menu.digit(4);
  EXPECT_EQ(outcome.kind, MenuOutcome::Kind::Stay);  // no code yet
  ASSERT_TRUE(menu.typing_address());
  EXPECT_EQ(menu.view().hint, "TYPE THE MATCH CODE, THEN ENTER");
  // Letters and digits only, in capitals, as the relay gives them.
  for (char c : std::string("ab:c-d2345x")) menu.text(c);
  menu.press(MenuKey::Backspace);
  EXPECT_EQ(texts(menu.view())[3], "4 JOIN BY CODE: ABCD2345_");
  outcome = menu.press(MenuKey::Enter);
  ASSERT_EQ(outcome.kind, MenuOutcome::Kind::Play);
  EXPECT_EQ(outcome.way.kind, Kind::JoinOnline);
  EXPECT_EQ(outcome.way.place, "ABCD2345");
  EXPECT_EQ(outcome.way.relay, "ws://relay.example:7600");
  menu.press(MenuKey::Up);
  outcome = menu.press(MenuKey::Enter);
  ASSERT_EQ(outcome.kind, MenuOutcome::Kind::Play);
  EXPECT_EQ(outcome.way.kind, Kind::HostOnline);
  EXPECT_EQ(outcome.way.place, "");
  EXPECT_EQ(outcome.way.relay, "ws://relay.example:7600");
  // A direct join names no relay.
  menu.digit(2);
  for (char c : std::string("h:7")) menu.text(c);
  EXPECT_EQ(menu.press(MenuKey::Enter).way.relay, "");

  // The page: no sockets of its own, so only the relay's lines, and watching.
  MenuOffer page;
  page.direct_online = false;
  page.can_watch = true;
  page.relay_url = "wss://relay.example";
  MenuModel in_page = fresh_menu(page);
  in_page.digit(4);
  EXPECT_EQ(texts(in_page.view()),
            (std::vector<std::string>{"1 HOST THROUGH THE RELAY", "2 JOIN BY CODE: _",
                                      "3 WATCH BY CODE: _", "ESC BACK"}));
  in_page.digit(3);
  for (char c : std::string("wxyz6789")) in_page.text(c);
  outcome = in_page.press(MenuKey::Enter);
  ASSERT_EQ(outcome.kind, MenuOutcome::Kind::Play);
  EXPECT_EQ(outcome.way.kind, Kind::WatchOnline);
  EXPECT_EQ(outcome.way.place, "WXYZ6789");

  // No relay set: the line says what to do and plays nothing.
  MenuModel unset = fresh_menu();
  unset.digit(4);
  EXPECT_EQ(unset.digit(3).kind, MenuOutcome::Kind::Stay);
  EXPECT_EQ(unset.view().hint, MenuOffer{}.no_relay_hint);
  EXPECT_EQ(unset.press(MenuKey::Back).kind, MenuOutcome::Kind::Stay);
  unset.digit(4);
  EXPECT_EQ(unset.view().hint, "ARROWS AND ENTER");
}

TEST(MenuModel, ReplayListShowsNineAtATimeAndPlaysTheOneChosen) {
  MenuOffer offer;
  for (int i = 0; i < 12; ++i) {
    offer.matches.push_back({"/m/" + std::to_string(i) + ".zepra", "match " + std::to_string(i)});
  }
  MenuModel menu = fresh_menu(offer);
  menu.digit(5);
  EXPECT_EQ(menu.view().lines.size(), 10u);  // nine matches and Esc
  EXPECT_EQ(texts(menu.view())[0], "1 MATCH 0");
  EXPECT_EQ(menu.view().hint, "1-9 OF 12, NEWEST FIRST");
  // Down past the ninth scrolls the list.
  for (int i = 0; i < 10; ++i) menu.press(MenuKey::Down);
  EXPECT_EQ(texts(menu.view())[0], "1 MATCH 2");
  EXPECT_EQ(selected_text(menu), "9 MATCH 10");
  const MenuOutcome outcome = menu.digit(1);
  ASSERT_EQ(outcome.kind, MenuOutcome::Kind::Play);
  EXPECT_EQ(outcome.way.kind, Kind::Replay);
  EXPECT_EQ(outcome.way.replay_file, "/m/2.zepra");

  MenuModel empty = fresh_menu();
  empty.digit(5);
  EXPECT_EQ(texts(empty.view()), (std::vector<std::string>{"NO MATCHES KEPT YET", "ESC BACK"}));
  EXPECT_EQ(selected_text(empty), "ESC BACK");
}

TEST(MenuModel, SettingsChangeAndSaySo) {
  MenuModel menu = fresh_menu();
  menu.digit(6);
  EXPECT_EQ(menu.digit(1).kind, MenuOutcome::Kind::SettingsChanged);
  EXPECT_EQ(menu.digit(2).kind, MenuOutcome::Kind::SettingsChanged);
  EXPECT_EQ(menu.digit(3).kind, MenuOutcome::Kind::SettingsChanged);
  EXPECT_EQ(menu.digit(4).kind, MenuOutcome::Kind::SettingsChanged);
  EXPECT_EQ(menu.settings(), (MenuSettings{"arrows", false, true, "hard"}));
  // The computer's level set here is the one a new match against it takes.
  menu.press(MenuKey::Back);
  menu.digit(2);
  EXPECT_EQ(texts(menu.view())[0], "1 LEVEL: HARD");
  EXPECT_EQ(texts(menu.view())[1], "2 YOUR SIDE: LEFT, W A Z D");
  // The arrows chosen there steer the right cycle.
  menu.digit(2);
  EXPECT_EQ(texts(menu.view())[1], "2 YOUR SIDE: RIGHT, ARROW KEYS");
}

TEST(MenuModel, PointerSelectsAndPicksOnlyLinesThatCanBeChosen) {
  MenuModel menu = fresh_menu();
  menu.point_at(3);
  EXPECT_EQ(selected_text(menu), "3 WATCH THE COMPUTER PLAY");
  menu.point_at(42);
  EXPECT_EQ(selected_text(menu), "3 WATCH THE COMPUTER PLAY");
  EXPECT_EQ(menu.pick(0).kind, MenuOutcome::Kind::Resume);
  EXPECT_EQ(menu.pick(5).kind, MenuOutcome::Kind::Stay);
  ASSERT_EQ(menu.view().title, "REPLAY A MATCH");
  // The message line of an empty list is no choice; Esc under it is.
  EXPECT_EQ(menu.pick(0).kind, MenuOutcome::Kind::Stay);
  EXPECT_EQ(menu.view().title, "REPLAY A MATCH");
  menu.pick(1);
  EXPECT_EQ(menu.view().title, "MENU");
}

TEST(MenuModel, OpensOnTheWayChosenLastAsTheSettingsFileKeepsIt) {
  WayToPlay way;
  way.kind = Kind::AgainstComputer;
  way.level = "easy";
  way.your_cycle = 2;
  std::vector<hosts::common::SettingsLineProblem> problems;
  SettingsDocument document = SettingsDocument::parse("# mine\n[window]\nscale = 2\n", problems);
  hosts::common::remember_way(way, document);
  EXPECT_EQ(document.text(),
            "# mine\n[window]\nscale = 2\n\n[menu]\nway = computer\nlevel = easy\nside = right\n");
  EXPECT_EQ(hosts::common::remembered_way(document), way);

  MenuModel menu(MenuOffer{}, hosts::common::remembered_way(document), MenuSettings{});
  EXPECT_EQ(selected_text(menu), "2 AGAINST THE COMPUTER");
  menu.press(MenuKey::Enter);
  EXPECT_EQ(selected_text(menu), "3 PLAY");
  EXPECT_EQ(menu.press(MenuKey::Enter).way, way);

  // A match joined by its code: the code and its relay, and the menu opens
  // on the online page's code line with it.
  WayToPlay joined;
  joined.kind = Kind::JoinOnline;
  joined.place = "ABCD2345";
  joined.relay = "ws://relay.example";
  SettingsDocument online;
  hosts::common::remember_way(joined, online);
  EXPECT_EQ(hosts::common::remembered_way(online), joined);
  MenuOffer with_relay;
  with_relay.relay_url = joined.relay;
  MenuModel rejoin(with_relay, joined, MenuSettings{});
  EXPECT_EQ(selected_text(rejoin), "4 ONLINE");
  rejoin.press(MenuKey::Enter);
  EXPECT_EQ(texts(rejoin.view())[3], "4 JOIN BY CODE: ABCD2345_");

  // Nonsense in the file: two players, the normal level.
  const SettingsDocument odd =
      SettingsDocument::parse("[menu]\nway = juggling\nlevel = expert\n", problems);
  EXPECT_EQ(hosts::common::remembered_way(odd), WayToPlay{});
}

TEST(MenuPicture, DrawsInTheGamesColoursAtScreenScaleOverTheDimmedPicture) {
  hosts::common::RgbFrame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.assign(320 * 200, 0xFFFFFF);
  const MenuView view = fresh_menu().view();
  hosts::common::draw_menu(view, frame);
  const hosts::common::MenuBox box = hosts::common::menu_box(view);
  // Eight lines: the box is 14 rows high, centred on the 25.
  EXPECT_EQ(box.rows, 14);
  EXPECT_EQ(box.row, 5);
  EXPECT_EQ(box.first_line_row, 8);
  // Outside the box the picture is dimmed to a third; inside, the box is
  // black with its cyan border, and the selected line (the second) on cyan.
  EXPECT_EQ(frame.pixels[0], 0x555555u);
  const int x = box.column * 8;
  const int y = box.row * 8;
  EXPECT_EQ(frame.pixels[static_cast<std::size_t>(y * 320 + x)], 0u);
  EXPECT_EQ(frame.pixels[static_cast<std::size_t>((y + 2) * 320 + x + 2)], 0x55FFFFu);
  const int selected_row = (box.first_line_row + 1) * 8;
  EXPECT_EQ(frame.pixels[static_cast<std::size_t>(selected_row * 320 + x + 8)], 0x55FFFFu);
  // The title in magenta somewhere on its row, a line's text in white.
  bool magenta = false;
  for (int i = 0; i < 320 * 8; ++i) {
    magenta =
        magenta || frame.pixels[static_cast<std::size_t>((box.row + 1) * 8 * 320 + i)] == 0xFF55FFu;
  }
  EXPECT_TRUE(magenta);

  // The 80-column screen's frame is 640 wide: every glyph pixel two wide,
  // so the menu looks the same.
  hosts::common::RgbFrame wide;
  wide.width = 640;
  wide.height = 200;
  wide.pixels.assign(640 * 200, 0);
  hosts::common::draw_menu(view, wide);
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 320; ++column) {
      ASSERT_EQ(wide.pixels[static_cast<std::size_t>(row * 640 + 2 * column)],
                wide.pixels[static_cast<std::size_t>(row * 640 + 2 * column + 1)]);
    }
  }
  EXPECT_EQ(wide.pixels[static_cast<std::size_t>((y + 2) * 640 + 2 * x + 4)], 0x55FFFFu);
}

// Drawn straight into a texture's rows, the menu is the one drawn into a
// frame, and nothing past a row's end changes.
TEST(MenuPicture, DrawsIntoPixelsWithAStrideAsIntoAFrame) {
  const MenuView view = fresh_menu().view();
  for (const int width : {320, 640}) {
    SCOPED_TRACE(width);
    hosts::common::RgbFrame frame;
    frame.width = width;
    frame.height = 200;
    frame.pixels.assign(static_cast<std::size_t>(width) * 200, 0x808080);
    hosts::common::draw_menu(view, frame);
    const int stride = width + 5;
    constexpr std::uint32_t kPast = 0x123456;
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(stride) * 200, kPast);
    for (int y = 0; y < 200; ++y) {
      std::fill_n(rows.begin() + static_cast<std::ptrdiff_t>(y) * stride, width, 0x808080u);
    }
    hosts::common::draw_menu(view, hosts::common::RgbPixels{rows.data(), width, 200, stride});
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < stride; ++x) {
        const std::uint32_t want =
            x < width ? frame.pixels[static_cast<std::size_t>(y * width + x)] : kPast;
        ASSERT_EQ(rows[static_cast<std::size_t>(y * stride + x)], want) << x << "," << y;
      }
    }
  }
}

TEST(MenuPicture, FindsTheLineUnderAPoint) {
  const MenuView view = fresh_menu().view();
  const hosts::common::MenuBox box = hosts::common::menu_box(view);
  const double x = box.column * 8 + 20;
  EXPECT_EQ(hosts::common::menu_line_at(view, x, box.first_line_row * 8 + 3), 0);
  EXPECT_EQ(hosts::common::menu_line_at(view, x, (box.first_line_row + 7) * 8 + 7.5), 7);
  EXPECT_EQ(hosts::common::menu_line_at(view, x, (box.first_line_row + 8) * 8), std::nullopt);
  EXPECT_EQ(hosts::common::menu_line_at(view, x, box.row * 8), std::nullopt);
  EXPECT_EQ(hosts::common::menu_line_at(view, 2, box.first_line_row * 8 + 3), std::nullopt);
}

}  // namespace
