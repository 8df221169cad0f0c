// The spine of the game: the chain of flow states from StartUp to Ended, as
// plain sequence over one GameState. Each content unit runs one state and
// hands back its result; this file alone decides where control goes next and
// keeps state.flow on the state being run. The program leaves only through
// end_program (or a ProgramEnd the services throw), never by returning.
#include "game/flow.hpp"

#include "game/arena.hpp"
#include "game/crash_sequence.hpp"
#include "game/final_screens.hpp"
#include "game/game.hpp"
#include "game/step_loop.hpp"
#include "game/title_screens.hpp"

namespace game {

namespace {

enum class MatchEnd { Won, Abandoned };

// The rounds of one match, from its first RoundStart until a score is 10
// ("R" abandons it; "B" ends the program from here).
// `at_prompt`: the first round already stands at its start prompt (a
// restored run), so it goes on from the wait for the start key.
MatchEnd play_rounds(services::Machine& pc, GameState& state, bool at_prompt) {
  for (;;) {
    state.flow = FlowState::RoundStart;
    if (at_prompt) {
      take_round_start_key(pc, state);
      at_prompt = false;
    } else {
      round_start(pc, state);
    }
    state.flow = FlowState::StepLoop;
    const StepOutcome outcome = step_loop(pc, state);
    if (outcome.kind == StepOutcome::Kind::NewMatch) return MatchEnd::Abandoned;
    if (outcome.kind == StepOutcome::Kind::Quit) {
      // No farewell: end_program restores the start-up mode, clearing it all.
      state.flow = FlowState::Ended;
      pc.end_program();
    }
    state.flow = FlowState::CrashSequence;
    if (crash_sequence(pc, state) == CrashResult::MatchOver) return MatchEnd::Won;
  }
}

// Match after match until the program ends; `at_prompt` as for play_rounds,
// the match under way then going on from its scores.
[[noreturn]] void play_matches(services::Machine& pc, GameState& state, bool at_prompt) {
  for (;;) {
    if (!at_prompt) {
      state.flow = FlowState::MatchStart;
      match_start(state);
    }
    const MatchEnd end = play_rounds(pc, state, at_prompt);
    at_prompt = false;
    if (end == MatchEnd::Abandoned) continue;

    state.flow = FlowState::FinalScore;
    final_score(pc, state);
    state.flow = FlowState::ReplayQuestion;
    if (replay_question(pc, state) == ReplayAnswer::PlayAgain) continue;

    state.flow = FlowState::ExitSequence;
    exit_sequence(pc);
    state.flow = FlowState::Ended;
    pc.end_program();
  }
}

}  // namespace

void start_up(services::Machine& pc, GameState& state) {
  pc.hide_key_line();
  pc.set_graphics_screen();
  pc.clear_screen();
  // The outline and then the centre: the nine pixels of the trail stamp.
  pc.draw_line(1, 1, 3, 1, 1);
  pc.draw_line(3, 1, 3, 3, 1);
  pc.draw_line(3, 3, 1, 3, 1);
  pc.draw_line(1, 3, 1, 1, 1);
  pc.set_pixel(2, 2, 1);
  state.trail_block = pc.capture_block(1, 1, 3, 3);
  pc.clear_screen();
}

void match_start(GameState& state) {
  state.scores = MatchScores{};
}

void run_game(services::Machine& pc, GameState& state) {
  state.flow = FlowState::StartUp;
  start_up(pc, state);

  // The title and the question come once per run, before the first match.
  state.flow = FlowState::TitleScreen;
  state.answer_key = title_screen(pc);
  if (asks_for_instructions(state.answer_key)) {
    state.flow = FlowState::InstructionsPage;
    state.answer_key = instructions_page(pc);
  }

  play_matches(pc, state, false);
}

void resume_at_start_prompt(services::Machine& pc, GameState& state) {
  play_matches(pc, state, true);
}

}  // namespace game
