// The game's 8x8 character font, drawn for this project in the bold style of
// the PC's code page 437 font: verticals two pixels wide, capitals seven rows
// tall on rows 0..6, descenders on row 7, and the rightmost column left
// mostly empty so neighbouring characters do not touch. The drawings are kept
// as a pixel-art sheet so a reviewer sees every glyph as it appears; the sheet
// is turned into bytes at compile time and a malformed sheet fails the build.
// Pure data and constant evaluation: no files, no SDL, no state that changes.
#include "services/font8x8.hpp"

#include <cstddef>
#include <string_view>

namespace services {
namespace {

// The sheet follows the character table in rows of eight codes, so a line of
// glyphs here is a line of the table. Each band is a label line naming the
// character above each cell, then the cell's eight pixel rows, top first:
// 'X' is ink, '.' is paper. Cells are eight wide and one blank apart. Space is
// not drawn: every code left off the sheet is a blank cell, which is exactly
// what space must look like.
constexpr std::string_view kSheet = R"sheet(
   !        "        #        $        %        &        '
..XX.... .XX.XX.. .XX.XX.. ..XX.... ........ ..XXX... ..XX....
.XXXX... .XX.XX.. .XX.XX.. .XXXXX.. XX...XX. .XX.XX.. ..XX....
.XXXX... .XX.XX.. XXXXXXX. XX...... XX..XX.. ..XXX... .XX.....
..XX.... ........ .XX.XX.. .XXXX... ...XX... .XXX.XX. ........
..XX.... ........ XXXXXXX. .....XX. ..XX.... XX.XXX.. ........
........ ........ .XX.XX.. XXXXX... .XX..XX. XX..XX.. ........
..XX.... ........ .XX.XX.. ..XX.... XX...XX. .XXX.XX. ........
........ ........ ........ ........ ........ ........ ........

   (        )        *        +        ,        -        .        /
...XX... .XX..... ........ ........ ........ ........ ........ .....XX.
..XX.... ..XX.... .XX..XX. ..XX.... ........ ........ ........ ....XX..
.XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ ...XX...
.XX..... ...XX... XXXXXXXX XXXXXX.. ........ XXXXXX.. ........ ..XX....
.XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ .XX.....
..XX.... ..XX.... .XX..XX. ..XX.... ..XX.... ........ ..XX.... XX......
...XX... .XX..... ........ ........ ..XX.... ........ ..XX.... X.......
........ ........ ........ ........ .XX..... ........ ........ ........

   0        1        2        3        4        5        6        7
.XXXXX.. ..XX.... .XXXX... .XXXX... ...XXX.. XXXXXX.. ..XXX... XXXXXX..
XX...XX. .XXX.... XX..XX.. XX..XX.. ..XXXX.. XX...... .XX..... XX..XX..
XX..XXX. ..XX.... ....XX.. ....XX.. .XX.XX.. XXXXX... XX...... ....XX..
XX.XXXX. ..XX.... ..XXX... ..XXX... XX..XX.. ....XX.. XXXXX... ...XX...
XXXX.XX. ..XX.... .XX..... ....XX.. XXXXXXX. ....XX.. XX..XX.. ..XX....
XXX..XX. ..XX.... XX..XX.. XX..XX.. ....XX.. XX..XX.. XX..XX.. ..XX....
.XXXXX.. XXXXXX.. XXXXXX.. .XXXX... ...XXXX. .XXXX... .XXXX... ..XX....
........ ........ ........ ........ ........ ........ ........ ........

