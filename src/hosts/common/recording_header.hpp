// The first lines of a recording: what made it, when, and how to play it.
// The same in every host, so a recording says the same wherever it was made.
#pragma once

#include <string>

namespace hosts::common {

// The header's lines (without "# "), for a recording written to `file`,
// stamped with the local time now.
std::string recording_header(const std::string& file);

}  // namespace hosts::common
