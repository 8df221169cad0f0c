// Fuzz target for the key script: any bytes go to the parser; a script that
// parses must format back to the same commands, and must then run the real
// game headless without the game ever making an out-of-range service call.
// Whatever the keys, waits and outputs, the game itself must not fail:
// "Illegal function call" or "Out of memory" here is a bug in the game or
// the services, and the harness stops on it.
//
// No file is written (shots and dumps go to a sink that throws them away)
// and no run can go on for ever: a host around the headless one ends it
// after a fixed number of key polls, whatever `wait N` asks for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "game/game_state.hpp"
#include "hosts/common/output_file.hpp"
#include "hosts/common/run_end.hpp"
#include "hosts/common/script.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/headless/headless_host.hpp"
#include "run/run.hpp"
#include "services/machine.hpp"
#include "services/service_error.hpp"

namespace {

using hosts::common::Script;
using hosts::common::ScriptCommand;
using Reason = services::ProgramEnd::Reason;

// A whole no-key match takes about 600 polls; this allows several matches and
// still keeps one input to a few milliseconds.
constexpr std::uint64_t kMostPolls = 5'000;
// Shots and dumps beyond this many are dropped before the run: each costs a
// PNG or a JSON text and adds nothing new after the first few.
constexpr std::size_t kMostOutputs = 8;

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "script fuzzer: %s\n", what.c_str());
  std::abort();
}

class DiscardingSink : public hosts::common::OutputSink {
 public:
  void write(const std::string&, std::string_view) override {}
};

class DiscardingText : public hosts::common::TextOut {
 public:
  void write(std::string_view) override {}
  bool good() const override { return true; }
};

// The headless host, cut off after kMostPolls key polls.
class PollCappedHost : public services::Host {
 public:
  explicit PollCappedHost(services::Host& inner) : inner_(inner) {}
  void keep_pace(services::Machine& machine, services::PacePoint point) override {
    if (machine.polls() > kMostPolls) stop();
    inner_.keep_pace(machine, point);
  }
  void wait_for_input(services::Machine& machine) override {
    if (machine.polls() > kMostPolls) stop();
    inner_.wait_for_input(machine);
  }
  void program_ended(const services::Machine& machine) override { inner_.program_ended(machine); }

 private:
  [[noreturn]] static void stop() {
    throw services::ProgramEnd{Reason::HostStopped, 0, "fuzz poll cap"};
  }
  services::Host& inner_;
};

// The text with control characters and bytes above 126 as \xNN, so a fault
// report shows what the line really holds.
std::string visible(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

// Equal but for the line each came from.
bool same_command(const ScriptCommand& a, ScriptCommand b) {
  b.line = a.line;
  return a == b;
}

// A recorded match is a script: what the parser read must read back the same
// after formatting.
void check_round_trip(const Script& script) {
  std::string text;
  for (const ScriptCommand& command : script.commands) {
    text += hosts::common::format_command(
        command, command.writes_file() ? std::string_view(script.file_of(command)) : "");
    text += '\n';
  }
  Script again;
  try {
    again = hosts::common::parse_script(text, "formatted");
  } catch (const hosts::common::ScriptError& error) {
    fault(std::string("a formatted script does not parse: ") + error.what());
  }
  if (again.commands.size() != script.commands.size() || again.files != script.files) {
    fault("formatting changed the number of commands or the file names");
  }
  for (std::size_t i = 0; i < script.commands.size(); ++i) {
    if (!same_command(script.commands[i], again.commands[i])) {
      fault("line " + std::to_string(script.commands[i].line) + " formats as '" +
            visible(hosts::common::format_command(script.commands[i], "FILE")) +
            "', which reads back as another command");
    }
  }
}

void drop_extra_outputs(Script& script) {
  std::size_t outputs = 0;
  std::erase_if(script.commands, [&](const ScriptCommand& command) {
    const bool output =
        command.kind == ScriptCommand::Kind::Shot || command.kind == ScriptCommand::Kind::Dump;
    return output && ++outputs > kMostOutputs;
  });
}

void run_script(const Script& script) {
  DiscardingSink outputs;
  // The trace is written, and thrown away, so its writer is fuzzed too.
  DiscardingText trace;
  run::RunSettings settings;
  settings.trace = &trace;
  run::Run run(settings);
  hosts::headless::HeadlessHost headless(script, outputs, run);
  PollCappedHost host(headless);
  const hosts::common::RunEnd end = run.play(host);
  if (end.end.reason == Reason::ServiceFailure) {
    fault("the game stopped with \"" + end.end.message + "\"");
  }
  if (end.end.reason == Reason::HostStopped && end.exit_status != 0) {
    fault("the run stopped with status " + std::to_string(end.exit_status) + ": " +
          end.end.message);
  }
  if (end.exit_status != 0 && end.end.reason != Reason::ServiceFailure) {
    fault("the run failed: " + end.error_line);
  }
  host.program_ended(run.machine());
  const game::GameState& state = run.state();
  if (state.scores.player1 < 0 || state.scores.player1 > 10 || state.scores.player2 < 0 ||
      state.scores.player2 > 10) {
    fault("the run ended at scores outside 0 to 10");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Script script;
  try {
    script = hosts::common::parse_script(text, "fuzz");
  } catch (const hosts::common::ScriptError& error) {
    if (error.line() < 1 || error.message().empty()) fault("a script error without line or text");
    return 0;
  }
  check_round_trip(script);
  drop_extra_outputs(script);
  run_script(script);
  return 0;
}
