// The two ways the program leaves the game's control: a service error raised
// by an out-of-range call, and the end of the program itself. Both unwind from
// the services to main; the game never catches them.
#pragma once

#include <stdexcept>
#include <string>

#include "services/exit_status.hpp"

namespace services {

inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOutOfMemory = "Out of memory";

// Thrown by a service component (display, speaker) for an argument out of
// range. The machine turns it into a ProgramEnd after writing the message on
// the screen; nothing outside the services sees it.
class ServiceError : public std::runtime_error {
 public:
  explicit ServiceError(const char* message) : std::runtime_error(message) {}
};

// How the program ended. Thrown by end_program, by a service error
// (kExitFailure) and by a host that stops the run (a closed window, an
// exhausted script).
struct ProgramEnd {
  enum class Reason {
    Normal,          // end_program: the farewell or "B"
    Break,           // the break key during a tone request: "*Break*"
    ServiceFailure,  // "Illegal function call" or "Out of memory"
    HostStopped,     // the host ended the run: window closed, signal, script done
  };
  Reason reason = Reason::Normal;
  int exit_status = kExitSuccess;
  std::string message;  // the service error's message; empty otherwise
};

}  // namespace services
