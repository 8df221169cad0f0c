// Processes, the virtual screen, key typing and window grabs for the
// end-to-end tests.
#include "e2e_harness.hpp"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs the game and its helper programs as child processes, with their output kept in temporary
// files, and plays the game on an X server started for the test. VirtualScreen must exist first,
// since GameUnderTest takes its display name from it. wait_for_window then finds the window id
// that typing, resizing, grabbing and closing rely on. Most window actions are short xdotool or
// import runs through run_for_output, while focus changes and the close request go straight
// through Xlib. Nothing here waits for the game to react, so tests poll with poll_until.
extern char** environ;

namespace window_e2e {

namespace {

using namespace std::chrono_literals;

// mkstemp creates the file as well as naming it, and Process needs that: it opens its output files
// without O_CREAT.
std::string temporary_path(const char* label) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                        "/zepra-e2e-" + label + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) throw std::runtime_error("cannot make a temporary file");
  close(fd);
  return buffer.data();
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Merges this process's environment with the extras, which win. An extra with an empty value
// removes the variable altogether, so a child can be started without one that is set here.
std::vector<std::string> environment_with(const Environment& extra) {
  Environment merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // Splits at the first '=', so a value may contain more of them.
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : extra) {
    if (value.empty()) {
      merged.erase(name);
    } else {
      merged[name] = value;
    }
  }
  std::vector<std::string> list;
  for (const auto& [name, value] : merged) list.push_back(name + "=" + value);
  return list;
}

// The pointers lead into the given strings, which must stay alive and unchanged while the list is
// in use. The null at the end is how the spawn call finds its length.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// Uses libpng's simplified interface: the first call reads the header, the second the pixels.
// Empty or broken data gives nullopt, which pollers take as a grab to try again.
static std::optional<Picture> decode_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (bytes.empty() || png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return std::nullopt;
  }
  // Set between the two calls, this makes libpng convert any kind of PNG to three bytes a pixel.
  // With the row stride of 0 below, rows are packed without gaps, so pixel i starts at byte 3 * i.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = {buffer[3 * i], buffer[3 * i + 1], buffer[3 * i + 2]};
  }
  return picture;
}

std::optional<Picture> read_png_file(const std::string& path) {
  return decode_png(read_whole_file(path));
}

TemporaryFolder::TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                        "/zepra-e2e-folder-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = buffer.data();
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

