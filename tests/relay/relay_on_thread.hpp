// The relay's server in the test's own process, on a thread of its own at
// 127.0.0.1 and a port the system picks; stopped (by stop() or at the end
// of its scope) as zepra-relay stops on a signal, telling every client.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <thread>

#include "relay/server.hpp"

namespace relay_test {

class RelayOnThread {
 public:
  explicit RelayOnThread(relay::ServerSettings settings = {})
      : server_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}, settings),
        port_(server_.local_endpoint().port()),
        thread_([this] { io_.run(); }) {}
  ~RelayOnThread() { stop(); }
  RelayOnThread(const RelayOnThread&) = delete;
  RelayOnThread& operator=(const RelayOnThread&) = delete;

  void stop() {
    if (stopped_) return;
    stopped_ = true;
    boost::asio::post(io_, [this] { server_.stop("the relay is shutting down"); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!io_.stopped() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    io_.stop();
    thread_.join();
  }
  unsigned short port() const { return port_; }

 private:
  boost::asio::io_context io_;
  relay::Server server_;
  unsigned short port_;
  std::thread thread_;
  bool stopped_ = false;
};

}  // namespace relay_test
