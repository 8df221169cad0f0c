// A replay's keys until the viewer takes over (T in a replay): from then on
// the recording types nothing more, and the players at the keyboard play on
// from that very moment. The recorder listens at the type-ahead, so a
// recording of the run holds the replayed keys and then the new play, and
// replays exactly.
#pragma once

#include "keys/host_moment.hpp"
#include "keys/key_source.hpp"
#include "services/machine.hpp"

namespace hosts::common {

class UntilTakenOver : public keys::KeySource {
 public:
  // The replay's source; it must outlive this.
  void follow(keys::KeySource& source) { source_ = &source; }
  void take_over() { taken_over_ = true; }
  bool taken_over() const { return taken_over_; }

  void at_moment(const keys::HostMoment& now, const services::Machine& machine,
                 keys::KeySink& sink) override {
    if (!taken_over_ && source_ != nullptr) source_->at_moment(now, machine, sink);
  }

 private:
  keys::KeySource* source_ = nullptr;
  bool taken_over_ = false;
};

}  // namespace hosts::common
