// zepra-relay: the relay server program. Reads its options, listens, and
// serves until SIGINT or SIGTERM, when it tells every client that it is
// stopping and exits with status 0. A bad option: a message and status 2;
// a place it cannot listen on: a message and status 1.
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#include <iostream>
#include <string>

#include "program_identity.hpp"
#include "relay/server.hpp"
#include "services/exit_status.hpp"

namespace {

// Parses the command line into local integers, copies them into the server's settings, then runs
// the server, the signal wait and a timer on one io_context. Options and the listen place are
// settled first, and the descriptor limit is raised and SIGPIPE ignored before the server is
// built. The handlers run inside io.run() and refer to main's own locals, which outlive that call.
constexpr const char* kName = "zepra-relay";

// Each client is one descriptor: take all the process may have.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    // The soft limit may go up to the hard one without privileges. A failure is ignored: the relay
    // then runs with the limit it had.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli(
      "Relay for VOXA ZEPRA CYCLES: pairs two players by a match code, forwards their "
      "messages and lets spectators watch, over WebSocket.",
      kName);
  // Options take a copy of these defaults when they are added, so this has to come before the
  // add_option calls.
  cli.option_defaults()->disable_flag_override();
  std::string listen = "127.0.0.1:" + std::to_string(relay::kDefaultPort);
  relay::ServerSettings settings;
  // These start at the limits' own defaults, so an option left out puts the same value back into
  // the settings.
  int max_matches = static_cast<int>(settings.limits.max_matches);
  int max_spectators = static_cast<int>(settings.limits.max_spectators);
  int max_clients_per_address = settings.limits.max_clients_per_address;
  int max_messages_per_second = settings.limits.max_messages_per_second;
  int idle_seconds = static_cast<int>(settings.limits.idle.count());
  cli.add_option("--listen", listen,
                 "Where to listen: [ADDRESS:]PORT (default 127.0.0.1:7532; 0.0.0.0:7532 or "
                 "[::]:7532 to serve others)")
      ->type_name("[ADDRESS:]PORT");
  cli.add_option("--max-matches", max_matches, "Matches held at once, waiting or playing")
      ->type_name("N")
      ->check(CLI::Range(1, 1'000'000))
      ->default_str(std::to_string(max_matches));
  cli.add_option("--max-spectators", max_spectators, "Spectators of one match")
      ->type_name("N")
      ->check(CLI::Range(0, 10'000))
      ->default_str(std::to_string(max_spectators));
  cli.add_option("--max-clients-per-address", max_clients_per_address,
                 "Connections from one IP address at once")
      ->type_name("N")
      ->check(CLI::Range(1, 1'000'000))
      ->default_str(std::to_string(max_clients_per_address));
  cli.add_option("--max-messages-per-second", max_messages_per_second,
                 "Messages a client may send a second (with a burst of as many again)")
      ->type_name("N")
      ->check(CLI::Range(1, 1'000'000))
      ->default_str(std::to_string(max_messages_per_second));
  cli.add_option("--idle-seconds", idle_seconds,
                 "Close a client that has made no request, or a player that has said nothing, "
                 "after this long")
      ->type_name("N")
      ->check(CLI::Range(1, 86'400))
      ->default_str(std::to_string(idle_seconds));
  cli.set_version_flag("--version", std::string(kName) + " " + app::kVersion);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help and --version as exceptions too, with exit code 0; exit() prints their
    // text. Real errors get the program's own one-line message.
    if (error.get_exit_code() == 0) return cli.exit(error);
    std::cerr << kName << ": " << error.what() << "\n";
    return services::kExitUsage;
  }
  std::string error;
  const auto where = relay::read_listen_place(listen, error);
  if (!where) {
    std::cerr << kName << ": --listen " << error << "\n";
    return services::kExitUsage;
  }
  // The range checks have already refused negative numbers; without them -1 would turn into a huge
  // limit here.
  settings.limits.max_matches = static_cast<std::size_t>(max_matches);
  settings.limits.max_spectators = static_cast<std::size_t>(max_spectators);
  settings.limits.max_clients_per_address = max_clients_per_address;
  settings.limits.max_messages_per_second = max_messages_per_second;
  settings.limits.idle = std::chrono::seconds(idle_seconds);

  raise_descriptor_limit();
  // Writing to a connection the other end has closed would otherwise raise SIGPIPE and end the
  // whole program; ignored, it is just a failed write.
  std::signal(SIGPIPE, SIG_IGN);
  // One thread runs everything and nothing reaches in from another: the
  // io_context and its reactor need take no locks.
  boost::asio::io_context io(BOOST_ASIO_CONCURRENCY_HINT_UNSAFE);
  try {
    relay::Server server(io, *where, settings);
    const auto bound = server.local_endpoint();
    // Prints the endpoint actually bound. An IPv6 address is put in brackets to keep its colons
    // apart from the port's, as in [::1]:7532.
    std::cerr << kName << ": listening on "
              << (bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                          : bound.address().to_string())
              << ":" << bound.port() << std::endl;
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    boost::asio::steady_timer last_words(io);
    // Waits for one signal only: a second one during the pause neither restarts the timer nor ends
    // the program sooner.
    signals.async_wait([&](const boost::system::error_code& failed, int) {
      if (failed) return;
      server.stop("the relay is shutting down");
      // The clients have a moment to hear it; then the program ends.
      last_words.expires_after(std::chrono::seconds(2));
      // Connections still open could keep run() busy, so stop() makes it return without waiting
      // for them.
      last_words.async_wait([&](const boost::system::error_code&) { io.stop(); });
    });
    io.run();
  } catch (const relay::ServerError& failure) {
    std::cerr << kName << ": " << failure.what() << "\n";
    return services::kExitFailure;
  }
  return services::kExitSuccess;
}