   8        9        :        ;        <        =        >        ?
.XXXX... .XXXX... ........ ........ ...XX... ........ XX...... .XXXX...
XX..XX.. XX..XX.. ..XX.... ..XX.... ..XX.... ........ .XX..... XX..XX..
XX..XX.. XX..XX.. ..XX.... ..XX.... .XX..... XXXXXX.. ..XX.... ....XX..
.XXXX... .XXXXX.. ........ ........ XX...... ........ ...XX... ...XX...
XX..XX.. ....XX.. ........ ........ .XX..... ........ ..XX.... ..XX....
XX..XX.. ...XX... ..XX.... ..XX.... ..XX.... XXXXXX.. .XX..... ........
.XXXX... .XXX.... ..XX.... ..XX.... ...XX... ........ XX...... ..XX....
........ ........ ........ .XX..... ........ ........ ........ ........

   @        A        B        C        D        E        F        G
.XXXXX.. ..XX.... XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXXXXX. ..XXXX..
XX...XX. .XXXX... .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX...X. .XX..XX.
XX.XXXX. XX..XX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX......
XX.XXXX. XX..XX.. .XXXXX.. XX...... .XX..XX. .XXXX... .XXXX... XX......
XX.XXX.. XXXXXX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX..XXX.
XX...... XX..XX.. .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX..... .XX..XX.
.XXXX... XX..XX.. XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXX.... ..XXXXX.
........ ........ ........ ........ ........ ........ ........ ........

   H        I        J        K        L        M        N        O
XX..XX.. .XXXX... ...XXXX. XXX..XX. XXXX.... XX...XX. XX...XX. ..XXX...
XX..XX.. ..XX.... ....XX.. .XX..XX. .XX..... XXX.XXX. XXX..XX. .XX.XX..
XX..XX.. ..XX.... ....XX.. .XX.XX.. .XX..... XXXXXXX. XXXX.XX. XX...XX.
XXXXXX.. ..XX.... ....XX.. .XXXX... .XX..... XXXXXXX. XX.XXXX. XX...XX.
XX..XX.. ..XX.... XX..XX.. .XX.XX.. .XX...X. XX.X.XX. XX..XXX. XX...XX.
XX..XX.. ..XX.... XX..XX.. .XX..XX. .XX..XX. XX...XX. XX...XX. .XX.XX..
XX..XX.. .XXXX... .XXXX... XXX..XX. XXXXXXX. XX...XX. XX...XX. ..XXX...
........ ........ ........ ........ ........ ........ ........ ........

   P        Q        R        S        T        U        V        W
XXXXXX.. .XXXX... XXXXXX.. .XXXX... XXXXXX.. XX..XX.. XX...XX. XX...XX.
.XX..XX. XX..XX.. .XX..XX. XX..XX.. X.XX.X.. XX..XX.. XX...XX. XX...XX.
.XX..XX. XX..XX.. .XX..XX. XXX..... ..XX.... XX..XX.. XX...XX. XX...XX.
.XXXXX.. XX..XX.. .XXXXX.. .XXX.... ..XX.... XX..XX.. .XX.XX.. XX.X.XX.
.XX..... XX.XXX.. .XX.XX.. ...XXX.. ..XX.... XX..XX.. .XX.XX.. XXXXXXX.
.XX..... .XXXX... .XX..XX. XX..XX.. ..XX.... XX..XX.. ..XXX... XXX.XXX.
XXXX.... ...XXX.. XXX..XX. .XXXX... .XXXX... XXXXXX.. ...X.... XX...XX.
........ ........ ........ ........ ........ ........ ........ ........

   X        Y        Z        [        \        ]        ^        _
XX...XX. XX..XX.. XXXXXXX. .XXXX... XX...... .XXXX... ...X.... ........
XX...XX. XX..XX.. XX...XX. .XX..... .XX..... ...XX... ..XXX... ........
.XX.XX.. XX..XX.. X...XX.. .XX..... ..XX.... ...XX... .XX.XX.. ........
..XXX... .XXXX... ...XX... .XX..... ...XX... ...XX... XX...XX. ........
.XX.XX.. ..XX.... ..XX..X. .XX..... ....XX.. ...XX... ........ ........
XX...XX. ..XX.... .XX..XX. .XX..... .....XX. ...XX... ........ ........
XX...XX. .XXXX... XXXXXXX. .XXXX... ......X. .XXXX... ........ ........
........ ........ ........ ........ ........ ........ ........ XXXXXXXX

