// Screenshots as palette-indexed PNG: one image pixel per screen pixel, the
// palette entry of a pixel being its colour number (graphics colour 0..3, or
// text colour 0..15). Encodes into memory; writing the bytes to a file is
// output_file's job.
//
// Uses libpng; no SDL, no files, no clock.
#pragma once

#include <stdexcept>
#include <string>

#include "hosts/common/screen_render.hpp"
#include "services/display.hpp"

namespace hosts::common {

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The frame as PNG file bytes: bit depth 2 for a palette of 4 entries, 4 for
// one of up to 16, 8 otherwise. Throws PngError if libpng refuses.
std::string encode_png(const IndexedFrame& frame);

// The screen as a screenshot PNG (blinking text in its visible phase, no
// cursor mark).
std::string screen_png(const services::Display& display);

}  // namespace hosts::common
