// Players by name and from the command line.
#include "hosts/common/players_from_options.hpp"

namespace hosts::common {

namespace {

// Turns the bot library's ChildError into BotStartError, naming the bot by its cycle number, so
// that callers have one exception type to catch for a bot that does not start.
std::unique_ptr<bots::BotPlayer> start_bot(const PlayerChoice& choice, int player,
                                           const std::string& command, const game::GameState& state,
                                           bots::BotPace pace, std::ostream& warnings) {
  bots::BotSettings settings;
  settings.player = player;
  settings.command = command;
  settings.pace = pace;
  settings.timeout = std::chrono::milliseconds(choice.bot_timeout_ms);
  settings.while_waiting = choice.while_waiting_for_bots;
  try {
    return std::make_unique<bots::BotPlayer>(settings, state, warnings);
  } catch (const bots::ChildError& error) {
    throw BotStartError("cannot start bot " + std::to_string(player) + ": " + error.what());
  }
}

}  // namespace

ExtraPlayers players_from_options(const PlayerChoice& options, const game::GameState& state,
                                  bots::BotPace bot_pace, std::ostream& bot_warnings) {
  ExtraPlayers players;
  const bool both = options.computer == "both";
  const std::string level = options.level.empty() ? "normal" : options.level;
  // Who steers each cycle, for the title.
  std::string steers[3] = {"", "you", "you"};
  if (both) {
    // The two take turns at the polls; player 1's answers the prompts, so
    // each prompt gets one key.
    players.sources.push_back(pair_source(level, level, state, true));
    // Both cycles share the one source just added. The comparison with "1" and "2" in the loop
    // below does not match "both", so no second computer source is made.
    steers[1] = steers[2] = "computer";
  }
  // Going by player, not by the order of the options, puts player 1's source first even when the
  // command line names bot 2 before bot 1.
  for (int player = 1; player <= 2; ++player) {
    if (options.computer == std::to_string(player)) {
      players.sources.push_back(player_source(level, state, player));
      steers[player] = "computer";
    }
    for (const auto& [bot_player, command] : options.bots) {
      if (bot_player != player) continue;
      std::unique_ptr<bots::BotPlayer> bot =
          start_bot(options, player, command, state, bot_pace, bot_warnings);
      // The plain pointer is taken before the move empties `bot`. Moving the unique_ptr does not
      // move the object, so the pointer holds for as long as `sources` keeps the bot.
      players.bots.push_back(bot.get());
      players.sources.push_back(std::move(bot));
      steers[player] = "bot";
    }
  }
  players.attract_mode = both;
  if (players.sources.empty()) return players;
  players.title = steers[1] + " vs " + steers[2];
  // The level is shown only when a computer plays: computer "2" with no level gives "you vs
  // computer (normal)", while a bot alone gives "you vs bot".
  if (!options.computer.empty()) players.title += " (" + level + ")";
  return players;
}

}  // namespace hosts::common
