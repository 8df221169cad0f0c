// A player's screenshots: the picture at the 4:3 shape the monitor gave it,
// their names, and the folder they go to, found the way the desktop's own
// xdg-user-dir finds it.
#include "hosts/common/screenshot.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using hosts::common::displayed_shape;
using hosts::common::IndexedFrame;
using hosts::common::PicturesLookup;

// The numbers hang together: shot_width is width times across, and shot_height is three quarters
// of shot_width. So 320 gives 960 by 720 with 3 across, and 640 gives 1280 by 960 with 2 across.
struct ShapeCase {
  int width;  // of the screen's frame; always 200 high
  int shot_width;
  int shot_height;
  int across;  // shot pixels a frame pixel
};

class DisplayedShape : public testing::TestWithParam<ShapeCase> {};

// Every frame pixel becomes a block `across` wide and 3 or 4 rows (4 or 5 at
// 640) high, the rows in order and none left out.
TEST_P(DisplayedShape, ScalesEachFramePixelToAWholeBlockInOrder) {
  const ShapeCase& shape = GetParam();
  IndexedFrame frame;
  frame.width = shape.width;
  frame.height = 200;
  frame.palette = hosts::common::kTextPalette;
  // A pattern from which a pixel's place can be read back: its column mod 4
  // and row mod 4 in one 16-colour index.
  for (int y = 0; y < 200; ++y) {
    // Pixels are pushed left to right, row after row, so the one at x, y sits at y * width + x.
    // Column 6 of row 3, for example, gets 2 + 4 * 3 = 14; dividing by 4 gives back the row part
    // 3, and the remainder is the column part 2.
    for (int x = 0; x < frame.width; ++x)
      frame.indices.push_back(static_cast<std::uint8_t>((x % 4) + 4 * (y % 4)));
  }
  const IndexedFrame shot = displayed_shape(frame);
  ASSERT_EQ(shot.width, shape.shot_width);
  ASSERT_EQ(shot.height, shape.shot_height);
  // This compares addresses, not colours: the shot must refer to the very palette the frame has,
  // and an equal copy would fail.
  EXPECT_EQ(shot.palette.data(), frame.palette.data());
  std::map<int, int> rows_per_frame_row;
  // The frame row the current shot row was made from, worked out while walking down the shot; -1
  // until the first row is seen.
  int frame_row = -1;
  for (int y = 0; y < shot.height; ++y) {
    const int row_mod_4 = shot.indices[static_cast<std::size_t>(y) * shot.width] / 4;
    // A change in the row part means that the next frame row has begun. The count goes up by one
    // whatever the change was, so if row 2 came straight after row 0, frame_row would be 1 and the
    // check below would fail.
    if (frame_row < 0 || row_mod_4 != frame_row % 4) ++frame_row;
    ASSERT_EQ(row_mod_4, frame_row % 4) << "shot row " << y << " skips a frame row";
    ++rows_per_frame_row[frame_row];
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t index = shot.indices[static_cast<std::size_t>(y) * shot.width + x];
      // Dividing by `across` leads back to the frame column: with 3 across, shot columns 18 to 20
      // all come from column 6 and must hold 2 in their column part. Since every row of a block is
      // checked, the block must be of one colour throughout.
      ASSERT_EQ(index, (x / shape.across) % 4 + 4 * (frame_row % 4)) << x << ", " << y;
    }
  }
  // Rows count from 0, so this is the 200th. It also catches a jump of four rows, which leaves the
  // row part unchanged and passes the check inside the loop.
  EXPECT_EQ(frame_row, 199);
  // The height does not divide evenly by 200, so the blocks differ by one row. At 720 the division
  // gives 3, and 120 of the 200 rows must be 4 high to fill the rest; at 960 it gives 4, and 160
  // rows must be 5 high.
  const int shortest = shape.shot_height / 200;
  for (const auto& [row, count] : rows_per_frame_row) {
    ASSERT_TRUE(count == shortest || count == shortest + 1) << "frame row " << row << ": " << count;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DisplayedShape,
                         testing::Values(ShapeCase{320, 960, 720, 3}, ShapeCase{640, 1280, 960, 2}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                           // GoogleTest takes letters, digits and underscores in a test's name, so
                           // the number is followed by a plain word.
                           return std::to_string(info.param.width) + "Across";
                         });

TEST(ScreenshotStem, IsTheProgramAndTheLocalTimeToTheSecond) {
  std::tm when{};
  // A tm counts years from 1900 and months from 0, so month 11 is December and must come out as
  // 12. Day, hour, minute and second have one digit each to show that they are padded to two.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 2;
  when.tm_hour = 9;
  when.tm_min = 3;
  when.tm_sec = 7;
  EXPECT_EQ(hosts::common::screenshot_stem(when), "zepra-20261202-090307");
}

