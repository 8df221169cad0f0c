// Two links joined to each other inside one process, for tests: a whole
// online match (or a hostile peer) with no network. Both ends are Open from
// the start; each end may be used from its own thread. Closing or dropping
// one end closes the other ("the peer left"). It keeps the link contract
// (link.hpp), and can lose unreliable messages on purpose.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "online/link.hpp"
#include "online/wire.hpp"

namespace online {

struct InProcessLinkOptions {
  // The largest message each end takes from its peer (and sends).
  std::size_t first_max_message_bytes = kMaxMessageBytes;
  std::size_t second_max_message_bytes = kMaxMessageBytes;
  // Every this many unreliable messages (either way), one is lost; 0: none.
  int lose_every_nth_unreliable = 0;
  // What each end's peer_address() says of the other.
  std::string first_address = "in-process host";
  std::string second_address = "in-process joiner";
};

// The first end is usually the host's, the second the joiner's.
std::pair<std::unique_ptr<Link>, std::unique_ptr<Link>> make_in_process_links(
    const InProcessLinkOptions& options = {});

}  // namespace online
