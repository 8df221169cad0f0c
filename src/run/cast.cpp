// The players and the peer of a run.
#include "run/cast.hpp"

#include <string>
#include <utility>
#include <vector>

namespace run {

namespace {

class SessionPeer final : public Peer {
 public:
  explicit SessionPeer(const online::SessionSettings& settings) : session_(settings) {}
  keys::KeySink& sink() override { return session_; }
  keys::KeyGate& gate() override { return session_; }
  keys::KeySource& source() override { return session_; }
  std::string status() const override { return session_.status(); }
  void finish() override { session_.finish(); }

 private:
  online::Session session_;
};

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
    const std::vector<bots::BotPlayer*> bots = players.bots;
    trouble = [bots] {
      std::string said;
      for (const bots::BotPlayer* bot : bots) {
        if (bot->failure().empty()) continue;
        said += (said.empty() ? "" : "; ") + bot->failure();
      }
      return said;
    };
    run.when_over([bots] {
      for (bots::BotPlayer* bot : bots) bot->end();
    });
  }
  run.describe_players(players.title, players.attract_mode, std::move(trouble));
}

std::unique_ptr<Peer> online_peer(const online::SessionSettings& settings) {
  return std::make_unique<SessionPeer>(settings);
}

}  // namespace run
