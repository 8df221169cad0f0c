// Screenshots: encoded PNGs read back with libpng must have the screen's
// size, the CGA palette and, pixel for pixel, the colour numbers of the
// screen as palette indices; text screens show their glyphs at 8x8 cells.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/png_writer.hpp"
#include "hosts/common/screen_render.hpp"
#include "services/display.hpp"
#include "services/font8x8.hpp"

namespace {

using hosts::common::Rgb;
using hosts::common::screen_png;
using services::Display;

// The sixteen text colours of the CGA on an RGB monitor, 6 the brown.
const std::vector<Rgb> kCgaTextColours{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

struct DecodedPng {
  int width = 0;
  int height = 0;
  int colour_type = -1;
  int bit_depth = 0;
  std::vector<Rgb> palette;
  std::vector<std::vector<std::uint8_t>> rows;  // one index a byte
  int index(int x, int y) const {
    return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  }
};

struct ReadCursor {
  const std::string* bytes;
  std::size_t at;
};

void read_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (cursor->at + length > cursor->bytes->size()) png_error(png, "short read");
  std::memcpy(data, cursor->bytes->data() + cursor->at, length);
  cursor->at += length;
}

// Decodes with libpng itself, so the test checks what any viewer would see.
bool decode(const std::string& bytes, DecodedPng& out) {
  ReadCursor cursor{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &cursor, read_bytes);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.colour_type = png_get_color_type(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    for (int i = 0; i < entries; ++i)
      out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  }
  png_set_packing(png);
  png_read_update_info(png, info);
  out.rows.assign(static_cast<std::size_t>(out.height),
                  std::vector<std::uint8_t>(png_get_rowbytes(png, info)));
  std::vector<png_bytep> pointers;
  for (auto& row : out.rows) pointers.push_back(row.data());
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// A small picture in ASCII art: '.' is colour 0, digits are colours.
const char* const kCorner[] = {
    "3.....1",
    ".2...2.",
    "..333..",
};

TEST(Screenshot, GraphicsScreenKeepsEveryColourNumberAsItsIndex) {
  Display display(80);
  display.set_graphics_screen();
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; kCorner[y][x] != '\0'; ++x) {
      if (kCorner[y][x] != '.') display.set_pixel(x, y, kCorner[y][x] - '0');
    }
  }
  display.set_pixel(319, 199, 2);

  DecodedPng png;
  ASSERT_TRUE(decode(screen_png(display), png));
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  // Black, cyan, magenta, white: the CGA's brighter graphics palette.
  EXPECT_EQ(png.palette,
            (std::vector<Rgb>{
                {0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}}));
  for (int y = 0; y < 3; ++y) {
    std::string row;
    for (int x = 0; kCorner[y][x] != '\0'; ++x) {
      row += png.index(x, y) == 0 ? '.' : static_cast<char>('0' + png.index(x, y));
    }
    EXPECT_EQ(row, kCorner[y]) << "row " << y;
  }
  EXPECT_EQ(png.index(319, 199), 2);
  EXPECT_EQ(png.index(318, 199), 0);
}

// The glyph of `character` as ASCII art, '#' for ink.
std::vector<std::string> glyph_art(char character) {
  std::vector<std::string> art;
  for (std::uint8_t bits : services::glyph_for(static_cast<unsigned char>(character))) {
    std::string line;
    for (int bit = 0; bit < 8; ++bit) line += (bits & (0x80 >> bit)) != 0 ? '#' : '.';
    art.push_back(line);
  }
  return art;
}

// The 8x8 cell at (row, column) of a decoded screenshot: '#' where the
// index is `ink`, '.' where it is `paper`, '?' elsewhere.
std::vector<std::string> cell_art(const DecodedPng& png, int row, int column, int ink, int paper) {
  std::vector<std::string> art;
  for (int y = 0; y < 8; ++y) {
    std::string line;
    for (int x = 0; x < 8; ++x) {
      const int index = png.index((column - 1) * 8 + x, (row - 1) * 8 + y);
      line += index == ink ? '#' : index == paper ? '.' : '?';
    }
    art.push_back(line);
  }
  return art;
}

TEST(Screenshot, TextScreensDrawGlyphsInTheirCellColoursAtEightPixelsACell) {
  struct Case {
    int columns;
    int image_width;
  };
  for (const Case c : {Case{40, 320}, Case{80, 640}}) {
    Display display(c.columns);
    display.move_cursor(3, c.columns - 1);
    display.set_text_colour(14);  // yellow on black
    display.print_text("Q", false);
    display.set_text_colour(17);  // blinking blue: drawn in its visible phase
    display.print_text("W", false);

    DecodedPng png;
    ASSERT_TRUE(decode(screen_png(display), png));
    EXPECT_EQ(png.width, c.image_width);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.palette, kCgaTextColours);
    EXPECT_EQ(cell_art(png, 3, c.columns - 1, 14, 0), glyph_art('Q')) << c.columns;
    EXPECT_EQ(cell_art(png, 3, c.columns, 1, 0), glyph_art('W')) << c.columns;
    EXPECT_EQ(cell_art(png, 1, 1, 7, 0), glyph_art(' ')) << c.columns;
  }
}

