// Text broken at its blanks into lines that fit a width: the help's option
// lines, the keys help and the window's notes all wrap this one way. Pure
// text in, lines out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hosts::common {

// The words of `text` (a run of blanks counts as one) in lines of at most
// `columns` characters, as many words on each as fit; the lines after the
// first begin with `later_indent` blanks, counted in the columns. A word
// longer than a line stands alone on one longer than `columns`: the caller
// that cannot show it must refuse the text. No words, no lines.
std::vector<std::string> wrap_words(std::string_view text, std::size_t columns,
                                    std::size_t later_indent = 0);

}  // namespace hosts::common
