// The shortest decimal text that reads back as the same double, written as
// std::to_chars writes a double without a format: for a standard library
// without to_chars for floating point (the page's), so that a trace holds
// the same numbers whichever host wrote it.
//
// Exact: the digits come from whole-number arithmetic on the double's own
// bits (no printf, no strtod, no long double).
#pragma once

#include <string>

namespace hosts::common {

// `value` must be finite: 0.5 as 0.5, 255 as 255, 1e+100, 1.5e-05,
// 0.16776585578918457 (the fewest digits that read back as `value`, the
// closest of those, in fixed or scientific notation, whichever is shorter).
std::string shortest_decimal(double value);

}  // namespace hosts::common
