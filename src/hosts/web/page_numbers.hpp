// The numbers page.js hands over as text (a point on the picture, a place
// on the replay's timeline: JavaScript's toFixed), read without strtod, which
// would bring its long double arithmetic into the page's download.
#pragma once

#include <optional>
#include <string_view>

namespace hosts::web {

// Digits with at most one point among them ("12", "0.5", "123.456789"), up
// to 15 digits in all; the same double strtod reads. Nothing for anything
// else (a sign, an exponent, no digit, spaces).
std::optional<double> page_number(std::string_view text);

}  // namespace hosts::web
