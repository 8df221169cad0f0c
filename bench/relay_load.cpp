// Simulated matches against a running zepra-relay on 127.0.0.1, for
// bench/relay: MATCHES matches of two players and one spectator each. Every
// player types at a human rate (keys at random moments, KEYS_PER_SECOND on
// average, each a reliable message of the size of a key event); the other
// player and the spectator note how long each took to come through, from
// the stamp inside it. Connections come from several loopback addresses
// (127.0.0.2 and up) so that 30,000 of them find source ports.
//
//   zepra_relay_load PORT MATCHES KEYS_PER_SECOND SECONDS [THREADS]
//
// Prints one line of figures (latencies in ms, counts, and the load's own
// CPU: the whole process's and its busiest thread's, as a share of the
// measured time) once SECONDS of typing have passed with every match in
// place. With ZEPRA_RELAY_LOAD_DUMP=FILE it also writes every latency
// measured, one line each: the latency in ms and the moment the key was
// sent (the steady clock, in seconds), to see when the slow ones came.
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kKeyMessageBytes = 24;  // about a key event's batch
constexpr int kSourceAddresses = 8;

// A clock's reading in seconds (the process's or a thread's CPU time).
double clock_seconds(clockid_t clock) {
  timespec at{};
  clock_gettime(clock, &at);
  return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

struct Tally {
  std::mutex mutex;
  std::vector<float> latencies_ms;
  std::vector<std::int64_t> stamps;
  std::atomic<long> sent{0};
  std::atomic<long> received{0};
  std::atomic<int> ready{0};
  std::atomic<int> failed{0};
  std::atomic<bool> measuring{false};
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  enum class Role { Host, Joiner, Spectator };

  Client(net::io_context& io, Role role, Tally& tally, double keys_per_second, unsigned seed)
      : ws_(io),
        timer_(io),
        role_(role),
        tally_(tally),
        rng_(seed),
        gap_s_(keys_per_second > 0 ? keys_per_second : 1.0) {}

  // Connects from `source`, says `request`, and calls `answered` with the
  // relay's first answer.
  void start(const tcp::endpoint& relay, const net::ip::address& source, std::string request,
             std::function<void(const std::string&)> answered) {
    answered_ = std::move(answered);
    request_ = std::move(request);
    beast::error_code error;
    auto& socket = ws_.next_layer();
    socket.open(tcp::v4(), error);
    const int on = 1;
    ::setsockopt(socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    socket.bind(tcp::endpoint(source, 0), error);
    if (error) return fail();
    socket.async_connect(relay, [self = shared_from_this()](beast::error_code failed) {
      if (failed) return self->fail();
      self->ws_.next_layer().set_option(tcp::no_delay(true));
      self->ws_.async_handshake("127.0.0.1", "/", [self](beast::error_code shaken) {
        if (shaken) return self->fail();
        self->ws_.text(true);
        self->ws_.async_write(net::buffer(self->request_),
                              [self](beast::error_code wrote, std::size_t) {
                                if (wrote) return self->fail();
                                self->read();
                              });
      });
    });
  }

  void start_typing() {
    if (role_ == Role::Spectator) return;
    type_later();
  }

 private:
  void fail() { tally_.failed++; }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return;  // the end of the run closes everything
      const auto data = self->buffer_.cdata();
      if (self->ws_.got_text()) {
        if (self->answered_) {
          auto answered = std::move(self->answered_);
          self->answered_ = nullptr;
          answered(std::string(static_cast<const char*>(data.data()), data.size()));
        }
      } else if (data.size() >= 9) {
        std::int64_t stamp = 0;
        std::memcpy(&stamp, static_cast<const char*>(data.data()) + 1, sizeof stamp);
        if (self->tally_.measuring && stamp > 0) {
          const float ms = static_cast<float>(now_ns() - stamp) / 1e6f;
          const std::lock_guard lock(self->tally_.mutex);
          self->tally_.latencies_ms.push_back(ms);
          self->tally_.stamps.push_back(stamp);
        }
        self->tally_.received++;
      }
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  void type_later() {
    std::exponential_distribution<double> gap(gap_s_);
    timer_.expires_after(std::chrono::microseconds(static_cast<long>(gap(rng_) * 1e6)));
    timer_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->type();
      self->type_later();
    });
  }

  void type() {
    if (writing_) return;  // a key still on its way: this one is not typed
    writing_ = true;
    message_.assign(kKeyMessageBytes, 'k');
    message_[0] = 0;  // reliable
    const std::int64_t stamp = now_ns();
    std::memcpy(message_.data() + 1, &stamp, sizeof stamp);
    ws_.binary(true);
    ws_.async_write(net::buffer(message_),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      self->writing_ = false;
                      if (!error) self->tally_.sent++;
                    });
  }

  websocket::stream<tcp::socket> ws_;
  net::steady_timer timer_;
  Role role_;
  Tally& tally_;
  std::mt19937 rng_;
  double gap_s_;
  beast::flat_buffer buffer_;
  std::string request_;
  std::string message_;
  bool writing_ = false;
  std::function<void(const std::string&)> answered_;
};

}  // namespace

