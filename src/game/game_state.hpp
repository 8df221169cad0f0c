// Everything the game remembers while it runs, and the small types of play.
#pragma once

#include "services/display.hpp"
#include "services/keyboard.hpp"

namespace game {

// The chain of flow states from program start to program end.
enum class FlowState {
  StartUp,
  TitleScreen,
  InstructionsPage,
  MatchStart,
  RoundStart,
  StepLoop,
  CrashSequence,
  FinalScore,
  ReplayQuestion,
  ExitSequence,
  Ended,
};

enum Direction : int { kUp = 1, kRight = 2, kDown = 3, kLeft = 4 };

struct Cycle {
  int x = 0;  // centre, pixels
  int y = 0;
  int direction = 0;     // a Direction
  int speed = 0;         // pixels a step, 1..3
  int probe_colour = 0;  // 0..3, or -1 off the screen
};

// The points that win a match; a score never goes past it.
inline constexpr int kWinningScore = 10;

struct MatchScores {
  int player1 = 0;
  int player2 = 0;
};

// The obstacle being placed (lives only while it is drawn).
struct Obstacle {
  int x = 0;
  int y = 0;
  int width = 0;   // extent to the right
  int height = 0;  // extent downwards
  int colour = 0;
};

struct GameState {
  FlowState flow = FlowState::StartUp;  // the state the game is in now
  MatchScores scores;
  Cycle player1;
  Cycle player2;
  int crasher = 0;  // 1 or 2 once a round has crashed
  services::BlockImage trail_block;
  services::KeyString answer_key;
  services::KeyString start_key;
  Obstacle obstacle;
  // Counters a test or the soak run can read; the game's logic never does.
  long long rounds_started = 0;
  long long steps_played = 0;
};

}  // namespace game
