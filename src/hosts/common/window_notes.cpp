// The window's own texts and the note's pixels, in the game's font.
#include "hosts/common/window_notes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "program_identity.hpp"
#include "services/font8x8.hpp"

namespace hosts::common {

namespace {

// "player 1", "players 1 and 2"; "" for none.
std::string players_named(const std::array<bool, 2>& players, bool upper) {
  std::string text;
  if (players[0] && players[1]) {
    // Short enough for the note's 40 columns.
    text = upper ? "players 1, 2" : "players 1 and 2";
  } else if (players[0] || players[1]) {
    text = players[0] ? "player 1" : "player 2";
  }
  if (upper) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

std::optional<LockNote> lock_note_for(bool caps_lock_on, bool num_lock_on, const LockNeeds& needs) {
  LockNote note;
  const bool caps_steering = needs.caps_for_player[0] || needs.caps_for_player[1];
  const bool caps_lost = !caps_lock_on && (caps_steering || needs.caps_for_answers);
  const bool num_lost = !num_lock_on && (needs.num_for_player[0] || needs.num_for_player[1]);
  if (!caps_lost && !num_lost) return std::nullopt;
  if (caps_lost) {
    // The letters come in lower case. The title's question takes y as well
    // as Y (and any other key as no), so only R, B and the Y or N that
    // answers "play again?" at a match's end are lost, with the steering.
    std::string lost;
    if (caps_steering) lost = players_named(needs.caps_for_player, false) + " cannot steer";
    if (needs.caps_for_answers) {
      lost += (lost.empty() ? "" : "; ") + std::string("R, B, play-again Y/N need capitals");
    }
    note.title_text = "CapsLock off: " + lost;
  }
  if (num_lost) {
    // The top-row digits still type; only the keypad's do not.
    note.title_text +=
        (note.title_text.empty() ? "" : "; ") + std::string("NumLock off: the keypad cannot steer");
  }
  if (caps_lost && num_lost) {
    note.one_line = "TURN CAPSLOCK AND NUMLOCK ON TO PLAY";
  } else if (num_lost) {
    note.one_line = "NUMLOCK OFF: THE KEYPAD CANNOT STEER";
  } else if (caps_steering && needs.caps_for_answers) {
    note.one_line = "NEED CAPSLOCK: STEERING, R, B, LAST Y/N";
  } else if (caps_steering) {
    note.one_line = "CAPSLOCK OFF: " + players_named(needs.caps_for_player, true) + " CANNOT STEER";
  } else {
    note.one_line = "CAPSLOCK OFF: NO R, B, PLAY-AGAIN Y/N";
  }
  return note;
}

std::string link_note_for(std::string_view status) {
  if (status.empty()) return {};
  std::string text(status.substr(0, status.find(" (")));
  // A spectator's: "WATCHING ABCD-EFGH", and what it waits for.
  constexpr std::string_view kAsking = "asking the relay ";
  constexpr std::string_view kWatching = "watching the match ";
  constexpr std::size_t kCodeLength = 9;
  if (text.starts_with(kAsking) && text.find(" to watch the match ") != std::string::npos) {
    text = "reaching the relay to watch " + text.substr(text.size() - kCodeLength);
  } else if (text.starts_with(kWatching)) {
    const std::string code = text.substr(kWatching.size(), kCodeLength);
    const bool waiting = text.find(": waiting for the players") != std::string::npos;
    const bool not_begun = text.find(": waiting for it to begin") != std::string::npos;
    text = "watching " + code + (waiting ? ": waiting" : not_begun ? ": not begun" : "");
  }
  constexpr std::string_view kWaiting = "waiting for PLAYER 2 to join on port ";
  if (text.starts_with(kWaiting))
    text = "waiting for PLAYER 2 on port " + text.substr(kWaiting.size());
  // "PLAYER 1 at 10.0.0.2:7531, round trip 23 ms, input delay 2 steps": who,
  // and the round trip; the title has the rest.
  if (const std::size_t at = text.find(" at "); at != std::string::npos) {
    const std::size_t trip = text.find("round trip ");
    const std::size_t end = text.find(',', trip);
    if (trip != std::string::npos) {
      text = "CONNECTED TO " + text.substr(0, at) + ", " +
             text.substr(trip, end == std::string::npos ? std::string::npos : end - trip);
    }
  }
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

namespace {

// The status without the round trip's figure; nullopt when it has none.
std::optional<std::string> without_round_trip(std::string_view status) {
  constexpr std::string_view kTrip = "round trip ";
  const std::size_t trip = status.find(kTrip);
  if (trip == std::string_view::npos) return std::nullopt;
  std::size_t digits_end = trip + kTrip.size();
  while (digits_end < status.size() && status[digits_end] >= '0' && status[digits_end] <= '9') {
    ++digits_end;
  }
  if (digits_end == trip + kTrip.size()) return std::nullopt;
  return std::string(status.substr(0, trip + kTrip.size())) +
         std::string(status.substr(digits_end));
}

}  // namespace

bool only_round_trip_differs(std::string_view shown, std::string_view now) {
  if (shown == now) return false;
  const std::optional<std::string> a = without_round_trip(shown);
  return a && a == without_round_trip(now);
}

std::string window_title(const TitleParts& parts) {
  std::string title = app::kTitle;
  for (const std::string_view part : {parts.message, parts.lock_note, parts.mode}) {
    if (!part.empty()) title += " - " + std::string(part);
  }
  return title;
}

RgbFrame note_frame(const std::vector<std::string>& lines) {
  constexpr int kCell = 8;
  const std::uint32_t ink = (std::uint32_t{kNoteInk.red} << 16) |
                            (std::uint32_t{kNoteInk.green} << 8) | std::uint32_t{kNoteInk.blue};
  std::size_t columns = 0;
  for (const std::string& line : lines) columns = std::max(columns, line.size());
  RgbFrame frame;
  frame.width = kCell * static_cast<int>(columns);
  frame.height = kCell * static_cast<int>(lines.size());
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::string& text = lines[row];
    const std::size_t indent = (columns - text.size()) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const services::Glyph& glyph = services::glyph_for(static_cast<unsigned char>(text[i]));
      for (int y = 0; y < kCell; ++y) {
        for (int bit = 0; bit < kCell; ++bit) {
          if ((glyph[static_cast<std::size_t>(y)] & (0x80 >> bit)) == 0) continue;
          const std::size_t at = (row * kCell + static_cast<std::size_t>(y)) * frame.width +
                                 (indent + i) * kCell + static_cast<std::size_t>(bit);
          frame.pixels[at] = ink;
        }
      }
    }
  }
  return frame;
}

}  // namespace hosts::common
