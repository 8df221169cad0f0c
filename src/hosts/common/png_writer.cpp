// PNG encoding through libpng, into a byte string.
//
// libpng reports errors by longjmp. Everything with a destructor is made
// before setjmp and touched only through pointers afterwards, so the jump
// never skips a destructor.
#include "hosts/common/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace hosts::common {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

int bit_depth_for(std::size_t palette_size) {
  if (palette_size <= 4) return 2;
  if (palette_size <= 16) return 4;
  return 8;
}

// Runs the libpng calls; returns false when libpng jumped out with an error.
bool encode_into(const IndexedFrame& frame, const std::vector<png_color>& palette,
                 std::vector<png_bytep>& rows, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), bit_depth_for(palette.size()),
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  // One index a byte in memory; libpng packs them to the bit depth.
  png_set_packing(png);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encode_png(const IndexedFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.palette.empty() ||
      frame.indices.size() != static_cast<std::size_t>(frame.width * frame.height)) {
    throw PngError("cannot encode an empty or malformed frame");
  }
  std::vector<png_color> palette;
  for (const Rgb& colour : frame.palette)
    palette.push_back({colour.red, colour.green, colour.blue});
  // libpng takes row pointers to non-const bytes but only reads them.
  std::vector<std::uint8_t> indices = frame.indices;
  std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    rows[static_cast<std::size_t>(y)] = indices.data() + static_cast<std::size_t>(y * frame.width);
  }
  std::string out;
  if (!encode_into(frame, palette, rows, out)) throw PngError("libpng could not encode the image");
  return out;
}

std::string screen_png(const services::Display& display) {
  return encode_png(render_indexed(display));
}

}  // namespace hosts::common
