// The help's option lines.
#include "help_format.hpp"

#include <vector>

#include "hosts/common/word_wrap.hpp"

namespace app {

namespace {

// Lays out one option of the help in two columns. make_option joins the names and the value word
// that the other two overrides return, then starts the description after 30 characters, wrapped to
// the 50 that remain of 80.
constexpr std::size_t kDescriptionColumn = 30;
constexpr std::size_t kWidth = 80;

}  // namespace

std::string ManualFormatter::make_option_name(const CLI::Option* option, bool is_positional) const {
  if (is_positional) return option->get_name(true, false);
  std::string names;
  for (const std::string& name : option->get_snames())
    names += (names.empty() ? "-" : ", -") + name;
  for (const std::string& name : option->get_lnames()) {
    names += (names.empty() ? "--" : ", --") + name;
  }
  return names;
}

std::string ManualFormatter::make_option_opts(const CLI::Option* option) const {
  // An option whose expected maximum is 0 is a flag and takes no value, so nothing follows its
  // names; a positional shows its name alone.
  if (option->get_positional() || option->get_expected_max() == 0) return {};
  const std::string type = option->get_type_name();
  return type.empty() ? std::string() : " " + type;
}

std::string ManualFormatter::make_option(const CLI::Option* option, bool is_positional) const {
  const std::string head =
      "  " + make_option_name(option, is_positional) + make_option_opts(option);
  const std::vector<std::string> lines =
      hosts::common::wrap_words(make_option_desc(option), kWidth - kDescriptionColumn);
  const std::string indent(kDescriptionColumn, ' ');
  std::string text = head;
  // At least one space must part the two columns: a head of 29 characters still shares its line
  // with the description, one of 30 pushes it to the next.
  if (head.size() + 1 > kDescriptionColumn) {
    text += "\n" + indent;
  } else {
    text += std::string(kDescriptionColumn - head.size(), ' ');
  }
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" + indent : "") + lines[i];
  return text + "\n";
}

}  // namespace app
