// The online session and the spectator's watch as a run's peer, for every
// host that makes one (the desktop's run/cast.cpp, the page's
// hosts/web/page_online.cpp, the tests): each forwards its constructor's
// arguments to what it wraps, so it takes whatever settings and link that
// does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "online/session.hpp"
#include "online/watch.hpp"
#include "run/run.hpp"

namespace run {

// A player: the session is the run's sink, gate and source.
class SessionPeer final : public Peer {
 public:
  template <typename... Args>
  explicit SessionPeer(Args&&... args) : session_(std::forward<Args>(args)...) {}
  keys::KeySink& sink() override { return session_; }
  keys::KeyGate& gate() override { return session_; }
  keys::KeySource& source() override { return session_; }
  std::string status() const override { return session_.status(); }
  void finish() override { session_.finish(); }

 private:
  online::Session session_;
};

// A spectator: the merged stream in, nothing of its own out; come late, it
// catches up at once.
class WatchPeer final : public Peer {
 public:
  template <typename... Args>
  explicit WatchPeer(Args&&... args) : watch_(std::forward<Args>(args)...) {}
  keys::KeySink& sink() override { return watch_; }
  keys::KeyGate& gate() override { return watch_; }
  keys::KeySource& source() override { return watch_; }
  std::string status() const override { return watch_.status(); }
  void finish() override { watch_.finish(); }
  std::optional<hosts::common::SeekTarget> catch_up() override {
    if (const std::optional<std::int64_t> at = watch_.catch_up_to()) {
      return hosts::common::SeekTarget::at_time(*at);
    }
    return std::nullopt;
  }

 private:
  online::Watch watch_;
};

}  // namespace run
