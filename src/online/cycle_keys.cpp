// The two cycles' keys. Only the exact upper-case letters act in play, so
// only they belong to cycle 1; a lower-case letter is a shared prompt answer.
#include "online/cycle_keys.hpp"

#include <string_view>

namespace online {

int cycle_of(const services::Keystroke& keystroke) {
  constexpr std::string_view kFirstCycleKeys = "WZADQE";
  constexpr std::string_view kSecondCycleKeys = "824679";
  if (keystroke.code == 0) return 0;  // an extended key: it matches none
  const char code = static_cast<char>(keystroke.code);
  if (kFirstCycleKeys.find(code) != std::string_view::npos) return 1;
  if (kSecondCycleKeys.find(code) != std::string_view::npos) return 2;
  return 0;
}

}  // namespace online