   `        a        b        c        d        e        f        g
..XX.... ........ XXX..... ........ ...XXX.. ........ ..XXX... ........
..XX.... ........ .XX..... ........ ....XX.. ........ .XX.XX.. ........
...XX... .XXXX... .XX..... .XXXX... ....XX.. .XXXX... .XX..... .XXX.XX.
........ ....XX.. .XXXXX.. XX..XX.. .XXXXX.. XX..XX.. XXXX.... XX..XX..
........ .XXXXX.. .XX..XX. XX...... XX..XX.. XXXXXX.. .XX..... XX..XX..
........ XX..XX.. .XX..XX. XX..XX.. XX..XX.. XX...... .XX..... .XXXXX..
........ .XXX.XX. XX.XXX.. .XXXX... .XXX.XX. .XXXX... XXXX.... ....XX..
........ ........ ........ ........ ........ ........ ........ XXXXX...

   h        i        j        k        l        m        n        o
XXX..... ..XX.... ....XX.. XXX..... .XXX.... ........ ........ ........
.XX..... ........ ........ .XX..... ..XX.... ........ ........ ........
.XX.XX.. .XXX.... ...XXX.. .XX..XX. ..XX.... XX..XX.. XXXXX... .XXXX...
.XXX.XX. ..XX.... ....XX.. .XX.XX.. ..XX.... XXXXXXX. XX..XX.. XX..XX..
.XX..XX. ..XX.... ....XX.. .XXXX... ..XX.... XXXXXXX. XX..XX.. XX..XX..
.XX..XX. ..XX.... XX..XX.. .XX.XX.. ..XX.... XX.X.XX. XX..XX.. XX..XX..
XXX..XX. .XXXX... XX..XX.. XXX..XX. .XXXX... XX...XX. XX..XX.. .XXXX...
........ ........ .XXXX... ........ ........ ........ ........ ........

   p        q        r        s        t        u        v        w
........ ........ ........ ........ ...X.... ........ ........ ........
........ ........ ........ ........ ..XX.... ........ ........ ........
XX.XXX.. .XXX.XX. XX.XXX.. .XXXXX.. .XXXXX.. XX..XX.. XX..XX.. XX...XX.
.XX..XX. XX..XX.. .XXX.XX. XX...... ..XX.... XX..XX.. XX..XX.. XX.X.XX.
.XX..XX. XX..XX.. .XX..XX. .XXXX... ..XX.... XX..XX.. XX..XX.. XXXXXXX.
.XXXXX.. .XXXXX.. .XX..... .....XX. ..XX.X.. XX..XX.. .XXXX... XXXXXXX.
.XX..... ....XX.. XXXX.... XXXXX... ...XX... .XXX.XX. ..XX.... .XX.XX..
XXXX.... ...XXXX. ........ ........ ........ ........ ........ ........

   x        y        z        {        |        }        ~
........ ........ ........ ...XXX.. ..XX.... XXX..... .XXX.XX.
........ ........ ........ ..XX.... ..XX.... ..XX.... XX.XXX..
XX...XX. XX..XX.. XXXXXX.. ..XX.... ..XX.... ..XX.... ........
.XX.XX.. XX..XX.. X..XX... XXX..... ........ ...XXX.. ........
..XXX... XX..XX.. ..XX.... ..XX.... ..XX.... ..XX.... ........
.XX.XX.. .XXXXX.. .XX..X.. ..XX.... ..XX.... ..XX.... ........
XX...XX. ....XX.. XXXXXX.. ...XXX.. ..XX.... XXX..... ........
........ XXXXX... ........ ........ ........ ........ ........
)sheet";

constexpr std::size_t kCellWidth = 8;
constexpr std::size_t kCellPitch = kCellWidth + 1;
constexpr std::size_t kRowsPerGlyph = 8;

// Hands out the sheet one line at a time, without the line breaks.
struct SheetLines {
  std::string_view rest;

  constexpr bool done() const { return rest.empty(); }

  constexpr std::string_view next() {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return line;
  }
};

// How many cells a line of glyph pixels holds; throwing here (or in any
// helper below) during constant evaluation is what turns a slip in the sheet
// into a compile error instead of a wrong glyph.
consteval std::size_t cell_count(std::string_view pixel_line) {
  if ((pixel_line.size() + 1) % kCellPitch != 0) throw "font sheet: ragged pixel line";
  return (pixel_line.size() + 1) / kCellPitch;
}

// The character a label line names over cell `cell`: the one non-blank
// character inside the cell's eight columns.
consteval unsigned char label_at(std::string_view label_line, std::size_t cell) {
  const std::size_t first = cell * kCellPitch;
  char named = ' ';
  for (std::size_t column = first; column < first + kCellWidth && column < label_line.size();
       ++column) {
    if (label_line[column] == ' ') continue;
    if (named != ' ') throw "font sheet: two labels over one cell";
    named = label_line[column];
  }
  if (named == ' ') throw "font sheet: cell without a label";
  return static_cast<unsigned char>(named);
}

// One pixel row of cell `cell` as a byte, bit 7 the leftmost pixel.
consteval std::uint8_t row_bits(std::string_view pixel_line, std::size_t cell) {
  if (cell > 0 && pixel_line[cell * kCellPitch - 1] != ' ') throw "font sheet: cells not apart";
  std::uint8_t bits = 0;
  for (std::size_t column = 0; column < kCellWidth; ++column) {
    const char pixel = pixel_line[cell * kCellPitch + column];
    if (pixel != 'X' && pixel != '.') throw "font sheet: pixel neither 'X' nor '.'";
    bits = static_cast<std::uint8_t>(bits << 1 | (pixel == 'X' ? 1 : 0));
  }
  return bits;
}

consteval std::array<Glyph, 256> build_font() {
  std::array<Glyph, 256> font{};
  std::array<bool, 256> drawn{};
  // The raw literal opens with a line break so that the first band lines up
  // with the others in the source; it is not part of the sheet.
  SheetLines lines{kSheet.substr(1)};
  while (!lines.done()) {
    const std::string_view label_line = lines.next();
    std::array<std::string_view, kRowsPerGlyph> pixel_lines{};
    for (std::string_view& pixel_line : pixel_lines) {
      if (lines.done()) throw "font sheet: band cut short";
      pixel_line = lines.next();
    }
    if (!lines.done() && !lines.next().empty()) throw "font sheet: bands not apart";
    const std::size_t cells = cell_count(pixel_lines[0]);
    if (label_line.size() > cells * kCellPitch) throw "font sheet: label past the last cell";
    for (std::string_view pixel_line : pixel_lines) {
      if (cell_count(pixel_line) != cells) throw "font sheet: band lines differ in width";
    }
    for (std::size_t cell = 0; cell < cells; ++cell) {
      const unsigned char code = label_at(label_line, cell);
      if (code < 0x21 || code > 0x7E) throw "font sheet: label is not printable ASCII";
      if (drawn[code]) throw "font sheet: character drawn twice";
      drawn[code] = true;
      for (std::size_t row = 0; row < kRowsPerGlyph; ++row) {
        font[code][row] = row_bits(pixel_lines[row], cell);
      }
    }
  }
  for (unsigned code = 0x21; code <= 0x7E; ++code) {
    if (!drawn[code]) throw "font sheet: a printable character is missing";
  }
  return font;
}

constexpr std::array<Glyph, 256> kFont = build_font();

}  // namespace

const Glyph& glyph_for(unsigned char code) {
  return kFont[code];
}

}  // namespace services
