// The page writes no files, and its build has no PNG library: the script
// player's PNG encoder is refused here. The page leaves a replay's shot
// lines out before it plays one (page_replay_of), so this is never reached.
#include "hosts/common/png_writer.hpp"

namespace hosts::common {

std::string encode_png(const IndexedFrame&) {
  throw PngError("the page cannot write PNG files");
}

std::string screen_png(const services::Display&) {
  throw PngError("the page cannot write PNG files");
}

}  // namespace hosts::common
