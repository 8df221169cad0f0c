// A joiner through a relay that makes a fault at a given poll, mid-match,
// for the relay's end-to-end tests:
//   relay_test_player URL CODE SCRIPT POLLS vanish
//       plays the real game from SCRIPT and dies (SIGKILL) at poll POLLS
//   relay_test_player URL CODE SCRIPT POLLS kill PID
//       plays, kills process PID (the relay) at poll POLLS and plays on
//   relay_test_player URL CODE SCRIPT POLLS hold FILE [SECONDS]
//       plays, says "holding" on standard error at poll POLLS and plays on
//       once FILE exists (after SECONDS, 3 unless given, at most): the
//       match stands mid-way while a test brings a spectator in; a test
//       whose spectator is slow to come (a browser's page) waits longer,
//       within the host's --online-timeout
// Exit status: the run's; its one-line reason on standard error.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/headless/headless_session.hpp"
#include "online/session.hpp"
#include "program_identity.hpp"
#include "relay/match_code.hpp"
#include "run/cast.hpp"
#include "run/run.hpp"

namespace {

class HoldAtPoll final : public keys::KeySource {
 public:
  HoldAtPoll(std::uint64_t polls, std::string until_file, std::chrono::seconds longest)
      : polls_(polls), until_file_(std::move(until_file)), longest_(longest) {}
  void at_moment(const keys::HostMoment& now, const services::Machine&, keys::KeySink&) override {
    if (done_ || now.polls_done < polls_) return;
    done_ = true;
    std::cerr << "holding" << std::endl;
    const auto until = std::chrono::steady_clock::now() + longest_;
    while (!std::filesystem::exists(until_file_) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  std::uint64_t polls_;
  std::string until_file_;
  std::chrono::seconds longest_;
  bool done_ = false;
};

class FaultAtPoll final : public keys::KeySource {
 public:
  FaultAtPoll(std::uint64_t polls, pid_t victim) : polls_(polls), victim_(victim) {}
  void at_moment(const keys::HostMoment& now, const services::Machine&, keys::KeySink&) override {
    if (done_ || now.polls_done < polls_) return;
    done_ = true;
    kill(victim_, SIGKILL);
  }

 private:
  std::uint64_t polls_;
  pid_t victim_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 5) return 2;
  try {
    online::SessionSettings settings;
    settings.hosting = false;
    std::string error;
    settings.relay = online::read_relay_url(args[0], error);
    settings.match_code = relay::read_match_code(args[1]);
    if (!settings.relay || !settings.match_code) return 2;
    settings.peer_timeout = std::chrono::seconds(5);
    settings.version = app::kVersion;
    const hosts::common::Script script = hosts::common::load_script_file(args[2]);
    std::unique_ptr<keys::KeySource> fault;
    if (args[4] == "hold") {
      if (args.size() != 6 && args.size() != 7) return 2;
      const std::chrono::seconds longest(args.size() == 7 ? std::stoi(args[6]) : 3);
      fault = std::make_unique<HoldAtPoll>(std::stoull(args[3]), args[5], longest);
    } else {
      const pid_t victim =
          args[4] == "vanish" ? getpid() : (args.size() == 6 ? std::stoi(args[5]) : 0);
      if (victim <= 0) return 2;
      fault = std::make_unique<FaultAtPoll>(std::stoull(args[3]), victim);
    }
    run::Run match;
    match.go_online(run::online_peer(settings));
    match.add_host_source(*fault);
    hosts::common::MemorySink outputs;
    const hosts::headless::HeadlessResult result =
        hosts::headless::run_script(match, script, outputs);
    if (!result.error_line.empty()) std::cerr << result.error_line << '\n';
    return result.exit_status;
  } catch (const std::exception& failure) {
    std::cerr << "relay_test_player: " << failure.what() << '\n';
    return 3;
  }
}
