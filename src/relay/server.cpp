// The relay's WebSocket server. One Connection a client; the relay's rules
// call back through the Outbox below while they handle an event, so
// nothing here erases a connection that a handler still runs on (each
// pending operation holds its connection alive).
//
// A relay holds tens of thousands of connections that each carry a few
// small messages a second, so what a connection keeps is kept small: a
// read buffer that grows only for a message that needs it, a plain vector
// for its write queue, and no timer of its own once it is open (Beast's
// would be re-armed at every message read): the server keeps one queue of
// the moments at which each open connection is next to be looked at, and
// a pass every few milliseconds pings the quiet ones and closes the silent
// ones among those due. Nothing moves in it when a connection hears from
// its client; a connection heard since it was queued is queued again for
// later when its turn comes. The pings of one pass are few, so that
// thousands of connections opened in the same second, and so quiet in the
// same second, do not hold up every other connection's messages for the
// time of thousands of writes.
#include "relay/server.hpp"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <optional>
#include <queue>
#include <utility>

namespace relay {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::string address_text(const tcp::endpoint& endpoint) {
  net::ip::address address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  return address.to_string();
}

// A read buffer for one connection. Beast offers a read as many bytes as
// the buffer may still take, up to 1536, and prepares that much before any
// byte has come: a flat_buffer would hold 1.5 kB for every waiting
// connection. This one says it may take kStep bytes more at a time (a
// key's message is a few dozen), so it grows to the message bound only for
// a message that needs it, and gives back what a long one took.
class ReadBuffer {
 public:
  using const_buffers_type = beast::flat_buffer::const_buffers_type;
  using mutable_buffers_type = beast::flat_buffer::mutable_buffers_type;
  static constexpr std::size_t kStep = 256;

  explicit ReadBuffer(std::size_t most) : buffer_(most) {}
  std::size_t size() const { return buffer_.size(); }
  std::size_t max_size() const { return std::min(buffer_.max_size(), buffer_.size() + kStep); }
  std::size_t capacity() const { return buffer_.capacity(); }
  const_buffers_type data() const { return buffer_.data(); }
  const_buffers_type cdata() const { return buffer_.cdata(); }
  mutable_buffers_type prepare(std::size_t n) { return buffer_.prepare(n); }
  void commit(std::size_t n) { buffer_.commit(n); }
  // Empties the buffer, keeping no more than a step of it.
  void clear() {
    buffer_.consume(buffer_.size());
    if (buffer_.capacity() > kStep) buffer_.shrink_to_fit();
  }
  void consume(std::size_t n) { buffer_.consume(n); }

 private:
  beast::flat_buffer buffer_;
};

// The server's one timer: the connections' sweep at every pass, the
// relay's tick (idle clients, expired codes) and the drop of connections
// that never finished closing once a second.
constexpr std::chrono::milliseconds kPass{20};
constexpr std::chrono::seconds kTick{1};
// Pings written in one pass, unless those due have waited a tick already:
// a ping costs a write and, soon after, a read of its answer.
constexpr int kMostPingsAPass = 64;

}  // namespace

class Connection;

namespace {

// The connections the relay knows, by their clients' ids. An id is a slot
// of this table (its low 32 bits) and how many times that slot has been
// given out (the high ones): finding a client's connection, twice for
// every message forwarded, is an index rather than a hash lookup, and no
// id is ever given twice.
class ConnectionTable {
 public:
  // An id for a connection to come (put it in with `put`).
  ClientId reserve() {
    std::uint32_t slot;
    if (free_.empty()) {
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      slot = free_.back();
      free_.pop_back();
    }
    Slot& entry = slots_[slot];
    ++entry.generation;
    entry.reserved = true;
    return (ClientId{entry.generation} << 32) | slot;
  }
  void put(ClientId id, std::shared_ptr<Connection> connection) {
    Slot* entry = at(id);
    if (entry == nullptr) return;
    entry->connection = std::move(connection);
    ++count_;
  }
  Connection* find(ClientId id) {
    Slot* entry = at(id);
    return entry == nullptr ? nullptr : entry->connection.get();
  }
  // Removes the connection from the table; the slot is free again.
  std::shared_ptr<Connection> take(ClientId id) {
    Slot* entry = at(id);
    if (entry == nullptr) return nullptr;
    std::shared_ptr<Connection> connection = std::move(entry->connection);
    entry->connection.reset();
    entry->reserved = false;
    if (connection) --count_;
    free_.push_back(static_cast<std::uint32_t>(id & 0xffffffffu));
    return connection;
  }
  std::size_t size() const { return count_; }
  template <typename Visit>
  void for_each(Visit visit) const {
    for (const Slot& entry : slots_) {
      if (entry.connection) visit(entry.connection);
    }
  }

