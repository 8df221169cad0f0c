// The tests' virtual gamepad: SDL's virtual joystick of the game controller
// type, which SDL gives the standard mapping.
#include "hosts/sdl/test_pad.hpp"

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace hosts::sdl {

std::unique_ptr<TestPad> TestPad::from_environment() {
  const char* path = std::getenv("ZEPRA_TEST_PAD");
  if (path == nullptr || *path == '\0') return nullptr;
  return std::unique_ptr<TestPad>(new TestPad(path));
}

TestPad::~TestPad() {
  unplug();
}

void TestPad::poll() {
  std::ifstream file(path_, std::ios::binary);
  if (!file) return;
  file.seekg(static_cast<std::streamoff>(done_));
  std::string line;
  // Only whole lines: the test may be halfway through writing one.
  while (std::getline(file, line) && !file.eof()) {
    done_ += line.size() + 1;
    run(line);
    // Each line on its own, as a pad's changes arrive one by one: a press
    // and its release read together must still make a press.
    SDL_JoystickUpdate();
  }
}

void TestPad::run(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  std::string name;
  int value = 0;
  words >> command >> name >> value;
  if (command == "plug") {
    plug();
  } else if (command == "unplug") {
    unplug();
  } else if ((command == "press" || command == "release") && joystick_ != nullptr) {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    SDL_JoystickSetVirtualButton(joystick_, button, command == "press" ? 1 : 0);
  } else if (command == "axis" && joystick_ != nullptr) {
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
  } else {
    std::cerr << "zepra: test pad: cannot do '" << line << "'\n";
  }
}

void TestPad::plug() {
  if (joystick_ != nullptr) return;
  SDL_VirtualJoystickDesc description{};
  description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  description.naxes = SDL_CONTROLLER_AXIS_MAX;
  description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  description.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  description.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  description.name = "Test Pad";
  device_ = SDL_JoystickAttachVirtualEx(&description);
  if (device_ < 0) {
    std::cerr << "zepra: test pad: " << SDL_GetError() << '\n';
    return;
  }
  joystick_ = SDL_JoystickOpen(device_);
}

void TestPad::unplug() {
  if (joystick_ == nullptr) return;
  const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick_);
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  // Detached by its current device index, which may have moved.
  for (int device = 0; device < SDL_NumJoysticks(); ++device) {
    if (SDL_JoystickGetDeviceInstanceID(device) == instance) {
      SDL_JoystickDetachVirtual(device);
      break;
    }
  }
  device_ = -1;
}

}  // namespace hosts::sdl
