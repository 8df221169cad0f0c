// Screenshots as a player takes them (F12 in the window): the picture at the
// shape the monitor showed it, not the screen's own 320x200 or 640x200, and
// saved where the desktop keeps pictures, under a name that never replaces
// a file already there. (Script `shot`s keep one image pixel per screen
// pixel: they are for comparing, these are for looking at.)
//
// The shape and the names are pure; find_pictures_folder reads the
// environment and one configuration file. No SDL, no clock: the caller
// passes the time for the name.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/screen_render.hpp"
#include "services/display.hpp"

namespace hosts::common {

// The frame scaled, nearest-neighbour, to the 4:3 shape the monitor gave
// it: across, the smallest whole number of pixels per frame pixel that
// makes it at least 960 wide (3 for 320, 2 for 640); down, whatever 3/4 of
// that width needs (200 rows to 720 or 960, some rows one pixel taller than
// others, as in the window).
IndexedFrame displayed_shape(const IndexedFrame& frame);

// The screen as a PNG at its displayed shape (blinking text lit, no cursor).
std::string displayed_screen_png(const services::Display& display);

// "zepra-YYYYMMDD-HHMMSS" for the local time `when`.
std::string screenshot_stem(const std::tm& when);

// Where the desktop keeps pictures, much as xdg-user-dir PICTURES would
// say, given how to look things up:
//   1. the folder XDG_PICTURES_DIR names (an absolute path), made if need be;
//   2. the XDG_PICTURES_DIR entry of user-dirs.dirs (in XDG_CONFIG_HOME, or
//      HOME/.config), "$HOME/..." or an absolute path, if it is a folder;
//   3. HOME/Pictures, made if need be;
//   4. with no HOME at all, "." (the folder the game runs in), never the
//      source folder a player happens to start the game in otherwise.
struct PicturesLookup {
  std::function<std::optional<std::string>(const char* name)> environment;
  std::function<std::optional<std::string>(const std::string& path)> read_file;
  std::function<bool(const std::string& path)> is_folder;
};
std::string pictures_folder(const PicturesLookup& lookup);

// The same, from the real environment and file system, and made when it is
// not there yet.
std::string find_pictures_folder();

}  // namespace hosts::common
