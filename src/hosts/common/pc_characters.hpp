// Typed text as the PC keyboard delivers it: the code page 437 code of a
// character a host keyboard types, for the window's text input and the
// page's key events alike, so both type the same code for the same letter.
//
// Pure: no SDL, no browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts::common {

// Printable ASCII gives its own code; the Latin-1 letters and signs that
// code page 437 has give their code there; anything else nullopt.
std::optional<std::uint8_t> pc_code_of(char32_t code_point);

// Decodes the UTF-8 sequence at `at`, moving `at` past it; a malformed byte
// decodes as U+FFFD and is skipped alone. `at` must be inside `text`.
char32_t next_code_point(std::string_view text, std::size_t& at);

}  // namespace hosts::common
