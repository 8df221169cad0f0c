// How a headless run turns the end of the program into an exit status and a
// message, and that the trace and final state survive every kind of end.
// Misbehaving programs stand in for the game here; the golden tests run the
// real one.
#include "hosts/headless/headless_session.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "hosts/common/output_file.hpp"
#include "hosts/common/script.hpp"

namespace {

using hosts::common::FileSink;
using hosts::common::MemorySink;
using hosts::common::parse_script;
using hosts::headless::HeadlessResult;
using hosts::headless::run_script;
using run::Program;
using services::Machine;
using services::ProgramEnd;

// "AB" is printed first so that the cursor stands at column 3 when row 26 is refused. The refused
// call is still traced, so it is the last line the ServiceError case expects.
void moves_the_cursor_off_the_grid(Machine& machine, game::GameState&) {
  machine.print_text("AB", false);
  machine.move_cursor(26, 1);
}
// The count is set before end_program because that call ends the run. A caller that reads 7
// afterwards got the state as it stood at the end.
void ends_normally(Machine& machine, game::GameState& state) {
  state.rounds_started = 7;
  machine.print_text("BYE", true);
  machine.end_program();
}
// No script used with this types a key, so the loop ends only when the host throws, from a poll or
// from a rest.
void waits_for_a_key(Machine& machine, game::GameState&) {
  while (machine.poll_key().empty()) machine.rest_between_polls();
  machine.end_program();
}
// The cleared screen gives the trace one line to keep before an exception that is not a ProgramEnd
// leaves the program.
void throws_something_else(Machine& machine, game::GameState&) {
  machine.clear_screen();
  throw std::out_of_range("row 99");
}
// Makes no machine call at all, so the trace stays empty and the script's key is never asked for.
void returns(Machine&, game::GameState&) {}

struct EndCase {
  const char* name;
  Program program;
  const char* script;
  int status;
  // Kept apart from the status because status 0 comes both from Normal and from HostStopped.
  ProgramEnd::Reason reason;
  // The whole message with its "zepra: " prefix, or "" where the run ends without one.
  const char* error_line;
  // Written without its newline; "" means that nothing at all was traced.
  const char* last_trace_line;
};

// GoogleTest finds this by argument type and names a failing case with it.
void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class RunEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RunEnd, GivesTheStatusAndMessageAndKeepsTheTrace) {
  const EndCase& c = GetParam();
  const auto script = parse_script(c.script, "t");
  FileSink outputs;  // nothing here writes a file that can succeed
  std::ostringstream trace;
  const HeadlessResult result = run_script(script, outputs, &trace, c.program);
  EXPECT_EQ(result.exit_status, c.status);
  EXPECT_EQ(result.end.reason, c.reason);
  EXPECT_EQ(result.error_line, c.error_line);
  // The search starts at size - 2 to step over the newline that ends the text: in "a\nb\n" it
  // starts at 2, finds the newline at 1 and leaves "b\n". With a single line rfind gives npos, and
  // adding 1 wraps to 0, which takes the whole text.
  const std::string text = trace.str();
  // The last line, or "" for an empty trace.
  const std::string last_line =
      text.empty() ? "" : text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_EQ(last_line, text.empty() ? "" : std::string(c.last_trace_line) + "\n");
  // For an empty trace the check above compares "" with "", whatever the case expects, so this one
  // catches a trace that is missing or not wanted.
  EXPECT_EQ(text.empty(), std::string(c.last_trace_line).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEnd,
    testing::Values(EndCase{"ServiceError", moves_the_cursor_off_the_grid, "", 1,
                            ProgramEnd::Reason::ServiceFailure, "zepra: Illegal function call",
                            R"({"op":"move_cursor","row":26,"column":1})"},
                    EndCase{"EndProgram", ends_normally, "", 0, ProgramEnd::Reason::Normal, "",
                            R"({"op":"end_program"})"},
                    // The pending run of empty polls is written even though the run
                    // stopped in the middle of it.
                    EndCase{"ScriptRanOut", waits_for_a_key, "wait 2", 0,
                            ProgramEnd::Reason::HostStopped, "",
                            R"({"op":"poll_key","result":"","repeat":3})"},
                    EndCase{"OutputFailed", waits_for_a_key, "\nshot /nonexistent-folder/a.png", 2,
                            ProgramEnd::Reason::HostStopped,
                            "zepra: t:2: cannot write /nonexistent-folder/a.png: no such folder "
                            "/nonexistent-folder",
                            ""},
                    EndCase{"SomethingElseThrown", throws_something_else, "", 1,
                            ProgramEnd::Reason::ServiceFailure, "zepra: internal error: row 99",
                            R"({"op":"clear_screen"})"},
                    EndCase{"ProgramReturned", returns, "key N", 1,
                            ProgramEnd::Reason::ServiceFailure,
                            "zepra: internal error: the program returned without ending", ""}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The message is printed where the cursor was left, right behind "AB".
TEST(RunEnd, TheServiceErrorMessageStandsOnTheScreenOfTheFinalState) {
  const auto script = parse_script("", "t");
  MemorySink outputs;
  const HeadlessResult result = run_script(script, outputs, nullptr, moves_the_cursor_off_the_grid);
  std::string row;
  // 23 columns are the 2 of "AB" and the 21 of the message.
  for (int column = 1; column <= 23; ++column) row += result.display.cell(1, column).character;
  EXPECT_EQ(row, "ABIllegal function call");
}

TEST(RunEnd, TheGameStateIsKeptForTheCaller) {
  const auto script = parse_script("", "t");
  MemorySink outputs;
  EXPECT_EQ(run_script(script, outputs, nullptr, ends_normally).state.rounds_started, 7);
}

}  // namespace