 private:
  struct Slot {
    std::shared_ptr<Connection> connection;
    std::uint32_t generation = 0;
    bool reserved = false;
  };
  Slot* at(ClientId id) {
    const std::size_t slot = id & 0xffffffffu;
    if (slot >= slots_.size()) return nullptr;
    Slot& entry = slots_[slot];
    if (!entry.reserved || entry.generation != (id >> 32)) return nullptr;
    return &entry;
  }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t count_ = 0;
};

}  // namespace

class Server::Impl : public Outbox, public std::enable_shared_from_this<Server::Impl> {
 public:
  Impl(net::io_context& io, const tcp::endpoint& where, ServerSettings settings)
      : io_(io), acceptor_(io), tick_(io), settings_(settings), relay_(settings.limits, *this) {
    beast::error_code error;
    acceptor_.open(where.protocol(), error);
    if (!error) acceptor_.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(where, error);
    if (!error) acceptor_.listen(net::socket_base::max_listen_connections, error);
    if (error) {
      throw ServerError("cannot listen on " + address_text(where) + ":" +
                        std::to_string(where.port()) + ": " + error.message());
    }
  }

  void start() {
    accept();
    tick();
  }

  void send(ClientId client, const Outgoing& message) override;
  void close(ClientId client, std::uint16_t code, std::string_view reason) override;

  void accept();
  void tick();
  // Pings the open connections that have been quiet for half the silent
  // time, and closes those silent for all of it, among those due.
  void sweep(Clock::time_point now);
  // Drops the connections still not closed the handshake time after they
  // were told to close.
  void drop_unclosed(Clock::time_point now);
  // Queues an open connection to be looked at `when`.
  void check_at(Clock::time_point when, const std::shared_ptr<Connection>& connection);
  Clock::duration ping_after() const {
    // Pinged a tick before half the silent time, so that the answer has
    // time to come.
    return std::max<Clock::duration>(settings_.silent_connection / 2 - kTick, Clock::duration{});
  }
  void closing(const std::shared_ptr<Connection>& connection);
  void stop(std::string_view reason);
  void gone(ClientId client);

