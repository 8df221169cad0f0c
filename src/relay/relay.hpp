// The relay's rules, with no network: who is a host, a joiner or a
// spectator, which match each belongs to, what each message becomes and
// whom it goes to, and every bound. The server (server.hpp) feeds it what
// its WebSocket clients do and carries out what it asks through an Outbox;
// the tests and the fuzzer drive it directly. It never reads the clock: the
// caller passes the time with every call.
//
// It knows nothing of the game. A match is two players and a few
// spectators under one code: each player's binary messages go to the other
// player and to every spectator with the sender's flag; the reliable ones
// are also kept (up to a bound) so that a spectator who comes late receives
// the whole stream from the start, then the latest unreliable message of
// each player, then everything live. A player leaving ends the match for
// everyone in it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "relay/match_code.hpp"
#include "relay/relay_wire.hpp"

namespace relay {

using Clock = std::chrono::steady_clock;
using ClientId = std::uint64_t;

struct Limits {
  // A client's message, flag byte included; a longer one ends the client.
  std::size_t max_message_bytes = 4096;
  // Sustained, with a burst of as many again; far above anybody's typing
  // and above what a headless match sends when it runs unpaced (some 1500
  // messages a second at its busiest).
  int max_messages_per_second = 2000;
  int max_clients_per_address = 16;
  std::size_t max_matches = 20'000;
  std::size_t max_spectators = 32;
  // A client that has made no request, or a player in a match that has
  // said nothing, for this long is closed. Spectators never speak and a
  // host waits for a joiner in silence: the server's pings keep those honest.
  std::chrono::seconds idle{60};
  std::chrono::seconds unjoined_code_lifetime{600};
  // The reliable messages a match keeps for late spectators; past this a
  // match can still be watched by those already there, not by new ones.
  std::size_t max_history_bytes = 256 * 1024;
};

// One message for one client: the same bytes are often shared by the
// other player, every spectator and the history.
struct Outgoing {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  bool text = false;
  // An unreliable message that a later one from the same player (the same
  // first byte) may replace while both still wait to be written.
  bool droppable = false;
};

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(ClientId client, const Outgoing& message) = 0;
  // Closes the client once what was sent to it has gone, with a close
  // code and reason. The relay forgets the client at once: it calls
  // nothing more for it, and ignores what the server reports of it later.
  virtual void close(ClientId client, std::uint16_t code, std::string_view reason) = 0;
};

class Relay {
 public:
  // `new_code` gives a fresh random code (random_match_code, or a
  // deterministic one in tests and the fuzzer).
  Relay(Limits limits, Outbox& outbox, std::function<MatchCode()> new_code = random_match_code);

  // A client has connected from `address` (its IP address as text).
  // False when it is refused (too many from that address): it is then
  // already closed.
  bool connected(ClientId client, std::string address, Clock::time_point now);
  void received(ClientId client, bool text, std::span<const std::uint8_t> message,
                Clock::time_point now);
  // The client's connection has gone (or failed); when it was a player its
  // match ends for the others ("the host left the match").
  void disconnected(ClientId client, Clock::time_point now);
  // Expires unjoined codes and closes idle clients; call about once a
  // second. It looks only at the clients and matches whose time may have
  // come, so a relay of tens of thousands of clients does not stop for a
  // pass over them all.
  void tick(Clock::time_point now);
  // Ends every match and closes every client (the relay is stopping).
  void close_all(std::string_view reason);

  struct Counts {
    std::size_t clients = 0;
    std::size_t matches = 0;
    std::size_t playing = 0;  // matches with both players
    std::size_t spectators = 0;
    std::size_t history_bytes = 0;
  };
  Counts counts() const;
  const Limits& limits() const { return limits_; }

 private:
  enum class Role { New, Host, Joiner, Spectator };
  struct Match;
  struct Client {
    std::string address;
    Role role = Role::New;
    std::uint64_t match = 0;
    // The match itself, for the messages' way: a match outlives its
    // members' entries here (it ends by forgetting them), and the table's
    // elements stay where they are as it grows.
    Match* in = nullptr;
    Clock::time_point last_heard;
    double tokens = 0;
  };
  using Frame = std::shared_ptr<const std::vector<std::uint8_t>>;
  struct Match {
    ClientId host = 0;
    std::optional<ClientId> joiner;
    std::vector<ClientId> spectators;
    Clock::time_point created;
    // The reliable messages so far, each as two bytes of length (low byte
    // first) and the message: a few bytes over the messages themselves,
    // where a frame each would cost a hundred.
    std::vector<std::uint8_t> history;
    std::size_t history_bytes = 0;  // the messages' own bytes
    bool history_whole = true;
    Frame latest_unreliable[2];
    // Tells this match from an earlier one that had its code.
    std::uint64_t serial = 0;
  };
  // A moment at which a client may have gone idle, or a match's code may
  // have expired: checked then against the client or match as it is (a
  // client heard since is simply due again later), so nothing needs
  // moving when a client speaks.
  struct Due {
    Clock::time_point when;
    std::uint64_t key;         // the client's id, or the match's code
    std::uint64_t serial = 0;  // the match's
    bool operator>(const Due& other) const { return when > other.when; }
  };
  using DueQueue = std::priority_queue<Due, std::vector<Due>, std::greater<>>;

  void request(ClientId id, Client& client, std::span<const std::uint8_t> message);
  void forward(ClientId id, Client& client, std::span<const std::uint8_t> message);
  void send_text(ClientId id, std::string_view text);
  // Closes one client with `reason` and forgets it; a player takes its
  // match down with it, and the others hear that it was cut off and why.
  void drop(ClientId id, std::uint16_t code, std::string_view reason);
  // Removes a client from every table (and a spectator from its match).
  void forget(std::unordered_map<ClientId, Client>::iterator client);
  // Closes everyone still in the match with `reason` and removes it.
  void end_match(std::uint64_t code, std::string_view reason);
  bool within_rate(Client& client, Clock::time_point now);
  // Entries of clients and matches long gone are dropped when their time
  // comes; these make a queue afresh from what exists once such entries
  // outnumber the live ones (many brief connections).
  void compact_idle_checks();
  void compact_code_expiries();

  Limits limits_;
  Outbox& outbox_;
  std::function<MatchCode()> new_code_;
  std::unordered_map<ClientId, Client> clients_;
  std::unordered_map<std::uint64_t, Match> matches_;
  std::unordered_map<std::string, int> clients_per_address_;
  std::size_t history_bytes_ = 0;
  DueQueue idle_checks_;
  DueQueue code_expiries_;
  std::uint64_t next_match_serial_ = 1;
};

}  // namespace relay