int main(int argc, char** argv) {
  // Three descriptors a match: take all the process may have.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (argc < 5) {
    std::cerr << "usage: zepra_relay_load PORT MATCHES KEYS_PER_SECOND SECONDS [THREADS]\n";
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
  const int matches = std::stoi(argv[2]);
  const double keys_per_second = std::stod(argv[3]);
  const int seconds = std::stoi(argv[4]);
  const int threads = argc > 5 ? std::stoi(argv[5]) : 4;
  const tcp::endpoint relay(net::ip::make_address("127.0.0.1"), port);

  std::vector<std::unique_ptr<net::io_context>> ios;
  for (int i = 0; i < threads; ++i) ios.push_back(std::make_unique<net::io_context>(1));
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
  for (auto& io : ios) guards.push_back(net::make_work_guard(*io));
  std::vector<std::thread> workers;
  for (auto& io : ios) workers.emplace_back([&io] { io->run(); });

  Tally tally;
  std::vector<std::shared_ptr<Client>> players;
  std::mutex players_mutex;
  const auto source = [](int i) {
    return net::ip::make_address_v4(0x7f000002u + static_cast<unsigned>(i % kSourceAddresses));
  };
  const auto started = Clock::now();
  // Matches are set up a few hundred at a time, as people would arrive.
  for (int m = 0; m < matches; ++m) {
    net::io_context* context = ios[m % threads].get();
    net::post(*context, [&, context, m] {
      net::io_context& io = *context;
      auto host = std::make_shared<Client>(io, Client::Role::Host, tally, keys_per_second, m * 3);
      host->start(relay, source(m), "host", [&, context, m, host](const std::string& said) {
        net::io_context& io = *context;
        if (!said.starts_with("code ")) return (void)tally.failed++;
        const std::string code = said.substr(5);
        auto joiner =
            std::make_shared<Client>(io, Client::Role::Joiner, tally, keys_per_second, m * 3 + 1);
        auto spectator = std::make_shared<Client>(io, Client::Role::Spectator, tally, 0, m * 3 + 2);
        joiner->start(relay, source(m + 1), "join " + code,
                      [&, m, code, host, joiner, spectator](const std::string& ok) {
                        if (ok != "paired") return (void)tally.failed++;
                        spectator->start(relay, source(m + 2), "watch " + code,
                                         [&, host, joiner](const std::string& watching) {
                                           if (watching != "watching") return (void)tally.failed++;
                                           host->start_typing();
                                           joiner->start_typing();
                                           tally.ready++;
                                         });
                        const std::lock_guard lock(players_mutex);
                        players.push_back(joiner);
                        players.push_back(spectator);
                      });
        const std::lock_guard lock(players_mutex);
        players.push_back(host);
      });
    });
    if (m % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  while (tally.ready + tally.failed < matches && Clock::now() - started < std::chrono::minutes(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double setup_s = std::chrono::duration<double>(Clock::now() - started).count();
  {
    // Room for every latency of the window, so that no receiving thread
    // waits on the tally's lock while it grows.
    const auto expected = static_cast<std::size_t>(4.0 * matches * keys_per_second * seconds);
    const std::lock_guard lock(tally.mutex);
    tally.latencies_ms.reserve(expected);
    tally.stamps.reserve(expected);
  }
  // A moment to settle, then the measured window.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // The load's own CPU, to show that the simulated clients are not what
  // holds the latency back: the whole process's and its busiest thread's.
  std::vector<clockid_t> thread_clocks(workers.size());
  for (std::size_t i = 0; i < workers.size(); ++i) {
    pthread_getcpuclockid(workers[i].native_handle(), &thread_clocks[i]);
  }
  const auto thread_seconds = [&] {
    std::vector<double> readings;
    for (const clockid_t clock : thread_clocks) readings.push_back(clock_seconds(clock));
    return readings;
  };
  const long sent_before = tally.sent;
  const long received_before = tally.received;
  const std::vector<double> threads_before = thread_seconds();
  const double process_before = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto window_start = Clock::now();
  tally.measuring = true;
  std::cout << "measuring" << std::endl;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  tally.measuring = false;
  const double wall = std::chrono::duration<double>(Clock::now() - window_start).count();
  const double process_cpu = clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_before;
  const std::vector<double> threads_after = thread_seconds();
  double busiest = 0;
  for (std::size_t i = 0; i < threads_after.size(); ++i) {
    busiest = std::max(busiest, threads_after[i] - threads_before[i]);
  }
  const long sent = tally.sent - sent_before;
  const long received = tally.received - received_before;
  std::vector<float> latencies;
  {
    const std::lock_guard lock(tally.mutex);
    latencies = tally.latencies_ms;
  }
  std::sort(latencies.begin(), latencies.end());
  if (const char* dump = std::getenv("ZEPRA_RELAY_LOAD_DUMP")) {
    FILE* f = std::fopen(dump, "w");
    if (f == nullptr) {
      std::perror(dump);
      return 1;
    }
    const std::lock_guard lock(tally.mutex);
    for (std::size_t i = 0; i < tally.stamps.size(); ++i) {
      std::fprintf(f, "%.3f %.3f\n", static_cast<double>(tally.latencies_ms[i]),
                   static_cast<double>(tally.stamps[i]) / 1e9);
    }
    std::fclose(f);
  }
  const auto at = [&](double q) {
    return latencies.empty()
               ? 0.0
               : static_cast<double>(latencies[std::min(
                     latencies.size() - 1,
                     static_cast<std::size_t>(q * static_cast<double>(latencies.size())))]);
  };
  std::printf(
      "matches %d ready %d failed %d setup_s %.1f seconds %d sent %ld received %ld "
      "p50_ms %.3f p99_ms %.3f p999_ms %.3f max_ms %.3f load_cpu_pct %.1f "
      "busiest_thread_pct %.1f\n",
      matches, tally.ready.load(), tally.failed.load(), setup_s, seconds, sent, received, at(0.5),
      at(0.99), at(0.999), latencies.empty() ? 0.0 : static_cast<double>(latencies.back()),
      100 * process_cpu / wall, 100 * busiest / wall);
  std::fflush(stdout);
  for (auto& io : ios) io->stop();
  for (auto& worker : workers) worker.join();
  std::_Exit(0);
}
