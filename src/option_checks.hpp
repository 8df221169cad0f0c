// How the command line checks the values it is given, and what it says of a
// value or an option it does not know, in the same words for every option:
// "--scale: needs a whole number from 1 to 16, not '17'", "--level: needs
// easy, normal or hard, not 'expert'", "unknown option --scal; did you mean
// --scale?". Names are taken in any case (--level HARD), and stored as the
// program spells them. Used by main and the desktop options only.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A plain decimal number from `least` to `most` (no upper bound when
// nullopt): CLI11 alone would also take "0x4" (as 4), and says "not in
// range" of a word that is no number.
CLI::Validator whole_number(int least, std::optional<int> most);

// One of `names`, in any case; the value becomes the name as spelled here
// (so it goes in by CLI::Option::transform, which keeps what it makes).
CLI::Validator one_of(std::vector<std::string> names);

// "a, b or c".
std::string spoken_list(const std::vector<std::string>& names);

// The long option of `cli` nearest to `typed` ("--scal", "--scale=3"), if
// one is near enough to be what was meant; empty when none is.
std::string nearest_option(const CLI::App& cli, std::string_view typed);

}  // namespace app
