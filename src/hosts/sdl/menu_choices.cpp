// The menu's choices as options, and as lines of the settings file.
#include "hosts/sdl/menu_choices.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <iostream>

#include "hosts/common/desktop_settings.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"

namespace hosts::sdl {

// Translates between the window's options and the menu's terms, and stores what the menu decided.
// way_of and menu_settings_of read options in the menu's terms; options_for_way and
// apply_menu_settings carry an answer back into options. keep_menu_choice merges that answer into
// the settings file, and two more functions word the lines about who plays and where a host is
// reached. No state is kept between calls, so the link is the option fields: what options_for_way
// fills in, way_of must recognise.
WindowOptions options_for_way(const WindowOptions& base, const common::WayToPlay& way) {
  WindowOptions options = base;
  options.trace_file.reset();
  options.record_file.reset();
  options.replay_file.reset();
  options.host_place.reset();
  options.join_place.reset();
  options.watch_code.reset();
  options.bots.clear();
  // A match code names its relay; an address or a port needs none.
  options.relay_url.reset();
  if (!way.relay.empty()) options.relay_url = way.relay;
  options.computer = way.computer_cycles();
  // The level changes only when a computer plays; otherwise base's level is carried along.
  if (!options.computer.empty()) options.level = way.level;
  switch (way.kind) {
    case common::WayToPlay::Kind::HostOnline:
      options.host_place = way.place;
      // Hosting and joining both replace base's pace with the normal one; watching and the local
      // ways keep it.
      options.pace_percent = common::kNormalPacePercent;
      break;
    case common::WayToPlay::Kind::JoinOnline:
      options.join_place = way.place;
      options.pace_percent = common::kNormalPacePercent;
      break;
    case common::WayToPlay::Kind::WatchOnline:
      options.watch_code = way.place;
      break;
    case common::WayToPlay::Kind::Replay:
      options.replay_file = way.replay_file;
      break;
    default:
      break;
  }
  return options;
}

// The first field set decides, a replay before the online places and those before the computer, so
// options with both a replay and a computer count as a replay.
common::WayToPlay way_of(const WindowOptions& options) {
  common::WayToPlay way;
  way.level = options.level;
  if (options.replay_file) {
    way.kind = common::WayToPlay::Kind::Replay;
    way.replay_file = *options.replay_file;
  } else if (options.host_place) {
    way.kind = common::WayToPlay::Kind::HostOnline;
    way.place = *options.host_place;
  } else if (options.join_place) {
    way.kind = common::WayToPlay::Kind::JoinOnline;
    way.place = *options.join_place;
  } else if (options.watch_code) {
    way.kind = common::WayToPlay::Kind::WatchOnline;
    way.place = *options.watch_code;
  } else if (options.computer == "both") {
    way.kind = common::WayToPlay::Kind::Demonstration;
  } else if (!options.computer.empty()) {
    way.kind = common::WayToPlay::Kind::AgainstComputer;
    // The person gets the cycle the computer leaves free: "1" gives 2, and "2" gives 1.
    way.your_cycle = options.computer == "1" ? 2 : 1;
  }
  if ((options.host_place || options.join_place || options.watch_code) && options.relay_url) {
    way.relay = *options.relay_url;
  }
  return way;
}

common::MenuSettings menu_settings_of(const WindowOptions& options) {
  // Filled by position: keys, sound, square pixels, level. The menu holds sound where the options
  // hold mute, hence the negation, which apply_menu_settings reverses.
  return {options.keys, !options.mute, options.square_pixels, options.level};
}

void apply_menu_settings(const common::MenuSettings& settings, WindowOptions& options) {
  options.keys = settings.keys;
  options.mute = !settings.sound;
  options.square_pixels = settings.square_pixels;
  options.level = settings.level;
}

std::string identity_line(const WindowOptions& options) {
  if (options.replay_file) return {};
  if (options.computer == "both") return common::identity_note(0, options.keys);
  // The joining side steers cycle 2, the hosting side cycle 1.
  if (options.computer == "1" || options.join_place) return common::identity_note(2, options.keys);
  if (options.computer == "2" || options.host_place) return common::identity_note(1, options.keys);
  return {};
}

std::string waiting_address_line(const WindowOptions& options) {
  // Through a relay the link's note gives the match code instead.
  if (!options.host_place || options.relay_url) return {};
  const std::string& place = *options.host_place;
  // Splitting at the last colon leaves the port: "host:7531" gives "7531", and a bare "7531" is
  // taken whole.
  const std::size_t colon = place.rfind(':');
  const std::string port = colon == std::string::npos ? place : place.substr(colon + 1);
  std::string address;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* at = interfaces; at != nullptr && address.empty(); at = at->ifa_next) {
      // An interface may carry no address at all, so the null test must come before the family is
      // read.
      if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) continue;
      const auto* inet = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
      // In host byte order the first octet is the top byte: 0x7F000001 shifted right by 24 gives
      // 127, so the whole loopback block is passed over.
      if ((ntohl(inet->sin_addr.s_addr) >> 24) == 127) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text) != nullptr) address = text;
    }
    freeifaddrs(interfaces);
  }
  // The address is also empty when getifaddrs fails, so both cases end in the port alone.
  return address.empty() ? "GIVE YOUR ADDRESS, PORT " + port : "GIVE " + address + ":" + port;
}

void keep_menu_choice(const std::string& path, const common::MenuOutcome& outcome,
                      const common::MenuSettings& settings) {
  if (path.empty()) return;
  common::LoadedSettings loaded = common::load_settings_file(path);
  if (outcome.kind == common::MenuOutcome::Kind::Play) {
    common::remember_way(outcome.way, loaded.document);
  } else if (outcome.kind == common::MenuOutcome::Kind::SettingsChanged) {
    common::DesktopSettings kept;
    kept.keys = settings.keys;
    kept.mute = !settings.sound;
    kept.square_pixels = settings.square_pixels;
    kept.computer_level = settings.level;
    common::write_desktop_settings(kept, loaded.document);
  } else {
    // Other outcomes return before the save, so the file is not rewritten for them.
    return;
  }
  try {
    common::save_settings_file(path, loaded.document);
  } catch (const common::OutputError& error) {
    std::cerr << common::program_message(std::string(error.what()) +
                                         " (the menu's choice is not remembered)")
              << '\n';
  }
}

}  // namespace hosts::sdl
