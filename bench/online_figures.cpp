// Online play's figures: two sides of a match in one process, each on a
// machine kept at the real pace as a window keeps it (without a picture),
// joined through a relay on 127.0.0.1 that delays every packet by DELAY ms
// each way and drops LOSS percent of them. A bot on each side types its
// own cycle's keys at random moments of play; the host's answers every
// prompt. Reports the input delay each side chose, the stalls (the game
// held for the peer), and key-to-picture time on each side: from a key
// typed to the end of the step that shows its effect. bench/online runs it
// at several delays and losses.
//
// With `relay`, the two meet through zepra-relay's server (in this
// process, on a thread of its own) instead, over WebSocket: the joiner
// reaches it straight, the host through a TCP pass on 127.0.0.1 that
// holds everything DELAY ms each way, so a key crosses the same delay from
// one player to the other as it does over the direct link. (TCP loses
// nothing on the way: LOSS_PERCENT must be 0 then.)
//
//   zepra_online_figures DELAY_MS LOSS_PERCENT SECONDS [relay]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "game/game.hpp"
#include "game/game_state.hpp"
#include "keys/host_moment.hpp"
#include "keys/key_source.hpp"
#include "online/session.hpp"
#include "program_identity.hpp"
#include "relay/match_code.hpp"
#include "relay/server.hpp"
#include "services/machine.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- The relay: joiner <-> relay port <-> host, with delay and loss ----

class Relay {
 public:
  Relay(std::uint16_t host_port, int delay_ms, int loss_percent)
      : delay_(std::chrono::milliseconds(delay_ms)), loss_percent_(loss_percent) {
    to_joiner_ = socket(AF_INET, SOCK_DGRAM, 0);
    to_host_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(to_joiner_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    socklen_t length = sizeof any;
    getsockname(to_joiner_, reinterpret_cast<sockaddr*>(&any), &length);
    port_ = ntohs(any.sin_port);
    host_.sin_family = AF_INET;
    host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    host_.sin_port = htons(host_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    close(to_joiner_);
    close(to_host_);
  }
  std::uint16_t port() const { return port_; }

 private:
  struct Packet {
    Clock::time_point due;
    bool to_host;
    std::vector<char> bytes;
  };
  void run() {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> percent(0, 99);
    std::deque<Packet> queue;  // due times rise: one delay for all
    char buffer[2048];
    while (!stop_) {
      int wait_ms = 5;
      if (!queue.empty()) {
        wait_ms = static_cast<int>(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - Clock::now())
                .count(),
            0, 5));
      }
      pollfd fds[2] = {{to_joiner_, POLLIN, 0}, {to_host_, POLLIN, 0}};
      poll(fds, 2, wait_ms);
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(fds[i].fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (got <= 0) continue;
        if (i == 0) joiner_ = from;
        if (percent(random) < loss_percent_) continue;
        queue.push_back({Clock::now() + delay_, i == 0, std::vector<char>(buffer, buffer + got)});
      }
      while (!queue.empty() && queue.front().due <= Clock::now()) {
        const Packet& p = queue.front();
        if (p.to_host) {
          sendto(to_host_, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<sockaddr*>(&host_),
                 sizeof host_);
        } else if (joiner_) {
          sendto(to_joiner_, p.bytes.data(), p.bytes.size(), 0,
                 reinterpret_cast<sockaddr*>(&*joiner_), sizeof *joiner_);
        }
        queue.pop_front();
      }
    }
  }
  Clock::duration delay_;
  int loss_percent_;
  int to_joiner_ = -1;
  int to_host_ = -1;
  std::uint16_t port_ = 0;
  sockaddr_in host_{};
  std::optional<sockaddr_in> joiner_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- Through zepra-relay: its server, a delaying TCP pass, the code ----

class RelayServerOnThread {
 public:
  RelayServerOnThread()
      : server_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}, {}),
        port_(server_.local_endpoint().port()),
        thread_([this] { io_.run(); }) {}
  ~RelayServerOnThread() {
    boost::asio::post(io_, [this] { server_.stop("the figures are taken"); });
    const Clock::time_point until = Clock::now() + 3s;
    while (!io_.stopped() && Clock::now() < until) std::this_thread::sleep_for(5ms);
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

 private:
  boost::asio::io_context io_;
  relay::Server server_;
  std::uint16_t port_;
  std::thread thread_;
};

