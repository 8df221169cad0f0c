// The other side's silences.
#include "online/peer_liveness.hpp"

#include <utility>

namespace online {

PeerLiveness::PeerLiveness(std::string who, bool plural, std::chrono::milliseconds timeout,
                           std::ostream* notes)
    : who_(std::move(who)), plural_(plural), timeout_(timeout), notes_(notes) {}

void PeerLiveness::note_quiet(Clock::time_point at) {
  if (notes_ == nullptr) return;
  // The flag makes the two notes take turns, so repeated calls in one silence print a single line.
  // At exactly 1,000 ms neither branch applies.
  if (!quiet_noted_ && at - last_heard_ > kQuietNoteAfter) {
    *notes_ << "zepra: waiting for " << who_ << " (no word for a second)\n";
    quiet_noted_ = true;
  } else if (quiet_noted_ && at - last_heard_ < kQuietNoteAfter) {
    *notes_ << "zepra: " << who_ << (plural_ ? " are" : " is") << " back\n";
    quiet_noted_ = false;
  }
}

std::optional<std::string> PeerLiveness::gone(Clock::time_point at) const {
  // A silence of exactly the timeout is still allowed. Before the first word, the silence runs
  // from this object's construction, where last_heard_ starts.
  if (at - last_heard_ <= timeout_) return std::nullopt;
  return who_ + (plural_ ? " are" : " is") + " gone: no word for " +
         std::to_string(timeout_.count() / 1000) + " s";
}

}  // namespace online
