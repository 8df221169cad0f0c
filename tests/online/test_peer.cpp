// A peer that misbehaves on purpose, for the end-to-end tests of online
// play (it joins the zepra under test on 127.0.0.1):
//   test_peer version PORT      says hello with another version
//   test_peer garbage PORT      shakes hands, then sends bytes that are no message
//   test_peer vanish PORT SCRIPT POLLS
//                               plays the real game from SCRIPT and dies
//                               (SIGKILL) at poll POLLS, mid-match
// Exit status: the run's, or 0 once the misbehaviour is done.
#include <enet/enet.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script_file.hpp"
#include "hosts/headless/headless_session.hpp"
#include "online/session.hpp"
#include "online/wire.hpp"
#include "program_identity.hpp"
#include "run/cast.hpp"
#include "run/run.hpp"

namespace {

// Dies at a given poll, as a killed program does: without a word.
class Killer final : public keys::KeySource {
 public:
  explicit Killer(std::uint64_t polls) : polls_(polls) {}
  void at_moment(const keys::HostMoment& now, const services::Machine&, keys::KeySink&) override {
    if (now.polls_done >= polls_) std::raise(SIGKILL);
  }

 private:
  std::uint64_t polls_;
};

online::SessionSettings joining(std::uint16_t port, std::string version) {
  online::SessionSettings settings;
  settings.hosting = false;
  settings.address = "127.0.0.1";
  settings.port = port;
  settings.peer_timeout = std::chrono::seconds(5);
  settings.version = std::move(version);
  return settings;
}

int play(std::uint16_t port, const std::string& version, const hosts::common::Script& script,
         keys::KeySource* extra) {
  run::Run match;
  match.go_online(run::online_peer(joining(port, version)));
  if (extra != nullptr) match.add_host_source(*extra);
  hosts::common::MemorySink outputs;
  const hosts::headless::HeadlessResult result =
      hosts::headless::run_script(match, script, outputs);
  if (!result.error_line.empty()) std::cerr << result.error_line << '\n';
  return result.exit_status;
}

int send_garbage(std::uint16_t port) {
  if (enet_initialize() != 0) return 3;
  ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = port;
  ENetPeer* peer = enet_host_connect(host, &address, 2, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool welcomed = false;
  ENetEvent event;
  while (std::chrono::steady_clock::now() < until) {
    if (enet_host_service(host, &event, 20) <= 0) continue;
    if (event.type == ENET_EVENT_TYPE_CONNECT) {
      const auto hello = online::encode(online::Hello{online::kProtocol, app::kVersion});
      enet_peer_send(peer, 0,
                     enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      enet_packet_destroy(event.packet);
      if (!welcomed) {
        welcomed = true;
        const std::vector<std::uint8_t> junk = {'Z', 'C', 4, 1, 0, 0xff, 0xff};
        enet_peer_send(peer, 0,
                       enet_packet_create(junk.data(), junk.size(), ENET_PACKET_FLAG_RELIABLE));
      }
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      break;
    }
  }
  enet_host_destroy(host);
  enet_deinitialize();
  return welcomed ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return 2;
  const auto port = static_cast<std::uint16_t>(std::stoi(args[1]));
  try {
    if (args[0] == "version") {
      return play(port, "0.0.0-other", hosts::common::parse_script("idle\nkey Space", "peer"),
                  nullptr);
    }
    if (args[0] == "garbage") return send_garbage(port);
    if (args[0] == "vanish" && args.size() == 4) {
      const hosts::common::Script script = hosts::common::load_script_file(args[2]);
      Killer killer(std::stoull(args[3]));
      return play(port, app::kVersion, script, &killer);
    }
  } catch (const std::exception& error) {
    std::cerr << "test_peer: " << error.what() << '\n';
    return 3;
  }
  return 2;
}