// Accepts one connection on 127.0.0.1 and passes its bytes to and from
// 127.0.0.1:TO, each chunk held DELAY before it goes on, in order.
class DelayingPass {
 public:
  DelayingPass(std::uint16_t to, int delay_ms)
      : to_(to), delay_(std::chrono::milliseconds(delay_ms)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in here = loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&here), sizeof here);
    listen(listener_, 1);
    socklen_t length = sizeof here;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&here), &length);
    port_ = ntohs(here.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~DelayingPass() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
  };
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
  }
  static void no_delay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  void run() {
    int client = -1;
    while (!stop_ && client < 0) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 20) > 0) client = accept(listener_, nullptr, nullptr);
    }
    if (client < 0) return;
    const int relay = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in there = loopback(to_);
    if (connect(relay, reinterpret_cast<sockaddr*>(&there), sizeof there) != 0) {
      close(client);
      close(relay);
      return;
    }
    no_delay(client);
    no_delay(relay);
    const int ends[2] = {client, relay};
    std::deque<Chunk> queues[2];  // [0]: to the relay, [1]: to the client
    bool open = true;
    char buffer[4096];
    while (!stop_ && open) {
      int wait_ms = 5;
      for (const auto& queue : queues) {
        if (queue.empty()) continue;
        const auto until =
            std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - Clock::now());
        wait_ms = std::min<int>(wait_ms, static_cast<int>(std::max<long long>(0, until.count())));
      }
      pollfd fds[2] = {{client, POLLIN, 0}, {relay, POLLIN, 0}};
      poll(fds, 2, wait_ms);
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = recv(ends[i], buffer, sizeof buffer, 0);
        if (got <= 0) {
          open = false;
          break;
        }
        queues[i].push_back({Clock::now() + delay_, std::vector<char>(buffer, buffer + got)});
      }
      for (int i = 0; i < 2; ++i) {
        while (!queues[i].empty() && queues[i].front().due <= Clock::now()) {
          const auto& bytes = queues[i].front().bytes;
          for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t wrote =
                send(ends[1 - i], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) break;
            sent += static_cast<std::size_t>(wrote);
          }
          queues[i].pop_front();
        }
      }
    }
    close(client);
    close(relay);
  }

  std::uint16_t to_;
  Clock::duration delay_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The host's notes, where it says its match code; the joiner waits for it.
class CodeNotes final : public std::streambuf {
 public:
  std::optional<relay::MatchCode> wait_for_code(Clock::duration within) {
    std::unique_lock lock(mutex_);
    std::optional<relay::MatchCode> code;
    said_.wait_for(lock, within, [&] {
      const std::size_t at = text_.find("match code: ");
      if (at == std::string::npos || text_.find('\n', at) == std::string::npos) return false;
      code = relay::read_match_code(text_.substr(at + 12, text_.find('\n', at) - at - 12));
      return true;
    });
    return code;
  }

 private:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char character = static_cast<char>(c);
    xsputn(&character, 1);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    {
      const std::lock_guard lock(mutex_);
      text_.append(text, static_cast<std::size_t>(count));
    }
    said_.notify_all();
    return count;
  }

  std::mutex mutex_;
  std::condition_variable said_;
  std::string text_;
};

// ---- What both sides typed, and when ----

struct Typing {
  std::mutex mutex;
  std::deque<Clock::time_point> host_keys;    // cycle 1's keys, in order
  std::deque<Clock::time_point> joiner_keys;  // cycle 2's
};

struct SideFigures {
  std::vector<double> key_to_picture_ms[2];  // [0] host's keys, [1] joiner's
};

// A machine kept at the real pace, as a window keeps it, with the session
// as its gate and source and a bot as its player.
class PacedHost final : public services::Host, public keys::KeyListener {
 public:
  PacedHost(online::Session& session, bool hosting, Typing& typing, Clock::time_point end,
            unsigned seed)
      : session_(session), hosting_(hosting), typing_(typing), end_(end), random_(seed) {}

