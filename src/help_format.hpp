// --help as a manual reads: each option's names ("--fullscreen,
// --windowed"), the value it takes in words ("--scale N"), and its
// description wrapped under it, without the parser's own decorations
// (flag defaults, validator ranges, sets of names): those are said in the
// descriptions. Used by main only.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace app {

class ManualFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool is_positional) const override;
  std::string make_option_name(const CLI::Option* option, bool is_positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
};

}  // namespace app
