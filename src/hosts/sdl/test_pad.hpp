// For the end-to-end tests only (built when the tests are, ZEPRA_TEST_HOOKS):
// a virtual gamepad inside the program, since a test machine may have no
// way to make a real one. ZEPRA_TEST_PAD names a file of commands that the
// test appends to while the game runs; each time round its event loop the
// window carries out the lines added since:
//   plug                 attach the pad (SDL's virtual game controller)
//   unplug               detach it
//   press BUTTON         BUTTON down, as SDL names it (a, start, dpup, ...)
//   release BUTTON       and up
//   axis AXIS VALUE      move an axis (leftx, lefty, ...) to -32768..32767
// The pad then reaches the game exactly as a real one would.
#pragma once

#include <SDL_joystick.h>

#include <cstddef>
#include <memory>
#include <string>

namespace hosts::sdl {

class TestPad {
 public:
  // The pad ZEPRA_TEST_PAD asks for; nullptr when it is not set.
  static std::unique_ptr<TestPad> from_environment();
  ~TestPad();
  TestPad(const TestPad&) = delete;
  TestPad& operator=(const TestPad&) = delete;

  // Carries out the lines added to the file since the last call.
  void poll();

 private:
  explicit TestPad(std::string path) : path_(std::move(path)) {}
  void run(const std::string& line);
  void plug();
  void unplug();

  std::string path_;
  std::size_t done_ = 0;  // bytes of the file carried out
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace hosts::sdl