  void keep_pace(services::Machine& machine, services::PacePoint point) override {
    const keys::HostMoment now = keys::HostMoment::at_pace(machine, point);
    sleep_until(real_for(machine.now_ns()), machine);
    wait_at_gate(machine, now, keys::LocalTyping::Maybe);
    keys::TypeAhead type_ahead(machine);
    type_ahead.listen(this);
    polls_ = now.polls_done;
    session_.at_moment(now, machine, type_ahead);
    if (point == services::PacePoint::Pause) {
      // The step after the poll shows its key: measure the keys it took.
      // (A key typed just before a crash reaches the game only after the
      // crash sequence, seconds later; those are left out.)
      for (auto& [side, typed_at] : taken_) {
        const double ms = ms_between(typed_at, Clock::now());
        if (ms < 1000) figures.key_to_picture_ms[side].push_back(ms);
      }
      taken_.clear();
      last_step_ns_ = machine.now_ns();
    }
  }
  void wait_for_input(services::Machine& machine) override {
    const keys::HostMoment now = keys::HostMoment::at_rest(machine);
    // The host's bot answers every prompt after a moment (Y: a new match
    // too); near the end it lets the game go on to stop it with B in play.
    if (hosting_) {
      // (Serving the network meanwhile, as a window does.)
      const Clock::time_point answer_at = Clock::now() + 300ms;
      while (Clock::now() < answer_at) session_.serve(4ms);
      session_.type(services::Keystroke::character('Y'));
    }
    wait_at_gate(machine, now, keys::LocalTyping::Maybe);
    anchor(machine.now_ns());
  }
  void program_ended(const services::Machine&) override {}

  void key_typed(const services::Keystroke& keystroke) override {
    const bool host_key =
        std::string("WZADQE").find(static_cast<char>(keystroke.code)) != std::string::npos;
    const bool joiner_key =
        std::string("824679").find(static_cast<char>(keystroke.code)) != std::string::npos;
    if (!host_key && !joiner_key) return;
    std::lock_guard<std::mutex> lock(typing_.mutex);
    auto& keys = host_key ? typing_.host_keys : typing_.joiner_keys;
    auto& seen = host_key ? seen_host_ : seen_joiner_;
    if (seen < keys.size()) taken_.emplace_back(host_key ? 0 : 1, keys[seen]);
    ++seen;
  }
  void break_pressed() override {}

  SideFigures figures;

 private:
  Clock::time_point real_for(services::EmulatedNs emulated_ns) const {
    return anchor_real_ + std::chrono::nanoseconds(emulated_ns - anchor_emulated_);
  }
  void anchor(services::EmulatedNs emulated_ns) {
    anchor_real_ = Clock::now();
    anchor_emulated_ = emulated_ns;
  }
  void sleep_until(Clock::time_point due, services::Machine& machine) {
    for (;;) {
      const Clock::time_point now = Clock::now();
      maybe_type(machine);
      if (now >= due) return;
      session_.serve(std::min<Clock::duration>(due - now, 4ms));
    }
  }
  void wait_at_gate(services::Machine& machine, const keys::HostMoment& now,
                    keys::LocalTyping typing) {
    bool waited = false;
    while (!session_.open(now, machine, typing)) {
      waited = true;
      session_.serve(4ms);
    }
    if (waited) anchor(machine.now_ns());
  }
  // The bot: in play, now and then, a key of its own cycle; at the end, B.
  void maybe_type(services::Machine& machine) {
    const bool in_play = machine.now_ns() - last_step_ns_ <= 60'000'000 && last_step_ns_ > 0;
    const Clock::time_point now = Clock::now();
    // B again if a crash swallowed the last one.
    if (hosting_ && now >= end_ && in_play && now >= next_quit_) {
      session_.type(services::Keystroke::character('B'));
      next_quit_ = now + 300ms;
      return;
    }
    if (!in_play || now < next_key_) return;
    std::uniform_int_distribution<int> gap_ms(300, 900);
    next_key_ = now + std::chrono::milliseconds(gap_ms(random_));
    const char* keys = hosting_ ? "WZ" : "82";
    const char key = keys[random_() % 2];
    {
      std::lock_guard<std::mutex> lock(typing_.mutex);
      (hosting_ ? typing_.host_keys : typing_.joiner_keys).push_back(now);
    }
    session_.type(services::Keystroke::character(static_cast<std::uint8_t>(key)));
  }

  online::Session& session_;
  bool hosting_;
  Typing& typing_;
  Clock::time_point end_;
  std::mt19937 random_;
  Clock::time_point anchor_real_ = Clock::now();
  services::EmulatedNs anchor_emulated_ = 0;
  services::EmulatedNs last_step_ns_ = 0;
  std::uint64_t polls_ = 0;
  Clock::time_point next_key_ = Clock::now();
  Clock::time_point next_quit_;
  std::size_t seen_host_ = 0;
  std::size_t seen_joiner_ = 0;
  std::vector<std::pair<int, Clock::time_point>> taken_;
};

