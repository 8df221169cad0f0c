// Building the protocol's JSON lines and reading a bot's answers. The lines
// go through nlohmann's ordered JSON, so the fields keep the order the
// protocol documents.
#include "bots/bot_protocol.hpp"

#include <nlohmann/json.hpp>

#include "keys/key_spelling.hpp"

namespace bots {

namespace {

using Json = nlohmann::ordered_json;

Json scores_json(const game::MatchScores& scores) {
  return Json::array({scores.player1, scores.player2});
}

Json cycle_json(const game::Cycle& cycle) {
  Json out = Json::object();
  out["x"] = cycle.x;
  out["y"] = cycle.y;
  out["direction"] = cycle.direction;
  out["speed"] = cycle.speed;
  return out;
}

// dump() without an indent writes no line breaks and escapes any inside strings, so the newline
// added here is the only one and a reader can split on it.
std::string as_line(const Json& json) {
  return json.dump() + "\n";
}

// The carriage return is here so that an answer ending in CRLF reads the same as one ending in a
// bare newline.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::string round_line(long long round, int player, const game::MatchScores& scores,
                       const services::Display& display) {
  Json pixels = Json::array();
  for (int y = 0; y < services::Display::kPixelHeight; ++y) {
    // One character per pixel, so column x of the screen is character x of the row: colour 3
    // becomes '3'. This holds only while colours stay within 0 to 9.
    std::string row(services::Display::kPixelWidth, '0');
    for (int x = 0; x < services::Display::kPixelWidth; ++x) {
      row[static_cast<std::size_t>(x)] = static_cast<char>('0' + display.pixel(x, y));
    }
    pixels.push_back(std::move(row));
  }
  Json line = Json::object();
  line["event"] = "round";
  line["round"] = round;
  line["player"] = player;
  line["scores"] = scores_json(scores);
  line["pixels"] = std::move(pixels);
  return as_line(line);
}

std::string step_line(long long step, const game::Cycle& you, const game::Cycle& opponent,
                      const std::vector<ChangedPixel>& changed) {
  // Made an array explicitly: a step with no changed pixels then sends [], where a default Json
  // value would send null.
  Json changes = Json::array();
  for (const ChangedPixel& pixel : changed) {
    changes.push_back(Json::array({pixel.x, pixel.y, pixel.colour}));
  }
  Json line = Json::object();
  line["event"] = "step";
  line["step"] = step;
  line["you"] = cycle_json(you);
  line["opponent"] = cycle_json(opponent);
  line["changed"] = std::move(changes);
  return as_line(line);
}

std::string crash_line(int crasher, const game::MatchScores& scores) {
  Json line = Json::object();
  line["event"] = "crash";
  line["crasher"] = crasher;
  line["scores"] = scores_json(scores);
  return as_line(line);
}

// Only the ends are trimmed, and a line of nothing but blanks is malformed rather than NoKey: a
// bot that wants no key has to say so with "-".
Answer read_answer(std::string_view line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  if (line.empty()) return {Answer::Kind::Malformed, {}, "an empty line (send - for no key)"};
  if (line == "-") return {Answer::Kind::NoKey, {}, {}};
  if (const auto keystroke = keys::keystroke_from_spelling(line)) {
    return {Answer::Kind::Key, *keystroke, {}};
  }
  // Reached only when the spelling is no keystroke. Case is folded for ASCII letters alone, so
  // "BREAK" and "break" both match whatever the locale.
  if (line.size() == 5) {
    std::string lower(line);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "break") return {Answer::Kind::Break, {}, {}};
  }
  return {Answer::Kind::Malformed, {}, "not a key: " + shown_answer(line)};
}

bool is_own_key(int player, const services::Keystroke& keystroke) {
  if (keystroke.code == 0) return false;
  // Any player other than 1 gets the second set. Letters match as capitals only: code 'W' belongs
  // to cycle 1, code 'w' to neither.
  const std::string_view own = player == 1 ? "WZADQE" : "824679";
  return own.find(static_cast<char>(keystroke.code)) != std::string_view::npos;
}

std::string shown_answer(std::string_view line) {
  constexpr std::size_t kShownBytes = 40;
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < line.size() && i < kShownBytes; ++i) {
    // Unsigned, so that a byte of 128 or more cannot turn negative and index outside kHex. A tab
    // (9) gives digits 0 and 9, shown as \x09; quotes and backslashes are escaped too, which keeps
    // the quoted text unambiguous.
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  // Exactly 40 bytes are shown whole; the dots appear from 41 on.
  if (line.size() > kShownBytes) out += "...";
  out += '"';
  return out;
}

}  // namespace bots
