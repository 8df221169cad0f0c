// What the end-to-end tests need to play build/zepra as a person would: a
// virtual X screen of its own (Xvfb), the game as a real process, keys typed
// through the X server (xdotool), the window grabbed as a picture (ImageMagick's
// import), and polling with a time limit instead of fixed sleeps.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace window_e2e {

using Environment = std::map<std::string, std::string>;

// The path of `program` on PATH, or "" when it is not installed.
std::string find_program(const std::string& program);

// A child process. Its standard output and error go to files that the test
// can read; it is killed (if still running) and reaped when the object goes.
class Process {
 public:
  // Starts `argv` with the test's environment plus `extra` (an empty value
  // removes the variable), in `folder` if one is given. Throws
  // std::runtime_error if it cannot start.
  Process(const std::vector<std::string>& argv, const Environment& extra,
          const std::string& folder = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status once the process has exited by itself within `limit`;
  // nullopt if it is still running then, or was ended by a signal (which is
  // then in `signal_number`).
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
  bool running();
  void send_signal(int signal_number);
  int ended_by_signal() const { return ended_by_signal_; }
  std::string standard_error() const;
  std::string standard_output() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exit_status_ = -1;
  int ended_by_signal_ = 0;
  std::string out_path_;
  std::string err_path_;
};

// Runs `argv` to the end and returns its standard output ("" on failure).
std::string run_for_output(const std::vector<std::string>& argv, const Environment& extra);

// Xvfb on a free display number of its own, 1280x1024 at 24 bits.
class VirtualScreen {
 public:
  VirtualScreen();
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  std::optional<Process> server_;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A grabbed window: width x height RGB pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Where the 320x200 screen sits in the window.
struct PictureBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window pixel at the centre of frame pixel (x, y) of a frame
// `frame_width` wide (320, or 640 for 80 columns) and 200 high.
Rgb frame_pixel(const Picture& picture, const PictureBox& box, int frame_width, int x, int y);

// A PNG file's pixels as RGB; nullopt if it is not a readable PNG.
std::optional<Picture> read_png_file(const std::string& path);

// A fresh empty folder under the temporary folder; removed with what is in it
// when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Calls `condition` until it is true or `limit` has passed; true if it held.
bool poll_until(std::chrono::milliseconds limit, const std::function<bool()>& condition);

// How the lock keys stand when the test begins to play.
enum class Locks {
  TurnedOn,     // CapsLock and NumLock on, as the game asks its players
  AsTheyStart,  // both off, as a fresh X server has them
};

// The game under test: build/zepra on a virtual screen, with the software
// renderer (no GPU on the test machines) and any further environment.
class GameUnderTest {
 public:
  // Runs in `folder` if one is given (where its outputs go).
  GameUnderTest(const VirtualScreen& screen, const std::vector<std::string>& options,
                const Environment& extra = {}, const std::string& folder = {},
                Locks locks = Locks::TurnedOn);

  Process& process() { return process_; }
  // Waits for the game's window to show (looked up by its title once it has
  // drawn), turns the lock keys on if the test asked for that (and waits
  // until the window no longer warns about them), and returns the window's
  // X id, or "" after `limit`.
  // `other_than`: the id of another game's window on the same screen.
  std::string wait_for_window(std::chrono::milliseconds limit = std::chrono::seconds(15),
                              const std::string& other_than = {});
  // The window's title now ("" when it cannot be read).
  std::string title();
  // Resizes the window as a player dragging its edge would.
  void resize(int width, int height);
  // Types keys into the window: xdotool key names ("space", "Escape",
  // "ctrl+Pause"), and single letters for the character they should give:
  // "N" types N and "w" types w, whatever CapsLock does to the letter keys.
  // (xdotool presses Shift for "N", which CapsLock turns back into n.) Keys
  // of the numeric keypad are not for this: xdotool toggles NumLock to type
  // them.
  void type_keys(const std::vector<std::string>& keys);
  // Presses keys by their xdotool names as they stand ("Caps_Lock").
  void press_keys(const std::vector<std::string>& keys);
  // The window as it looks now; nullopt if it cannot be grabbed (gone).
  std::optional<Picture> grab();
  // Gives the keyboard focus to the game's window, or to no window at all,
  // as the window system does when the player turns to another program.
  bool give_focus(bool to_the_game);
  // Clicks the left mouse button at the window point (x, y), as a player
  // would (or a finger's tap, which SDL takes as the same).
  void click_at(int x, int y);
  // Asks the window to close as a window manager's close button does
  // (WM_DELETE_WINDOW); false if the request could not be sent.
  bool ask_to_close();

 private:
  Environment x_environment() const;

  const VirtualScreen& screen_;
  TemporaryFolder config_;  // XDG_CONFIG_HOME, unless the test gives one
  TemporaryFolder data_;    // XDG_DATA_HOME (the matches kept), unless the test gives one
  Process process_;
  Locks locks_;
  bool caps_lock_on_ = false;
  std::string window_id_;
};

}  // namespace window_e2e