struct Result {
  online::Session::Figures session;
  SideFigures keys;
  double seconds = 0;
  std::string error;
};

Result play_side(online::SessionSettings settings, Typing& typing, Clock::time_point end,
                 unsigned seed) {
  Result result;
  const Clock::time_point started = Clock::now();
  try {
    online::Session session(settings);
    PacedHost host(session, settings.hosting, typing, end, seed);
    services::Machine machine(host);
    game::GameState state;
    try {
      game::run_game(machine, state);
    } catch (const services::ProgramEnd& ending) {
      if (ending.exit_status != 0) result.error = ending.message;
    }
    session.finish();
    result.session = session.figures();
    result.keys = host.figures;
  } catch (const std::exception& error) {
    result.error = error.what();
  }
  result.seconds = ms_between(started, Clock::now()) / 1000.0;
  return result;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * (values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const bool through_relay = argc == 5 && std::string(argv[4]) == "relay";
  if (argc != 4 && !through_relay) {
    std::cerr << "usage: zepra_online_figures DELAY_MS LOSS_PERCENT SECONDS [relay]\n";
    return 2;
  }
  const int delay_ms = std::stoi(argv[1]);
  const int loss = std::stoi(argv[2]);
  const int seconds = std::stoi(argv[3]);
  if (through_relay && loss != 0) {
    std::cerr << "zepra_online_figures: through the relay, TCP loses nothing: LOSS_PERCENT is 0\n";
    return 2;
  }
  const std::uint16_t host_port = static_cast<std::uint16_t>(30000 + getpid() % 20000);
  std::optional<Relay> udp_relay;
  std::optional<RelayServerOnThread> relay_server;
  std::optional<DelayingPass> host_leg;
  if (through_relay) {
    relay_server.emplace();
    host_leg.emplace(relay_server->port(), delay_ms);
  } else {
    udp_relay.emplace(host_port, delay_ms, loss);
  }
  Typing typing;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);

  online::SessionSettings host_settings;
  host_settings.hosting = true;
  host_settings.address = "127.0.0.1";
  host_settings.port = host_port;
  host_settings.version = app::kVersion;
  online::SessionSettings join_settings = host_settings;
  join_settings.hosting = false;
  CodeNotes host_notes;
  std::ostream host_said(&host_notes);
  if (through_relay) {
    host_settings.relay = online::RelayUrl{"127.0.0.1", host_leg->port(), "/"};
    host_settings.notes = &host_said;
    join_settings.relay = online::RelayUrl{"127.0.0.1", relay_server->port(), "/"};
  } else {
    join_settings.port = udp_relay->port();
  }

  Result host_result, join_result;
  std::thread host([&] { host_result = play_side(host_settings, typing, end, 1); });
  if (through_relay) {
    join_settings.match_code = host_notes.wait_for_code(10s);
    if (!join_settings.match_code) {
      std::cerr << "zepra_online_figures: the host was given no match code\n";
      std::_Exit(1);
    }
  } else {
    std::this_thread::sleep_for(200ms);
  }
  std::thread join([&] { join_result = play_side(join_settings, typing, end, 2); });
  host.join();
  join.join();
  if (!host_result.error.empty() || !join_result.error.empty()) {
    std::cerr << "host: " << host_result.error << "\njoiner: " << join_result.error << '\n';
    return 1;
  }
  std::vector<double> stalls = host_result.session.stalls_ms;
  stalls.insert(stalls.end(), join_result.session.stalls_ms.begin(),
                join_result.session.stalls_ms.end());
  // A stall: the game held 5 ms or more for the peer, on either side.
  const auto count = std::count_if(stalls.begin(), stalls.end(), [](double s) { return s >= 5; });
  const double minutes = (host_result.seconds + join_result.seconds) / 2 / 60;
  const double worst = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
  std::printf(
      "| %s%d ms | %d%% | %d / %d | %.1f | %.0f ms | %.0f / %.0f ms | %.0f / %.0f ms | %.0f s |\n",
      through_relay ? "relay, " : "", delay_ms, loss, host_result.session.delay_steps,
      join_result.session.delay_steps, count / minutes, worst,
      percentile(host_result.keys.key_to_picture_ms[0], 0.5),
      percentile(host_result.keys.key_to_picture_ms[0], 0.95),
      percentile(join_result.keys.key_to_picture_ms[1], 0.5),
      percentile(join_result.keys.key_to_picture_ms[1], 0.95), minutes * 60);
  return 0;
}
