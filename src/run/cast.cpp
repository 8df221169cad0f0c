// The players and the peer of a run.
#include "run/cast.hpp"

#include <string>
#include <utility>
#include <vector>

#include "online/watch.hpp"
#include "run/online_peers.hpp"

namespace run {

namespace {

// Turns the chosen players and the online settings into what a Run works with: key sources it
// owns, a title, a report of bot failures, an end step for bots, and a peer that plays or watches.
// Watching needs both `relay` and `match_code` set, since they are dereferenced here.
online::WatchSettings watch_settings(const online::SessionSettings& settings) {
  online::WatchSettings watch;
  watch.relay = *settings.relay;
  watch.match_code = *settings.match_code;
  watch.version = settings.version;
  watch.silence_timeout = settings.peer_timeout;
  watch.wait_for_start = settings.wait_for_join;
  watch.notes = settings.notes;
  return watch;
}

}  // namespace

void add_players(Run& run, const hosts::common::PlayerChoice& choice, bots::BotPace bot_pace,
                 std::ostream& bot_warnings) {
  hosts::common::ExtraPlayers players =
      hosts::common::players_from_options(choice, run.state(), bot_pace, bot_warnings);
  for (std::unique_ptr<keys::KeySource>& source : players.sources) {
    run.add_player(std::move(source));
  }
  std::function<std::string()> trouble;
  if (!players.bots.empty()) {
    // Both lambdas copy this list because `players` is a local, gone by the time they run.
    const std::vector<bots::BotPlayer*> bots = players.bots;
    trouble = [bots] {
      std::string said;
      for (const bots::BotPlayer* bot : bots) {
        if (bot->failure().empty()) continue;
        // Failures "a" and "b" give "a; b"; with none the text stays empty.
        said += (said.empty() ? "" : "; ") + bot->failure();
      }
      return said;
    };
    run.when_over([bots] {
      for (bots::BotPlayer* bot : bots) bot->end();
    });
  }
  // Without bots `trouble` is an empty function, which players_trouble() reports as an empty
  // string.
  run.describe_players(players.title, players.attract_mode, std::move(trouble));
}

std::unique_ptr<Peer> online_peer(const online::SessionSettings& settings) {
  if (settings.watching) return std::make_unique<WatchPeer>(watch_settings(settings));
  return std::make_unique<SessionPeer>(settings);
}

}  // namespace run