TEST(ScreenRender, BlinkingTextVanishesInTheHiddenPhaseAndTheCursorMarkIsOptional) {
  Display display(40);
  display.set_text_colour(17);
  display.print_text("A", false);
  display.set_text_colour(7);
  display.print_text("B", false);
  display.show_cursor_mark();  // the cursor now waits at row 1, column 3

  const auto hidden = hosts::common::render_indexed(display, {.blink_visible = false});
  const auto with_mark = hosts::common::render_indexed(display, {.cursor_mark = true});
  const auto plain = hosts::common::render_indexed(display);
  auto at = [](const hosts::common::IndexedFrame& frame, int x, int y) {
    return frame.indices[static_cast<std::size_t>(y * frame.width + x)];
  };
  int ink_a = 0;
  int ink_b = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(at(hidden, x, y), 0) << "blinking A shows at " << x << "," << y;
      ink_a += at(plain, x, y) == 1;
      ink_b += at(hidden, 8 + x, y) == 7;
      const bool underline = y >= 6;
      EXPECT_EQ(at(with_mark, 16 + x, y), underline ? 7 : 0) << x << "," << y;
      EXPECT_EQ(at(plain, 16 + x, y), 0) << x << "," << y;
    }
  }
  EXPECT_GT(ink_a, 0);
  EXPECT_GT(ink_b, 0);  // steady text stays in the hidden phase
}

TEST(ScreenRender, RgbFrameUsesThePaletteColours) {
  Display display(80);
  display.set_graphics_screen();
  display.set_pixel(1, 0, 1);
  display.set_pixel(2, 0, 2);
  display.set_pixel(3, 0, 3);
  const auto frame = hosts::common::render_rgb(display);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  EXPECT_EQ(frame.pixels[0], 0x000000u);
  EXPECT_EQ(frame.pixels[1], 0x55FFFFu);
  EXPECT_EQ(frame.pixels[2], 0xFF55FFu);
  EXPECT_EQ(frame.pixels[3], 0xFFFFFFu);
}

// A host that draws straight into a texture gets the very frame render_rgb
// makes, row by row at the texture's stride, with nothing written past a
// row's end; a buffer of another size is left alone.
TEST(ScreenRender, RendersIntoPixelsWithAStrideAsIntoAFrame) {
  Display text(80);
  text.set_text_colour(14);
  text.print_text("ROW ONE", true);
  text.set_text_colour(3);
  text.print_text("and a second", false);
  Display graphics(40);
  graphics.set_graphics_screen();
  graphics.draw_line(0, 0, 319, 199, 2);
  graphics.fill_box(10, 150, 60, 190, 1);
  struct Case {
    const char* name;
    const Display& display;
    hosts::common::FrameSize size;
  };
  const Case cases[] = {{"80-column text", text, {640, 200}}, {"graphics", graphics, {320, 200}}};
  constexpr std::uint32_t kUntouched = 0xDEADBEEF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(hosts::common::frame_size(c.display), c.size);
    const hosts::common::RgbFrame frame = hosts::common::render_rgb(c.display);
    const int stride = c.size.width + 7;
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(stride) * c.size.height, kUntouched);
    ASSERT_TRUE(hosts::common::render_rgb(
        c.display, hosts::common::RgbPixels{buffer.data(), c.size.width, c.size.height, stride}));
    for (int y = 0; y < c.size.height; ++y) {
      for (int x = 0; x < stride; ++x) {
        const std::uint32_t got = buffer[static_cast<std::size_t>(y * stride + x)];
        if (x < c.size.width) {
          ASSERT_EQ(got, frame.pixels[static_cast<std::size_t>(y * c.size.width + x)])
              << x << "," << y;
        } else {
          ASSERT_EQ(got, kUntouched) << x << "," << y;
        }
      }
    }
    std::vector<std::uint32_t> small(static_cast<std::size_t>(320) * 100, kUntouched);
    EXPECT_FALSE(hosts::common::render_rgb(c.display,
                                           hosts::common::RgbPixels{small.data(), 320, 100, 320}));
    EXPECT_EQ(std::count(small.begin(), small.end(), kUntouched),
              static_cast<std::ptrdiff_t>(small.size()));
  }
}

}  // namespace
