// The recording header, stamped with the local time.
#include "hosts/common/recording_header.hpp"

#include <ctime>

#include "program_identity.hpp"

namespace hosts::common {

// Gives two lines parted by a newline, with none after the last. `file` goes in as it is, without
// quoting, once for each way of replaying.
std::string recording_header(const std::string& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(app::kProgramName) + " " + app::kVersion + " recording, " + stamp + "\n" +
         "replay it: " + app::kProgramName + " --replay " + file + "   (or --headless " + file +
         ")";
}

}  // namespace hosts::common