  net::io_context& io_;
  tcp::acceptor acceptor_;
  net::steady_timer tick_;
  ServerSettings settings_;
  Relay relay_;
  ConnectionTable connections_;
  // Connections the relay has let go, still writing what they were sent
  // before their close, and since when. (A client that reads nothing
  // would hold one open for ever.)
  std::vector<std::pair<Clock::time_point, std::weak_ptr<Connection>>> closing_;
  struct Check {
    Clock::time_point when;
    std::weak_ptr<Connection> connection;
    bool operator>(const Check& other) const { return when > other.when; }
  };
  std::priority_queue<Check, std::vector<Check>, std::greater<>> checks_;
  Clock::time_point last_tick_ = Clock::now();
  bool stopped_ = false;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ClientId id, std::shared_ptr<Server::Impl> server)
      : ws_(std::move(socket)),
        id_(id),
        server_(std::move(server)),
        buffer_(server_->relay_.limits().max_message_bytes) {}

  void start() {
    // Beast's timer bounds the opening and closing handshakes; the sweep
    // watches an open connection.
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = server_->settings_.handshake;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    // A pong (or a ping) is word from the client too. (The callback runs
    // inside a read, which holds the connection alive.)
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::close) heard(Clock::now());
    });
    ws_.read_message_max(server_->relay_.limits().max_message_bytes);
    ws_.auto_fragment(false);
    ws_.binary(true);
    ws_.async_accept([self = shared_from_this()](beast::error_code error) {
      if (error) {
        self->fail();
        return;
      }
      self->open_ = true;
      const Clock::time_point now = Clock::now();
      self->heard(now);
      self->server_->check_at(now + self->server_->ping_after(), self);
      self->read();
      self->pump();
    });
  }

  void send(const Outgoing& message) {
    if (closing_) return;
    const std::size_t size = message.bytes->size();
    if (message.droppable) {
      // The first entry may be on its way already: never touch it.
      for (std::size_t i = queue_.size(); i-- > head_ + (writing_ ? 1 : 0);) {
        Outgoing& waiting = queue_[i];
        if (waiting.droppable && waiting.bytes->front() == message.bytes->front()) {
          queued_bytes_ += size - waiting.bytes->size();
          waiting = message;
          return;
        }
      }
    }
    queue_.push_back(message);
    queued_bytes_ += size;
    if (queued_bytes_ > most_queued_bytes()) {
      // It reads far slower than its match goes: cut it off rather than
      // keep its backlog.
      net::post(server_->io_, [self = shared_from_this()] { self->fell_behind(); });
      return;
    }
    pump();
  }

  void close_after_writes(std::uint16_t code, std::string_view reason) {
    if (closing_) return;
    // A close reason is at most 123 bytes.
    closing_ = websocket::close_reason(static_cast<websocket::close_code>(code),
                                       std::string(reason.substr(0, 123)));
    server_->closing(shared_from_this());
    pump();
  }

 private:
  // For the sweep: whether the connection is open (past its opening
  // handshake, not closing), when it last heard from its client, and a
  // ping when it has been quiet (once, until the client is heard again).
  bool open() const { return open_ && !close_sent_ && !forgotten_; }
  Clock::time_point last_heard() const { return last_heard_; }
  void heard(Clock::time_point now) {
    last_heard_ = now;
    pinged_ = false;
  }
  // Closed at once, whatever is still being written.
  void abandon() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }
  void ping_once() {
    if (pinged_) return;
    pinged_ = true;
    ws_.async_ping({}, [self = shared_from_this()](beast::error_code error) {
      if (error) self->fail();
    });
  }

  std::size_t most_queued_bytes() const {
    return server_->relay_.limits().max_history_bytes + 64 * 1024;
  }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) {
        self->fail();
        return;
      }
      const auto data = self->buffer_.cdata();
      const Clock::time_point now = Clock::now();
      self->heard(now);
      if (!self->forgotten_) {
        self->server_->relay_.received(
            self->id_, self->ws_.got_text(),
            std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data.data()),
                                          data.size()),
            now);
      }
      self->buffer_.clear();
      self->read();
    });
  }

  void pump() {
    if (!open_ || writing_ || close_sent_) return;
    if (head_ == queue_.size()) {
      if (closing_) {
        close_sent_ = true;
        ws_.async_close(*closing_, [self = shared_from_this()](beast::error_code) {
          beast::error_code ignored;
          beast::get_lowest_layer(self->ws_).close(ignored);
        });
      }
      return;
    }
    writing_ = true;
    ws_.text(queue_[head_].text);
    ws_.async_write(net::buffer(*queue_[head_].bytes),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      self->writing_ = false;
                      self->pop_front();
                      if (error) {
                        self->fail();
                        return;
                      }
                      self->pump();
                    });
  }

  // The message just written leaves the queue; an emptied queue starts
  // again at its front (keeping its room: most hold one or two messages).
  void pop_front() {
    queued_bytes_ -= queue_[head_].bytes->size();
    queue_[head_].bytes.reset();
    if (++head_ == queue_.size()) {
      queue_.clear();
      head_ = 0;
    }
  }

  // The connection has failed or closed: the relay hears of it once.
  void fail() {
    if (!forgotten_) {
      forgotten_ = true;
      server_->gone(id_);
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  void fell_behind() {
    if (forgotten_) return;
    while (queue_.size() > head_ + (writing_ ? 1 : 0)) {
      queued_bytes_ -= queue_.back().bytes->size();
      queue_.pop_back();
    }
    forgotten_ = true;
    server_->gone(id_);
    close_after_writes(kRefusedCloseCode, "read too slowly: the relay cut it off");
  }

  friend class Server::Impl;

  websocket::stream<tcp::socket> ws_;
  ClientId id_;
  // Kept alive by its connections until the last has closed.
  std::shared_ptr<Server::Impl> server_;
  ReadBuffer buffer_;
  // What waits to be written: queue_[head_] onwards.
  std::vector<Outgoing> queue_;
  std::size_t head_ = 0;
  std::size_t queued_bytes_ = 0;
  Clock::time_point last_heard_;
  bool pinged_ = false;
  bool open_ = false;
  bool writing_ = false;
  bool close_sent_ = false;
  // The relay has forgotten this client (it closed it, or heard it go).
  bool forgotten_ = false;
  std::optional<websocket::close_reason> closing_;
};

void Server::Impl::send(ClientId client, const Outgoing& message) {
  if (Connection* connection = connections_.find(client)) connection->send(message);
}

void Server::Impl::close(ClientId client, std::uint16_t code, std::string_view reason) {
  const std::shared_ptr<Connection> connection = connections_.take(client);
  if (!connection) return;
  connection->forgotten_ = true;
  connection->close_after_writes(code, reason);
}

void Server::Impl::gone(ClientId client) {
  connections_.take(client);
  relay_.disconnected(client, Clock::now());
}

void Server::Impl::accept() {
  acceptor_.async_accept([self = shared_from_this()](beast::error_code error, tcp::socket socket) {
    if (self->stopped_) return;
    if (error) {
      // Out of descriptors, most likely: try again in a moment rather
      // than spin.
      auto retry = std::make_shared<net::steady_timer>(self->io_);
      retry->expires_after(std::chrono::milliseconds(100));
      retry->async_wait([self, retry](beast::error_code) {
        if (!self->stopped_) self->accept();
      });
      return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    const tcp::endpoint peer = socket.remote_endpoint(ignored);
    const ClientId id = self->connections_.reserve();
    auto connection = std::make_shared<Connection>(std::move(socket), id, self);
    self->connections_.put(id, connection);
    self->relay_.connected(id, address_text(peer), Clock::now());
    connection->start();
    self->accept();
  });
}

void Server::Impl::tick() {
  tick_.expires_after(kPass);
  tick_.async_wait([self = shared_from_this()](beast::error_code error) {
    if (error || self->stopped_) return;
    const Clock::time_point now = Clock::now();
    self->sweep(now);
    if (now - self->last_tick_ >= kTick) {
      self->last_tick_ = now;
      self->relay_.tick(now);
      self->drop_unclosed(now);
    }
    self->tick();
  });
}

void Server::Impl::check_at(Clock::time_point when, const std::shared_ptr<Connection>& connection) {
  checks_.push({when, connection});
  // Entries of connections gone wait for their time to be dropped; many
  // brief connections would pile them up.
  if (checks_.size() > 2 * connections_.size() + 1024) {
    std::vector<Check> live;
    connections_.for_each([&](const std::shared_ptr<Connection>& open) {
      if (open->open()) live.push_back({open->last_heard() + ping_after(), open});
    });
    checks_ = decltype(checks_)(std::greater<>(), std::move(live));
  }
}

void Server::Impl::sweep(Clock::time_point now) {
  const Clock::duration silent = settings_.silent_connection;
  int pings = 0;
  while (!checks_.empty() && checks_.top().when <= now) {
    const std::shared_ptr<Connection> connection = checks_.top().connection.lock();
    // Beast times the handshakes, and the closing have a bound of their own.
    if (!connection || !connection->open()) {
      checks_.pop();
      continue;
    }
    const Clock::duration quiet = now - connection->last_heard();
    if (quiet >= silent) {
      checks_.pop();
      connection->fail();
      continue;
    }
    if (quiet < ping_after()) {
      checks_.pop();
      check_at(connection->last_heard() + ping_after(), connection);
      continue;
    }
    if (!connection->pinged_) {
      if (pings == kMostPingsAPass && now - checks_.top().when < kTick) return;
      connection->ping_once();
      ++pings;
    }
    checks_.pop();
    check_at(connection->last_heard() + silent, connection);
  }
}

void Server::Impl::drop_unclosed(Clock::time_point now) {
  std::erase_if(closing_, [&](const auto& entry) {
    const std::shared_ptr<Connection> connection = entry.second.lock();
    if (!connection) return true;
    if (now - entry.first < settings_.handshake) return false;
    connection->abandon();
    return true;
  });
}

void Server::Impl::closing(const std::shared_ptr<Connection>& connection) {
  closing_.emplace_back(Clock::now(), connection);
}

void Server::Impl::stop(std::string_view reason) {
  if (stopped_) return;
  stopped_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  tick_.cancel();
  relay_.close_all(reason);
}

Server::Server(net::io_context& io, const tcp::endpoint& where, ServerSettings settings)
    : impl_(std::make_shared<Impl>(io, where, settings)) {
  impl_->start();
}

Server::~Server() {
  impl_->stop("the relay is stopping");
}

tcp::endpoint Server::local_endpoint() const {
  return impl_->acceptor_.local_endpoint();
}

void Server::stop(std::string_view reason) {
  impl_->stop(reason);
}

Relay::Counts Server::counts() const {
  return impl_->relay_.counts();
}

std::optional<tcp::endpoint> read_listen_place(std::string_view text, std::string& error) {
  std::string_view address = "127.0.0.1";
  std::string_view port = text;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "write an IPv6 address as [ADDRESS]:PORT, not '" + std::string(text) + "'";
      return std::nullopt;
    }
    address = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    if (text.find(':') != colon) {
      error = "write an IPv6 address as [ADDRESS]:PORT, not '" + std::string(text) + "'";
      return std::nullopt;
    }
    address = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  unsigned number = 0;
  const auto [end, problem] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || problem != std::errc() || end != port.data() + port.size() ||
      number > 65535) {
    error = "needs a port from 0 to 65535, not '" + std::string(port) + "'";
    return std::nullopt;
  }
  beast::error_code bad;
  const net::ip::address parsed = net::ip::make_address(std::string(address), bad);
  if (bad) {
    error =
        "needs an IP address (like 127.0.0.1, 0.0.0.0 or [::]), not '" + std::string(address) + "'";
    return std::nullopt;
  }
  return tcp::endpoint(parsed, static_cast<unsigned short>(number));
}

}  // namespace relay
