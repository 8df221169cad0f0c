// The relay's network side: WebSocket over TCP with Boost.Beast on one
// Asio io_context (one thread). It accepts clients, feeds what they do to
// the relay's rules (relay.hpp) and carries out what those ask: a write
// queue per client in which an unreliable message may replace an older one
// of the same player that is still waiting, a close with code and reason
// once what was queued has gone, WebSocket pings to keep silent clients
// honest, and a client that reads too slowly cut off instead of queued for
// without end.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "relay/relay.hpp"

namespace relay {

struct ServerSettings {
  Limits limits;
  // A client that sends nothing at all (not even a pong) for this long is
  // gone; it is pinged at half of it.
  std::chrono::seconds silent_connection{30};
  // The WebSocket handshakes (opening and closing).
  std::chrono::seconds handshake{10};
};

// The relay could not listen ("cannot listen on 127.0.0.1:7532: Address
// already in use").
class ServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Server {
 public:
  // Listens at once; throws ServerError.
  Server(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& where,
         ServerSettings settings);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  boost::asio::ip::tcp::endpoint local_endpoint() const;
  // Stops accepting and ends every match with `reason`; the io_context runs
  // out once the clients have been told (or the handshake time is up).
  void stop(std::string_view reason);
  Relay::Counts counts() const;

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// "[ADDRESS:]PORT" as in --listen: "7532", "0.0.0.0:7532", "[::1]:7532";
// the address defaults to 127.0.0.1. Nothing, with `error`, for anything
// else.
std::optional<boost::asio::ip::tcp::endpoint> read_listen_place(std::string_view text,
                                                                std::string& error);

}  // namespace relay
