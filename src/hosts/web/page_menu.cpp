// The page's keys and pointer as the menu's, and the menu over the picture.
#include "hosts/web/page_menu.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

#include "hosts/common/menu_picture.hpp"
#include "hosts/web/page_numbers.hpp"

namespace hosts::web {

namespace {

// With nothing to wake for, the menu looks round this often.
constexpr std::int64_t kMenuSleepNs = 500'000'000;

}  // namespace

std::optional<common::MenuKey> menu_key_for_page(const PageKey& key) {
  if (key.key == "ArrowUp") return common::MenuKey::Up;
  if (key.key == "ArrowDown") return common::MenuKey::Down;
  if (key.key == "ArrowLeft") return common::MenuKey::Left;
  if (key.key == "ArrowRight") return common::MenuKey::Right;
  if (key.key == "Enter" || key.key == " ") return common::MenuKey::Enter;
  if (key.key == "Escape") return common::MenuKey::Back;
  if (key.key == "Backspace") return common::MenuKey::Backspace;
  return std::nullopt;
}

std::optional<std::pair<double, double>> menu_point_of(const std::string& text) {
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return std::nullopt;
  const std::optional<double> x = page_number(std::string_view(text).substr(0, space));
  const std::optional<double> y = page_number(std::string_view(text).substr(space + 1));
  if (!x || !y || *x > 320.0 || *y > 200.0) return std::nullopt;
  return std::pair{*x, *y};
}

PageMenu::PageMenu(Page& page, common::MenuModel& menu,
                   std::function<void(const common::MenuOutcome&)> told)
    : page_(page), menu_(menu), told_(std::move(told)) {}

common::MenuOutcome PageMenu::act(const common::MenuOutcome& outcome) {
  if (outcome.kind != common::MenuOutcome::Kind::Stay && told_) told_(outcome);
  return outcome;
}

common::MenuOutcome PageMenu::on_key(const PageKey& key) {
  if (const std::optional<common::MenuKey> menu_key = menu_key_for_page(key)) {
    // A held key moves on; a held Esc or Enter does not go on choosing.
    const bool moves = *menu_key != common::MenuKey::Enter && *menu_key != common::MenuKey::Back;
    if (key.repeat && !moves) return {};
    return act(menu_.press(*menu_key));
  }
  // Only a plain ASCII character means anything more: an address, a code,
  // a digit.
  if (key.ctrl || key.alt || key.meta || key.key.size() != 1) return {};
  const auto typed = static_cast<unsigned char>(key.key[0]);
  if (typed < 0x20 || typed >= 0x7F) return {};
  return act(menu_.text(static_cast<char>(typed)));
}

void PageMenu::draw(const common::RgbFrame& under) {
  common::RgbFrame picture = under;
  if (picture.pixels.empty()) {
    // Nothing shown yet: the menu over black.
    picture.width = 320;
    picture.height = 200;
    picture.pixels.assign(320 * 200, 0);
  }
  common::draw_menu(menu_.view(), picture);
  page_.show(picture);
}

common::MenuOutcome PageMenu::hold(const common::RgbFrame& under,
                                   const std::function<bool(PageRequest)>& other,
                                   keys::KeyGate* gate) {
  using Kind = common::MenuOutcome::Kind;
  menu_.reopen();
  page_.menu_opened(true);
  draw(under);
  common::MenuOutcome closing;
  while (closing.kind != Kind::Resume && closing.kind != Kind::Play) {
    bool changed = false;
    while (closing.kind != Kind::Resume && closing.kind != Kind::Play) {
      const std::optional<PageKey> key = page_.next_key();
      if (!key) break;
      closing = on_key(*key);
      changed = true;
    }
    while (closing.kind != Kind::Resume && closing.kind != Kind::Play) {
      std::optional<PageRequest> request = page_.next_request();
      if (!request) break;
      if (request->kind == PageRequest::Kind::MenuPoint ||
          request->kind == PageRequest::Kind::MenuPick) {
        const auto point = menu_point_of(request->text);
        const std::optional<int> line =
            point ? common::menu_line_at(menu_.view(), point->first, point->second) : std::nullopt;
        if (!line) continue;
        if (request->kind == PageRequest::Kind::MenuPoint) {
          menu_.point_at(*line);
        } else {
          closing = act(menu_.pick(*line));
        }
        changed = true;
      } else if (request->kind == PageRequest::Kind::PadButton) {
        const std::optional<common::MenuKey> key =
            pads_ != nullptr ? pads_->menu_key(*request) : std::nullopt;
        if (key) {
          closing = act(menu_.press(*key));
          changed = true;
        }
      } else if (request->kind != PageRequest::Kind::OpenMenu && other(std::move(*request))) {
        closing = {Kind::Resume, {}};
      }
    }
    if (closing.kind == Kind::Resume || closing.kind == Kind::Play) break;
    if (changed) draw(under);
    if (gate == nullptr) {
      page_.sleep(kMenuSleepNs);
      continue;
    }
    // What the link brought is taken and the session's heartbeat goes out;
    // the page's sleep, which a key or the link's news ends, lasts only
    // until the session's timers want it again.
    gate->serve(std::chrono::nanoseconds(0));
    const auto within = std::chrono::duration_cast<std::chrono::nanoseconds>(gate->serve_within());
    page_.sleep(std::clamp<std::int64_t>(within.count(), 0, kMenuSleepNs));
  }
  page_.menu_opened(false);
  // What stood under the menu, as it was.
  if (!under.pixels.empty()) page_.show(under);
  return closing;
}

}  // namespace hosts::web
