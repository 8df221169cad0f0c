// The page's program: the web session over the browser page, for as long as
// the page is open. What the address asks for (?pace=PERCENT, ?trace) is
// read once at the start, and the computer it asks for (?computer=2&level=hard,
// ?demo), and the online match (?relay=URL&host, ?relay=URL&join=CODE, or
// ?relay=URL&watch=CODE to watch one).
//
// Built twice: with ZEPRA_PAGE_ONLINE, the page's online build (zepra-online),
// which web/index.html loads only for an address that goes online; without
// it, the local build every other visit loads, which leaves the online
// session, its lockstep, its wire and the relay's link out of the download
// (the menu's online ways open such an address).
#include <ctime>
#include <string>

#include "hosts/common/recording_header.hpp"
#include "hosts/web/browser_page.hpp"
#include "hosts/web/web_session.hpp"
#if ZEPRA_PAGE_ONLINE
#include "hosts/web/page_online.hpp"
#include "hosts/web/web_socket_link.hpp"
#endif
#include "program_identity.hpp"
#include "services/exit_status.hpp"

namespace {

std::string local_stamp(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, format, &local);
  return stamp;
}

}  // namespace

int main() {
  hosts::web::BrowserPage page;
  hosts::web::SessionSettings settings;
  settings.pace_percent = hosts::web::BrowserPage::pace_percent();
  settings.trace = hosts::web::BrowserPage::wants_trace();
  settings.computer = hosts::web::BrowserPage::computer_cycles();
  settings.level = hosts::web::BrowserPage::computer_level();
  settings.menu = true;
  settings.relay_url = hosts::web::BrowserPage::relay_url();
  settings.touch = hosts::web::BrowserPage::touch_screen();
  settings.local_time = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
  };
  settings.recording_name = [] {
    return std::string(app::kProgramName) + "-match-" + local_stamp("%Y%m%d-%H%M%S") + ".txt";
  };
  settings.recording_header = [](const std::string& name) {
    return std::string(app::kProgramName) + " " + app::kVersion + " recording, " +
           local_stamp("%Y-%m-%d %H:%M:%S") + ", played in a web browser\n" +
           "replay it: " + app::kProgramName + " --replay " + name + "   (or --headless " + name +
           ")";
  };
#if ZEPRA_PAGE_ONLINE
  // Online when the address asks (?relay=URL&host, &join=CODE); words it
  // gets wrong are said on the status line, and the page plays as usual.
  std::string online_error;
  settings.online = hosts::web::online_ask_from_address(online_error);
  if (!online_error.empty()) {
    settings.online_refusal = std::string(app::kProgramName) + ": " + online_error;
  }
  settings.online_peer = [](const hosts::web::OnlineAsk& ask) {
    return hosts::web::online_peer(
        ask, hosts::web::make_web_socket_link(hosts::web::relay_link_settings(ask)), app::kVersion);
  };
#endif
  hosts::web::WebSession(page, std::move(settings)).run();
  return services::kExitSuccess;
}
