// A plain blocking WebSocket client for the relay's tests: says one
// request, sends and reads messages, and tells how the relay closed it.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <optional>
#include <string>

namespace relay_test {

namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

class RelayClient {
 public:
  explicit RelayClient(unsigned short port) : ws_(io_) {
    tcp::resolver resolver(io_);
    boost::asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.handshake("127.0.0.1", "/");
  }

  void say(const std::string& text) {
    ws_.text(true);
    ws_.write(boost::asio::buffer(text));
  }
  void send(const std::string& bytes) {
    ws_.binary(true);
    ws_.write(boost::asio::buffer(bytes));
  }
  // The next message, or nothing once the relay has closed the connection
  // (then closed_code and closed_reason say how).
  std::optional<std::string> read() {
    boost::beast::flat_buffer buffer;
    boost::beast::error_code error;
    ws_.read(buffer, error);
    if (error) {
      closed_code = ws_.reason().code;
      closed_reason = std::string(ws_.reason().reason.c_str());
      return std::nullopt;
    }
    return boost::beast::buffers_to_string(buffer.data());
  }
  // Reads until the close; the messages before it are dropped.
  std::string read_until_closed() {
    while (read()) {
    }
    return closed_reason;
  }

  std::uint16_t closed_code = 0;
  std::string closed_reason;

 private:
  boost::asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
};

}  // namespace relay_test
