// Text from outside (a script line, a file name in it) made safe to print
// in a one-line message: a file can hold anything, and a terminal obeys the
// control sequences it is sent (setting its title, clearing the screen,
// writing the clipboard). Pure text in, text out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hosts::common {

// How much of a quoted part a message shows before it is cut.
inline constexpr std::size_t kMostShownBytes = 40;

// `text` with every byte outside printable ASCII written as \xNN (a
// backslash as \\), cut after `most` bytes of `text` with "..." after it.
std::string shown_text(std::string_view text, std::size_t most = kMostShownBytes);

// shown_text between single quotes: 'Enterr'.
std::string quoted(std::string_view text, std::size_t most = kMostShownBytes);

}  // namespace hosts::common
