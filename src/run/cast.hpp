// Who plays in a run besides the host's own typist, as the command line
// asks: the computer and bots (hosts/common/players_from_options.hpp), and
// the other side of an online match. Desktop only: the page has neither
// child processes nor ENet.
#pragma once

#include <iostream>
#include <memory>
#include <ostream>

#include "bots/bot_player.hpp"
#include "hosts/common/players_from_options.hpp"
#include "online/session.hpp"
#include "run/run.hpp"

namespace run {

// Adds the players `choice` asks for to `run`, reading its state, with
// their title and, for bots, their trouble and their end when the run is
// over. Bots go at `bot_pace` and warn on `bot_warnings` (which must
// outlive the run). Throws hosts::common::BotStartError.
void add_players(Run& run, const hosts::common::PlayerChoice& choice,
                 bots::BotPace bot_pace = bots::BotPace::WaitForAnswers,
                 std::ostream& bot_warnings = std::cerr);

// The online session as a run's peer: a player's, or a spectator's when
// the settings are `watching`. Throws online::SessionError (the port is
// taken, the name is unknown).
std::unique_ptr<Peer> online_peer(const online::SessionSettings& settings);

}  // namespace run
