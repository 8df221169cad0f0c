// The few pieces of JSON the hosts write by hand (trace lines, display
// dumps). Written by hand rather than through a library so that the output
// is byte-for-byte stable: key order as given, doubles in their shortest
// round-trip form, every byte of a key string visible.
//
// Pure text: no files, no machine state.
#pragma once

#include <string>
#include <string_view>

namespace hosts::common {

// `text` as a JSON string literal, quotes included. '"' and '\' are escaped,
// every control character (0..31) and DEL as \u00XX, and a byte of 128..255
// as the code point of the same number (\u00XX), so any key string, even a
// lone extended-key byte, stays readable and valid UTF-8.
std::string json_string(std::string_view text);

// `value` as a JSON number in the shortest form that reads back to the same
// double: 255 prints as 255, 2814644/16777216 as 0.16776585578918457.
// NaN and the infinities, which JSON cannot hold, print as null.
std::string json_number(double value);

}  // namespace hosts::common
