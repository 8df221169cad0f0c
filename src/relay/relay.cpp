// The relay's rules. Every refusal closes the client with a reason that
// names the problem; a player's close ends its match for the others.
#include "relay/relay.hpp"

#include <algorithm>
#include <utility>

namespace relay {

namespace {

// Turns connects, messages, disconnects and clock ticks into sends and closes on the outbox. An
// accepted client starts without a role; received checks its message's size and rate, then request
// ties it to a match, and from then on forward carries what a player sends. Clients and matches
// point at each other, so a leaving player is forgotten first and end_match then closes the rest
// and erases the match last. A Client reference is dead once drop has run, which is why the
// callers return straight after it. Two queues of due times feed tick, which checks each entry
// against the present state.
std::shared_ptr<const std::vector<std::uint8_t>> bytes_of(std::string_view text) {
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

}  // namespace

// The bound is lowered in the relay's own copy, so limits() reports the lowered value: 100000
// becomes 65535, while 4096 stays.
Relay::Relay(Limits limits, Outbox& outbox, std::function<MatchCode()> new_code)
    : limits_(limits), outbox_(outbox), new_code_(std::move(new_code)) {
  // The kept stream writes a message's length in two bytes.
  limits_.max_message_bytes = std::min<std::size_t>(limits_.max_message_bytes, 0xffff);
}

bool Relay::connected(ClientId id, std::string address, Clock::time_point now) {
  // Looking the address up creates its entry at zero, so a refusal with a count of zero must erase
  // it again or the table would keep an address with no clients.
  int& count = clients_per_address_[address];
  if (count >= limits_.max_clients_per_address) {
    if (count == 0) clients_per_address_.erase(address);
    outbox_.close(id, kRefusedCloseCode,
                  "too many connections from " + address + " (at most " +
                      std::to_string(limits_.max_clients_per_address) + ")");
    // No Client was stored, so later events for this id find nothing and are ignored.
    return false;
  }
  ++count;
  Client client;
  client.address = std::move(address);
  client.last_heard = now;
  // The allowance starts full, so a new client may send a burst at once: 4000 messages at the
  // default 2000 a second.
  client.tokens = 2.0 * limits_.max_messages_per_second;
  clients_[id] = std::move(client);
  idle_checks_.push({now + limits_.idle, id});
  // Runs after the new client is stored, so the rebuilt queue includes it. With 10 clients the
  // rebuild comes at the 85th entry.
  if (idle_checks_.size() > 2 * clients_.size() + 64) compact_idle_checks();
  return true;
}

// A token bucket: time since the last message earns tokens, up to two seconds' worth, and a
// message costs one. At 2000 a second, an empty bucket holds 1000 after half a second. It also
// sets last_heard, on which the idle check and a new match's creation time rely, so it must run
// before request.
bool Relay::within_rate(Client& client, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - client.last_heard).count();
  const double most = 2.0 * limits_.max_messages_per_second;
  client.tokens =
      std::min(most, client.tokens + std::max(0.0, seconds) * limits_.max_messages_per_second);
  client.last_heard = now;
  if (client.tokens < 1.0) return false;
  client.tokens -= 1.0;
  return true;
}

void Relay::received(ClientId id, bool text, std::span<const std::uint8_t> message,
                     Clock::time_point now) {
  // Events may still arrive for a client the relay has already closed and forgotten; they end
  // here.
  const auto found = clients_.find(id);
  if (found == clients_.end()) return;
  Client& client = found->second;
  if (message.size() > limits_.max_message_bytes) {
    drop(id, kRefusedCloseCode,
         "a message larger than " + std::to_string(limits_.max_message_bytes) + " bytes");
    return;
  }
  if (!within_rate(client, now)) {
    drop(id, kRefusedCloseCode,
         "more than " + std::to_string(limits_.max_messages_per_second) + " messages a second");
    return;
  }
  switch (client.role) {
    case Role::New:
      if (!text) {
        drop(id, kRefusedCloseCode, "say host, join CODE or watch CODE first");
        return;
      }
      request(id, client, message);
      return;
    case Role::Spectator:
      drop(id, kRefusedCloseCode, "a spectator sends nothing (no keys, no requests)");
      return;
    case Role::Host:
    case Role::Joiner:
      if (text) {
        drop(id, kRefusedCloseCode, "a player makes one request only");
        return;
      }
      forward(id, client, message);
      return;
  }
}

// Handles a client's first text. A refusal drops the client; success sets role, match and in
// together, because forward uses in without a check and forget finds a spectator's match by its
// code.
void Relay::request(ClientId id, Client& client, std::span<const std::uint8_t> message) {
  std::string error;
  const std::optional<Request> asked = read_request(
      std::string_view(reinterpret_cast<const char*>(message.data()), message.size()), error);
  if (!asked) {
    drop(id, kRefusedCloseCode, error);
    return;
  }
  if (asked->kind == Request::Kind::Host) {
    if (matches_.size() >= limits_.max_matches) {
      drop(id, kRefusedCloseCode,
           "the relay holds its most matches (" + std::to_string(limits_.max_matches) +
               "); try again later");
      return;
    }
    // 40 bits make a repeat rare; a few tries make it impossible to
    // matter, short of a broken random source.
    std::optional<MatchCode> code;
    for (int attempt = 0; attempt < 16 && !code; ++attempt) {
      const MatchCode candidate = new_code_();
      // A live match must never share its code: the emplace below would insert nothing and the
      // host would be tied to the other match.
      if (!matches_.contains(candidate.bits)) code = candidate;
    }
    if (!code) {
      drop(id, kRefusedCloseCode, "the relay found no free match code; try again");
      return;
    }
    Match match;
    match.host = id;
    // last_heard was set to the present moment by within_rate just before this call.
    match.created = client.last_heard;
    match.serial = next_match_serial_++;
    code_expiries_.push({match.created + limits_.unjoined_code_lifetime, code->bits, match.serial});
    client.in = &matches_.emplace(code->bits, std::move(match)).first->second;
    // Comes after the match is in the table, so that a rebuild keeps its expiry.
    if (code_expiries_.size() > 2 * matches_.size() + 64) compact_code_expiries();
    client.role = Role::Host;
    client.match = code->bits;
    send_text(id, "code " + shown(*code));
    return;
  }
  const auto found = matches_.find(asked->code.bits);
  if (found == matches_.end()) {
    drop(id, kRefusedCloseCode,
         "no match has the code " + shown(asked->code) + " (unknown, expired or over)");
    return;
  }
  Match& match = found->second;
  if (asked->kind == Request::Kind::Join) {
    // joiner is never cleared: a joiner who leaves ends the match, so a paired match does not go
    // back to waiting.
    if (match.joiner) {
      drop(id, kRefusedCloseCode, "the match " + shown(asked->code) + " already has two players");
      return;
    }
    match.joiner = id;
    client.role = Role::Joiner;
    client.match = asked->code.bits;
    client.in = &match;
    // The host has waited in silence: its idle time starts now.
    clients_.at(match.host).last_heard = client.last_heard;
    send_text(match.host, "paired");
    send_text(id, "paired");
    return;
  }
  if (match.spectators.size() >= limits_.max_spectators) {
    drop(id, kRefusedCloseCode,
         "the match " + shown(asked->code) + " has its most spectators (" +
             std::to_string(limits_.max_spectators) + ")");
    return;
  }
  if (!match.history_whole) {
    drop(id, kRefusedCloseCode,
         "the match " + shown(asked->code) + " has gone on too long to watch from its start");
    return;
  }
  // The replay below finishes within this call, so messages forwarded afterwards are sent behind
  // it and the stream stays in order.
  match.spectators.push_back(id);
  client.role = Role::Spectator;
  client.match = asked->code.bits;
  client.in = &match;
  send_text(id, "watching");
  for (std::size_t at = 0; at + 2 <= match.history.size();) {
    // The low byte comes first: 0x2c 0x01 gives 44 + 256 = 300, and the next length then starts
    // 302 bytes on.
    const std::size_t size = match.history[at] | (std::size_t{match.history[at + 1]} << 8);
    const auto begin = match.history.begin() + static_cast<std::ptrdiff_t>(at + 2);
    // Each message gets its own copy, since the history may move or be freed while this one still
    // waits to be written.
    outbox_.send(id, {std::make_shared<const std::vector<std::uint8_t>>(
                          begin, begin + static_cast<std::ptrdiff_t>(size)),
                      false, false});
    at += 2 + size;
  }
  for (const Frame& frame : match.latest_unreliable) {
    // The slot stays null until that player has sent an unreliable message.
    if (frame) outbox_.send(id, {frame, false, true});
  }
}

void Relay::forward(ClientId id, Client& client, std::span<const std::uint8_t> message) {
  // Set by request for both player roles, and valid for as long as the player is in the table.
  Match& match = *client.in;
  if (!match.joiner) {
    drop(id, kRefusedCloseCode, "nobody has joined yet: there is no one to send to");
    return;
  }
  // A client may send 0 or 1 as its flag byte. The joiner flag (2) is refused, so a host cannot
  // pass its messages off as the joiner's.
  if (message.empty() || (message[0] & ~kUnreliable) != 0) {
    drop(id, kRefusedCloseCode, "a message with no flag byte or unknown flags");
    return;
  }
  const bool unreliable = (message[0] & kUnreliable) != 0;
  const bool from_joiner = client.role == Role::Joiner;
  // The flag is changed in a copy, which everyone then shares: a host's messages go out with 0 or
  // 1, a joiner's with 2 or 3.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(message.begin(), message.end());
  (*bytes)[0] = static_cast<std::uint8_t>(message[0] | (from_joiner ? kFromJoiner : 0));
  const Frame frame = std::move(bytes);
  const ClientId other = from_joiner ? match.host : *match.joiner;
  outbox_.send(other, {frame, false, unreliable});
  for (const ClientId spectator : match.spectators)
    outbox_.send(spectator, {frame, false, unreliable});
  if (unreliable) {
    // Replaces that player's previous one; unreliable messages stay out of the history, so they do
    // not use up its bound.
    match.latest_unreliable[from_joiner ? 1 : 0] = frame;
    return;
  }
  if (!match.history_whole) return;
  // The bound counts message bytes without their two length bytes. The message that would pass it
  // has already gone out live; only the keeping stops, and for the rest of the match.
  if (match.history_bytes + frame->size() > limits_.max_history_bytes) {
    // Nobody new can watch from the start now: free what was kept.
    history_bytes_ -= match.history_bytes;
    match.history_bytes = 0;
    match.history.clear();
    // clear alone would leave the memory allocated.
    match.history.shrink_to_fit();
    match.history_whole = false;
    return;
  }
  // (A message is at most max_message_bytes, far below 64 KiB.)
  match.history.push_back(static_cast<std::uint8_t>(frame->size() & 0xff));
  match.history.push_back(static_cast<std::uint8_t>(frame->size() >> 8));
  match.history.insert(match.history.end(), frame->begin(), frame->end());
  // The match's total and the relay's move together, since end_match subtracts the one from the
  // other.
  match.history_bytes += frame->size();
  history_bytes_ += frame->size();
}

void Relay::send_text(ClientId id, std::string_view text) {
  outbox_.send(id, {bytes_of(text), true, false});
}

void Relay::disconnected(ClientId id, Clock::time_point) {
  const auto found = clients_.find(id);
  if (found == clients_.end()) return;
  const Role role = found->second.role;
  const std::uint64_t match = found->second.match;
  // Role and match were copied because this erases the entry. Forgetting the player before
  // end_match also keeps it from being sent a close.
  forget(found);
  if (role == Role::Host) end_match(match, "the host left the match");
  if (role == Role::Joiner) end_match(match, "the joiner left the match");
}

// The id must be in the table: the lookup is not checked. The client gets the given code and
// reason, while the others in a player's match get kEndedCloseCode.
void Relay::drop(ClientId id, std::uint16_t code, std::string_view reason) {
  const auto found = clients_.find(id);
  const Role role = found->second.role;
  const std::uint64_t match = found->second.match;
  outbox_.close(id, code, reason);
  forget(found);
  if (role == Role::Host || role == Role::Joiner) {
    end_match(match, std::string(role == Role::Host ? "the host" : "the joiner") +
                         " was cut off by the relay (" + std::string(reason) + ")");
  }
}

void Relay::forget(std::unordered_map<ClientId, Client>::iterator client) {
  if (client->second.role == Role::Spectator) {
    // The match must still be in the table here, or at() throws; end_match therefore erases it
    // after its members.
    auto& spectators = matches_.at(client->second.match).spectators;
    spectators.erase(std::find(spectators.begin(), spectators.end(), client->first));
  }
  const auto count = clients_per_address_.find(client->second.address);
  // An address leaves the table with its last client, so the table does not grow with past
  // visitors.
  if (--count->second <= 0) clients_per_address_.erase(count);
  clients_.erase(client);
}

void Relay::end_match(std::uint64_t code, std::string_view reason) {
  const auto found = matches_.find(code);
  if (found == matches_.end()) return;
  // A copy of the member list, because forget removes spectators from the match's own list during
  // the loop.
  std::vector<ClientId> members{found->second.host};
  if (found->second.joiner) members.push_back(*found->second.joiner);
  members.insert(members.end(), found->second.spectators.begin(), found->second.spectators.end());
  for (const ClientId member : members) {
    const auto client = clients_.find(member);
    // A player whose leaving ended the match is already gone from the table.
    if (client == clients_.end()) continue;
    outbox_.close(member, kEndedCloseCode, reason);
    // Spectators first leave the match's list, which still exists here.
    forget(client);
  }
  history_bytes_ -= found->second.history_bytes;
  matches_.erase(found);
}

void Relay::tick(Clock::time_point now) {
  // A client is idle once more than `idle` has passed since it was last
  // heard: its entry is due at last_heard + idle.
  std::vector<ClientId> idle;
  // Entries are hints: one for a client that has gone is discarded, and one for a client heard
  // since is queued again.
  while (!idle_checks_.empty() && idle_checks_.top().when < now) {
    const ClientId id = idle_checks_.top().key;
    idle_checks_.pop();
    const auto found = clients_.find(id);
    if (found == clients_.end()) continue;
    const Client& client = found->second;
    if (client.role == Role::Spectator) continue;  // never idle, never again due
    const bool counts_idle =
        client.role == Role::New || matches_.at(client.match).joiner.has_value();
    // With 60 seconds of idle time, a client heard at second 10 whose entry was due at 60 is
    // queued again for 70. A requeued entry is never due before now, so the loop ends.
    if (counts_idle && now - client.last_heard > limits_.idle) {
      idle.push_back(id);
    } else {
      // Heard since, or a host waiting in silence for its joiner (who,
      // when it comes, starts the host's idle time afresh).
      idle_checks_.push({counts_idle ? client.last_heard + limits_.idle : now + limits_.idle, id});
    }
  }
  for (const ClientId id : idle) {
    if (!clients_.contains(id)) continue;  // gone with an earlier one's match
    drop(id, kRefusedCloseCode,
         "said nothing for " + std::to_string(limits_.idle.count()) + " seconds");
  }
  std::vector<std::uint64_t> expired;
  while (!code_expiries_.empty() && code_expiries_.top().when < now) {
    const Due due = code_expiries_.top();
    code_expiries_.pop();
    const auto found = matches_.find(due.key);
    // The serial guards a reused code: an entry left by match 5 must not expire match 9, which was
    // given the same code later.
    if (found != matches_.end() && found->second.serial == due.serial && !found->second.joiner) {
      expired.push_back(due.key);
    }
  }
  for (const std::uint64_t code : expired) {
    end_match(code, "nobody joined within " +
                        std::to_string(limits_.unjoined_code_lifetime.count() / 60) +
                        " minutes: the code " + shown(MatchCode{code}) + " has expired");
  }
}

// Leaves one entry for each client but the spectators. A host still waiting may get a moment
// already past; the next tick simply queues it again.
void Relay::compact_idle_checks() {
  std::vector<Due> checks;
  for (const auto& [id, client] : clients_) {
    if (client.role != Role::Spectator) checks.push_back({client.last_heard + limits_.idle, id});
  }
  idle_checks_ = DueQueue(std::greater<>(), std::move(checks));
}

void Relay::compact_code_expiries() {
  std::vector<Due> expiries;
  for (const auto& [code, match] : matches_) {
    // A paired match no longer expires, so it needs no entry.
    if (!match.joiner) {
      expiries.push_back({match.created + limits_.unjoined_code_lifetime, code, match.serial});
    }
  }
  code_expiries_ = DueQueue(std::greater<>(), std::move(expiries));
}

void Relay::close_all(std::string_view reason) {
  // Codes are copied first because end_match erases from the table being walked.
  std::vector<std::uint64_t> codes;
  for (const auto& [code, match] : matches_) codes.push_back(code);
  for (const std::uint64_t code : codes) end_match(code, reason);
  // Players and spectators went with their matches, so those left have made no request, and
  // dropping one removes no other.
  std::vector<ClientId> rest;
  for (const auto& [id, client] : clients_) rest.push_back(id);
  for (const ClientId id : rest) drop(id, kEndedCloseCode, reason);
}

// Walks every match for players and spectators, but takes the history size from the running total.
Relay::Counts Relay::counts() const {
  Counts counts;
  counts.clients = clients_.size();
  counts.matches = matches_.size();
  for (const auto& [code, match] : matches_) {
    if (match.joiner) ++counts.playing;
    counts.spectators += match.spectators.size();
  }
  counts.history_bytes = history_bytes_;
  return counts;
}

}  // namespace relay
