#include "hosts/web/page_numbers.hpp"

#include <cstdint>

namespace hosts::web {

std::optional<double> page_number(std::string_view text) {
  std::int64_t digits = 0;
  int count = 0;
  int after_point = -1;  // no point yet
  for (const char c : text) {
    if (c == '.' && after_point < 0) {
      after_point = 0;
    } else if (c >= '0' && c <= '9' && count < 15) {
      digits = digits * 10 + (c - '0');
      ++count;
      if (after_point >= 0) ++after_point;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0) return std::nullopt;
  // Both are exact doubles (below 2^53, and a power of ten up to 10^15), so
  // the one rounding of the division gives the nearest double, as strtod does.
  double scale = 1.0;
  for (int place = 0; place < after_point; ++place) scale *= 10.0;
  return static_cast<double>(digits) / scale;
}

}  // namespace hosts::web
