// Hand-written JSON text for the trace and the dumps.
#include "hosts/common/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "hosts/common/shortest_decimal.hpp"

namespace hosts::common {

std::string json_string(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 32 || byte >= 127) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string json_number(double value) {
  if (!std::isfinite(value)) return "null";
#if defined(__cpp_lib_to_chars)
  std::array<char, 32> buffer{};
  // Without a format, to_chars gives the shortest text that round-trips.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc{}) return "null";
  return std::string(buffer.data(), end);
#else
  // A standard library without to_chars for floating point (the page's):
  // the same text, worked out exactly without printf and strtod, which
  // would bring their long double arithmetic into the page's download.
  return shortest_decimal(value);
#endif
}

}  // namespace hosts::common