// Looks through the folders of PATH in order and returns the first executable match, or an empty
// string when there is none.
std::string find_program(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// ---- Process ----

Process::Process(const std::vector<std::string>& argv, const Environment& extra,
                 const std::string& folder)
    : out_path_(temporary_path("out")), err_path_(temporary_path("err")) {
  // Copies, because the spawn call wants pointers to writable characters; both lists have to
  // outlive that call.
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = environment_with(extra);
  std::vector<char*> argument_pointers = pointers_to(arguments);
  std::vector<char*> environment_pointers = pointers_to(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With empty input, a child that reads its standard input gets end of file instead of waiting on
  // the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(), O_WRONLY | O_TRUNC,
                                   0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(), O_WRONLY | O_TRUNC,
                                   0);
  // The actions run in the order they were added, so the output files are opened before the folder
  // changes and a relative TMPDIR still leads to them.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // posix_spawnp returns the error number itself rather than setting errno.
  const int failed = posix_spawnp(&pid_, arguments[0].c_str(), &actions, nullptr,
                                  argument_pointers.data(), environment_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    reaped_ = true;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
  }
}

// SIGKILL cannot be caught, so the blocking wait ends and no zombie stays behind. The output files
// go too, so a test must read them while the Process is alive.
Process::~Process() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

// Gives nullopt both when time runs out and when a signal ended the process. Once the process has
// been reaped, later calls answer at once from the stored status.
std::optional<int> Process::wait_for_exit(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!reaped_) {
    int status = 0;
    // Checked before the deadline, so a limit of zero still takes one look; running() relies on
    // that.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) ended_by_signal_ = WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
  if (exit_status_ < 0) return std::nullopt;
  return exit_status_;
}

bool Process::running() {
  wait_for_exit(0ms);
  return !reaped_;
}

void Process::send_signal(int signal_number) {
  // After reaping, the system may give the process id to another program, so no signal is sent
  // then.
  if (!reaped_) kill(pid_, signal_number);
}

std::string Process::standard_error() const {
  return read_whole_file(err_path_);
}
std::string Process::standard_output() const {
  return read_whole_file(out_path_);
}

// An empty result can mean no output, a program that could not start, or one still running after
// 10 seconds, which the destructor then kills. The exit status is not looked at, so a failed
// program's output is returned as well.
std::string run_for_output(const std::vector<std::string>& argv, const Environment& extra) {
  try {
    Process process(argv, extra);
    if (!process.wait_for_exit(10s)) return {};
    return process.standard_output();
  } catch (const std::runtime_error&) {
    return {};
  }
}

// ---- VirtualScreen ----

VirtualScreen::VirtualScreen() {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
  // Xvfb picks a free display number and writes it to the pipe once it is
  // ready for clients: no guessing of numbers, no sleeping.
  try {
    // The child inherits the write end of the pipe under the same number, which is why the number
    // can be passed as an argument.
    server_.emplace(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        Environment{});
  } catch (...) {
    close(ends[0]);
    close(ends[1]);
    throw;
  }
  // With this copy closed, only the server holds the write end. If it dies early, the read below
  // returns 0 and the loop ends without waiting out the 15 seconds.
  close(ends[1]);
  std::string number;
  pollfd readable{ends[0], POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < until) {
    // Wakes at least every 100 ms to look at the deadline again.
    if (poll(&readable, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
    // The number may arrive in pieces; the newline marks it as complete. "99" and a newline become
    // display ":99".
    if (number.find('\n') != std::string::npos) break;
  }
  close(ends[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) throw std::runtime_error("Xvfb did not start: " + server_->standard_error());
  display_ = ":" + number;
}

VirtualScreen::~VirtualScreen() {
  if (server_) {
    // SIGTERM lets Xvfb remove its lock file and socket. If it has not gone after 5 seconds, the
    // Process destructor kills it.
    server_->send_signal(SIGTERM);
    server_->wait_for_exit(5s);
  }
}

// ---- Pictures and polling ----

Rgb frame_pixel(const Picture& picture, const PictureBox& box, int frame_width, int x, int y) {
  // The centre of a frame pixel in whole-number arithmetic. In a 960x800 box with a 320-wide
  // frame, pixel (0, 0) covers 3x4 window pixels and is read at (1, 2); x = 80 gives 161 * 960 /
  // 640 = 241, the middle of 240 to 242.
  const int window_x = box.x + (2 * x + 1) * box.width / (2 * frame_width);
  const int window_y = box.y + (2 * y + 1) * box.height / (2 * 200);
  return picture.at(window_x, window_y);
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero. A
// running condition is not interrupted, so a slow one can overrun the limit.
bool poll_until(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// ---- GameUnderTest ----

GameUnderTest::GameUnderTest(const VirtualScreen& screen, const std::vector<std::string>& options,
                             const Environment& extra, const std::string& folder, Locks locks)
    : screen_(screen),
      process_(
          [&] {
            std::vector<std::string> argv{ZEPRA_BINARY};
            argv.insert(argv.end(), options.begin(), options.end());
            return argv;
          }(),
          [&] {
            // This runs while the members are being initialised, so screen_, config_ and data_
            // must be constructed before process_.
            Environment environment = x_environment();
            // The pure software path: SDL's software renderer alone would
            // still draw through Mesa.
            environment["SDL_RENDER_DRIVER"] = "software";
            environment["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
            // A settings folder of its own, so that no test reads or
            // writes the player's (the test may name another).
            environment["XDG_CONFIG_HOME"] = config_.path();
            environment["XDG_DATA_HOME"] = data_.path();
            // Applied last, so a test can replace any of the settings above, as the settings file
            // tests do with XDG_CONFIG_HOME.
            for (const auto& [name, value] : extra) environment[name] = value;
            return environment;
          }(),
          folder),
      locks_(locks) {}

Environment GameUnderTest::x_environment() const {
  // The empty value removes WAYLAND_DISPLAY, so the game cannot open its window on the Wayland
  // desktop of whoever runs the tests.
  return {{"DISPLAY", screen_.display()}, {"WAYLAND_DISPLAY", ""}};
}

std::string GameUnderTest::wait_for_window(std::chrono::milliseconds limit,
                                           const std::string& other_than) {
  // Looked up by title, and only taken once it shows a picture, so that a
  // window that is still being set up is never the one the test latches on.
  poll_until(limit, [&] {
    // A game that has ended will never show a window, so the wait stops here; the check after the
    // loop then clears the id and the caller gets an empty string.
    if (!process_.running()) return true;
    // The title may say more after the name (a lock-key warning, a replay).
    const std::string found = run_for_output(
        {"xdotool", "search", "--onlyvisible", "--name", "^VOXA ZEPRA CYCLES"}, x_environment());
    // Another game's window on the same screen is not this one.
    std::istringstream ids(found);
    // Each round starts afresh, so an id from an earlier round is not kept when its window is
    // gone.
    window_id_.clear();
    for (std::string id; std::getline(ids, id);) {
      if (!id.empty() && id != other_than) {
        window_id_ = id;
        break;
      }
    }
    if (window_id_.empty()) return false;
    const std::optional<Picture> picture = grab();
    if (!picture) return false;
    for (const Rgb& pixel : picture->pixels) {
      // One pixel that differs from the default colour is enough to count as a picture.
      if (!(pixel == Rgb{})) return true;
    }
    return false;
  });
  if (!process_.running()) window_id_.clear();
  if (window_id_.empty()) return window_id_;
  // No window manager runs on this screen to give the window the keyboard focus, so it is set
  // here.
  run_for_output({"xdotool", "windowfocus", window_id_}, x_environment());
  // These keys toggle, so this counts on both locks being off beforehand. type_keys needs
  // caps_lock_on_ to know that letters now come out in the other case.
  if (locks_ == Locks::TurnedOn) {
    press_keys({"Caps_Lock", "Num_Lock"});
    caps_lock_on_ = true;
    // The warning goes once the game has seen both keys.
    poll_until(limit, [&] { return title().find("Lock") == std::string::npos; });
  }
  return window_id_;
}

std::string GameUnderTest::title() {
  if (window_id_.empty()) return {};
  std::string name = run_for_output({"xdotool", "getwindowname", window_id_}, x_environment());
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

void GameUnderTest::resize(int width, int height) {
  // To the corner first, so the whole window is on the screen and can be grabbed.
  run_for_output({"xdotool", "windowmove", window_id_, "0", "0"}, x_environment());
  // Returns without waiting for the game to redraw, so a caller grabs until the new size shows.
  run_for_output(
      {"xdotool", "windowsize", window_id_, std::to_string(width), std::to_string(height)},
      x_environment());
}

void GameUnderTest::type_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> names;
  for (std::string key : keys) {
    const bool letter = key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]));
    if (letter && caps_lock_on_) {
      const unsigned char c = static_cast<unsigned char>(key[0]);
      // CapsLock reverses the case of a letter, so the opposite one is sent: for "N" the key is
      // "n", which reaches the game as "N". Names such as "space" are longer than one character
      // and pass unchanged. press_keys does no such swap.
      key[0] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    names.push_back(key);
  }
  press_keys(names);
}

void GameUnderTest::press_keys(const std::vector<std::string>& keys) {
  // The keys go to the focused window: this one, even with others open.
  if (!window_id_.empty()) run_for_output({"xdotool", "windowfocus", window_id_}, x_environment());
  // All keys go in one xdotool run, in order, with a delay of 40 ms between them.
  std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  run_for_output(argv, x_environment());
}

bool GameUnderTest::give_focus(bool to_the_game) {
  if (window_id_.empty()) return false;
  Display* connection = XOpenDisplay(screen_.display().c_str());
  if (connection == nullptr) return false;
  // With None as the target no window has the focus, and the X server discards key presses until
  // it is set again.
  const Window target = to_the_game ? static_cast<Window>(std::stoul(window_id_)) : None;
  XSetInputFocus(connection, target, RevertToNone, CurrentTime);
  // Waits until the server has handled the request, so the focus has moved before the caller goes
  // on.
  XSync(connection, False);
  XCloseDisplay(connection);
  return true;
}

void GameUnderTest::click_at(int x, int y) {
  if (window_id_.empty()) return;
  run_for_output({"xdotool", "mousemove", "--window", window_id_, std::to_string(x),
                  std::to_string(y), "click", "1"},
                 x_environment());
}

// Sends the message a window manager sends when the close button is clicked, so the game ends by
// its own way out and its exit status can be checked. True means only that the message was sent;
// the caller still waits for the exit.
bool GameUnderTest::ask_to_close() {
  if (window_id_.empty()) return false;
  Display* connection = XOpenDisplay(screen_.display().c_str());
  if (connection == nullptr) return false;
  const Window window = static_cast<Window>(std::stoul(window_id_));
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, X delivers the event to the client that created the window, which is
  // the game.
  const Status sent = XSendEvent(connection, window, False, NoEventMask, &close);
  XCloseDisplay(connection);
  return sent != 0;
}

std::optional<Picture> GameUnderTest::grab() {
  if (window_id_.empty()) return std::nullopt;
  // "png:-" makes import write the picture to its standard output, which run_for_output hands back
  // as bytes. A failed import leaves nothing to decode and so gives nullopt.
  return decode_png(run_for_output({"import", "-window", window_id_, "png:-"}, x_environment()));
}

}  // namespace window_e2e