// A whole made-up system for one lookup: the variables that are set, the text of the files that
// can be read, by path, and the folders that exist. What is not listed is not there.
struct FolderCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  const char* expected;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside the type. A failing
// case is then shown by its name.
void PrintTo(const FolderCase& value, std::ostream* out) {
  *out << value.name;
}

class PicturesFolder : public testing::TestWithParam<FolderCase> {};

// The lookup asks about the system through three functions, all answered from the case, so the
// real environment and disk of the machine running the test play no part.
TEST_P(PicturesFolder, IsWhereTheDesktopKeepsPictures) {
  const FolderCase& c = GetParam();
  PicturesLookup lookup;
  // An unset variable gives nullopt, which is not the same answer as a variable set to an empty
  // string.
  lookup.environment = [&](const char* name) -> std::optional<std::string> {
    const auto found = c.environment.find(name);
    if (found == c.environment.end()) return std::nullopt;
    return found->second;
  };
  lookup.read_file = [&](const std::string& path) -> std::optional<std::string> {
    const auto found = c.files.find(path);
    if (found == c.files.end()) return std::nullopt;
    return found->second;
  };
  lookup.is_folder = [&](const std::string& path) { return c.folders.count(path) > 0; };
  EXPECT_EQ(hosts::common::pictures_folder(lookup), c.expected);
}

// Where the file is looked for when XDG_CONFIG_HOME is not set; the cases have HOME at /home/ada.
const std::string kUserDirs = "/home/ada/.config/user-dirs.dirs";

// Together the cases fix the order of the search. An absolute path in the environment wins, even
// if no such folder exists; a relative one is passed over, even if it does. Next comes the entry
// in user-dirs.dirs, with $HOME filled in, but just when its folder exists. Then Pictures under
// HOME, there or not, and without a HOME the current folder. Several cases also list a folder that
// a wrong order would pick: /Pictures in the last one is what an empty HOME would lead to.
INSTANTIATE_TEST_SUITE_P(
    Lookups, PicturesFolder,
    testing::Values(
        FolderCase{"NamedInTheEnvironment",
                   {{"XDG_PICTURES_DIR", "/tmp/shots"}, {"HOME", "/home/ada"}},
                   {{kUserDirs, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {"/tmp/shots", "/home/ada/Bilder"},
                   "/tmp/shots"},
        // Named, but not there yet: it is made.
        FolderCase{"EnvironmentNamesNoFolderYet",
                   {{"XDG_PICTURES_DIR", "/tmp/gone"}, {"HOME", "/home/ada"}},
                   {{kUserDirs, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {"/home/ada/Bilder"},
                   "/tmp/gone"},
        FolderCase{"EnvironmentNamesARelativePath",
                   {{"XDG_PICTURES_DIR", "shots"}, {"HOME", "/home/ada"}},
                   {},
                   {"shots", "/home/ada/Pictures"},
                   "/home/ada/Pictures"},
        FolderCase{"UserDirsUnderHome",
                   {{"HOME", "/home/ada"}},
                   {{kUserDirs,
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {"/home/ada/Bilder", "/home/ada/Pictures"},
                   "/home/ada/Bilder"},
        FolderCase{"UserDirsAbsolute",
                   {{"HOME", "/home/ada"}},
                   {{kUserDirs, "XDG_PICTURES_DIR=\"/data/pictures\"\n"}},
                   {"/data/pictures"},
                   "/data/pictures"},
        FolderCase{"UserDirsInTheConfigHome",
                   {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/etc/ada"}},
                   {{"/etc/ada/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"},
                    {kUserDirs, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {"/home/ada/Fotos", "/home/ada/Bilder"},
                   "/home/ada/Fotos"},
        FolderCase{"CommentedEntryIsNoEntry",
                   {{"HOME", "/home/ada"}},
                   {{kUserDirs, "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {"/home/ada/Bilder", "/home/ada/Pictures"},
                   "/home/ada/Pictures"},
        FolderCase{"UserDirsNamesNoFolder",
                   {{"HOME", "/home/ada"}},
                   {{kUserDirs, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"}},
                   {"/home/ada/Pictures"},
                   "/home/ada/Pictures"},
        // A fresh account: Pictures, to be made, not the current folder.
        FolderCase{"NothingAnywhere", {{"HOME", "/home/ada"}}, {}, {}, "/home/ada/Pictures"},
        FolderCase{"NoHome", {}, {}, {"/Pictures"}, "."}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

}  // namespace
