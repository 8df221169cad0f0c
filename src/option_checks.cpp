// The command line's checks and its words for what it refuses.
#include "option_checks.hpp"

#include <algorithm>
#include <cctype>

namespace app {

namespace {

// Quotes at most 20 characters, so a 25-character text shows its first 20 and then the dots.
std::string shown(const std::string& text) {
  return "'" + text.substr(0, 20) + (text.size() > 20 ? "...'" : "'");
}

std::string lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Edits (insert, delete, replace, swap two neighbours) from `a` to `b`.
std::size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of `a` and the first j of `b`, so the
  // last cell is the answer.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
      // Two swapped neighbours cost one edit instead of two: "hsot" is 1 away from "host".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

CLI::Validator whole_number(int least, std::optional<int> most) {
  const std::string range = most ? "from " + std::to_string(least) + " to " + std::to_string(*most)
                                 : "of " + std::to_string(least) + " or more";
  return CLI::Validator(
      [least, most, range](std::string& text) -> std::string {
        // Nine digits at most, so std::stoi cannot overflow a 32-bit int. A sign or a space is
        // refused, and 999999999 is the highest number taken even without `most`.
        const bool digits = !text.empty() && text.size() <= 9 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) return "needs a whole number " + range + ", not " + shown(text);
        const int value = std::stoi(text);
        if (value < least || (most && value > *most)) {
          return "needs a number " + range + ", not " + shown(text);
        }
        return {};
      },
      // No description: the help says the range in words of its own.
      "");
}

std::string spoken_list(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names read "a, b or c", two "a or b", and one stands alone.
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

CLI::Validator one_of(std::vector<std::string> names) {
  const std::string spoken = spoken_list(names);
  return CLI::Validator(
      [names = std::move(names), spoken](std::string& text) -> std::string {
        for (const std::string& name : names) {
          if (lower(text) == lower(name)) {
            // The text is rewritten to the listed spelling, so whoever reads the option later can
            // compare it exactly.
            text = name;
            return {};
          }
        }
        return "needs " + spoken + ", not " + shown(text);
      },
      "");
}

std::string nearest_option(const CLI::App& cli, std::string_view typed) {
  // Drops a value given with "=", so that it does not count as part of the name.
  const std::string_view name = typed.substr(0, typed.find('='));
  if (!name.starts_with("--") || name.size() < 4) return {};
  std::string best;
  std::size_t best_distance = 0;
  for (const CLI::Option* option : cli.get_options()) {
    for (const std::string& long_name : option->get_lnames()) {
      const std::string candidate = "--" + long_name;
      const std::size_t d = distance(lower(std::string(name)), candidate);
      // The strict comparison keeps the first of equally near names.
      if (best.empty() || d < best_distance) {
        best = candidate;
        best_distance = d;
      }
    }
  }
  // Near enough: a slip of one or two keys, fewer on a short name.
  const std::size_t allowed = name.size() <= 6 ? 1 : 2;
  // A name of 6 characters with its dashes may be 1 edit off, so "--jion" finds "--join". A
  // distance of 0 is left to the search below.
  if (best_distance > 0 && best_distance <= allowed) return best;
  // Or the start of exactly one option's name ("--full").
  std::string started;
  for (const CLI::Option* option : cli.get_options()) {
    for (const std::string& long_name : option->get_lnames()) {
      if (!("--" + long_name).starts_with(lower(std::string(name)))) continue;
      // A second match makes the start ambiguous, so nothing is suggested.
      if (!started.empty()) return {};
      started = "--" + long_name;
    }
  }
  return started;
}

}  // namespace app
