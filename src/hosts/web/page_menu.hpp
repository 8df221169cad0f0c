// The menu in the page: what the page's keys and pointer mean to the menu
// while it is open, and the menu drawn over the held picture, in the
// game's own 8x8 letters and colours (menu_picture.hpp), as the window
// draws it. The menu itself is hosts::common's MenuModel.
//
// Open, it has the page's keys and its pointer's presses to itself: the
// arrows move, Enter or the space bar chooses, a digit chooses its line,
// Esc goes back; a press (a click, a tap) on a line chooses it. Whatever
// else the page asks meanwhile (save, replay a file) is handed on.
#pragma once

#include <functional>
#include <optional>

#include "hosts/common/menu_model.hpp"
#include "hosts/common/screen_render.hpp"
#include "hosts/web/page_pads.hpp"
#include "hosts/web/web_page.hpp"
#include "keys/key_gate.hpp"

namespace hosts::web {

// The menu key a page key gives, or nullopt for a key whose character the
// menu takes instead (digits, letters) or that means nothing there.
std::optional<common::MenuKey> menu_key_for_page(const PageKey& key);

// A pointer's place on the picture ("X Y", screen pixels of the 320x200
// screen, as page.js sends it), or nullopt for anything else.
std::optional<std::pair<double, double>> menu_point_of(const std::string& text);

class PageMenu {
 public:
  // `told` hears every outcome that is not Stay (to keep a way chosen or a
  // setting changed).
  PageMenu(Page& page, common::MenuModel& menu,
           std::function<void(const common::MenuOutcome&)> told);

  // Holds the menu open over `under` until it goes back to the game or
  // chooses a way to play; returns that outcome. `other` takes the page's
  // other requests; when it returns true (a run to stop) the menu closes
  // with Resume. Online, `gate` (the session) is served meanwhile: the
  // peer cannot be held, but it waits for this side's keys, and hears that
  // this side is still there.
  common::MenuOutcome hold(const common::RgbFrame& under,
                           const std::function<bool(PageRequest)>& other,
                           keys::KeyGate* gate = nullptr);

  common::MenuModel& model() { return menu_; }
  // The gamepads, which steer the menu too. They must outlive the menu.
  void set_pads(PagePads& pads) { pads_ = &pads; }

 private:
  // One key's or press's outcome, told when it is not Stay.
  common::MenuOutcome act(const common::MenuOutcome& outcome);
  common::MenuOutcome on_key(const PageKey& key);
  void draw(const common::RgbFrame& under);

  Page& page_;
  common::MenuModel& menu_;
  std::function<void(const common::MenuOutcome&)> told_;
  PagePads* pads_ = nullptr;
};

}  // namespace hosts::web
