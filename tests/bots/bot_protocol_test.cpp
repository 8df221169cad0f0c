// The protocol's lines as a bot reads them, and a bot's answers as we read
// them: which keys it may type, which answers are malformed.
#include "bots/bot_protocol.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bots/picture_copy.hpp"
#include "services/machine.hpp"

namespace {

using bots::Answer;
using services::Keystroke;

// The whole line is compared as text, so the order of the names, the lack of spaces and the
// closing newline are all fixed. The opponent's direction 4 and speed 3 differ, so a swap of those
// two fields would show there; with the first cycle's 2 and 2 it would not.
TEST(BotLinesTest, AStepLineHoldsBothCyclesAndTheChangesInOrder) {
  const game::Cycle you{72, 100, 2, 2, 0};
  const game::Cycle opponent{228, 100, 4, 3, 0};
  // The changes keep the order they were given in: x 71 comes before x 5, so sorting them would
  // fail here.
  EXPECT_EQ(bots::step_line(2, you, opponent, {{71, 99, 1}, {5, 6, 0}}),
            R"({"event":"step","step":2,"you":{"x":72,"y":100,"direction":2,"speed":2},)"
            R"("opponent":{"x":228,"y":100,"direction":4,"speed":3},)"
            R"("changed":[[71,99,1],[5,6,0]]})"
            "\n");
}

TEST(BotLinesTest, ARoundLineHoldsThePictureRowByRow) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_graphics_screen();
  // Two opposite corners: the last pixel of the first row and the first pixel of the last. Mixing
  // up x and y, or writing the rows bottom up, would move them.
  machine.set_pixel(319, 0, 3);
  machine.set_pixel(0, 199, 2);
  const std::string line = bots::round_line(4, 2, {7, 9}, machine.display());
  // Checked on the raw text, because the JSON parser skips white space after the value and would
  // not miss the newline.
  ASSERT_EQ(line.back(), '\n');
  const nlohmann::json json = nlohmann::json::parse(line);
  EXPECT_EQ(json["event"], "round");
  EXPECT_EQ(json["round"], 4);
  EXPECT_EQ(json["player"], 2);
  EXPECT_EQ(json["scores"], nlohmann::json::array({7, 9}));
  // The rows are indexed below, and indexing a const JSON array past its end is undefined, so a
  // wrong count has to stop the test here.
  ASSERT_EQ(json["pixels"].size(), 200u);
  // One digit a pixel: 319 zeros and the 3 make the 320 of a row.
  EXPECT_EQ(json["pixels"][0], std::string(319, '0') + "3");
  EXPECT_EQ(json["pixels"][199], "2" + std::string(319, '0'));
  EXPECT_EQ(bots::crash_line(2, {8, 0}), "{\"event\":\"crash\",\"crasher\":2,\"scores\":[8,0]}\n");
}

TEST(PictureCopyTest, ListsEachChangeOnceAndThenNothing) {
  services::NullHost host;
  services::Machine machine(host);
  machine.set_graphics_screen();
  bots::PictureCopy copy;
  copy.take(machine.display());
  machine.set_pixel(10, 20, 1);
  machine.set_pixel(3, 30, 2);
  machine.set_pixel(4, 30, 2);
  machine.set_pixel(4, 30, 0);  // back as it was: no change to tell
  // The pixel at (10, 20) comes before the one at (3, 30), so the list is not ordered by x.
  EXPECT_EQ(copy.changes(machine.display()),
            (std::vector<bots::ChangedPixel>{{10, 20, 1}, {3, 30, 2}}));
  // Asking for the changes also brings the copy up to date; otherwise the same two pixels would be
  // listed again.
  EXPECT_TRUE(copy.changes(machine.display()).empty());
}

struct AnswerCase {
  const char* line;
  Answer::Kind kind;
  // Compared only when the answer is a key; the other cases leave it empty.
  Keystroke keystroke;
};

class AnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, ReadsAsExpected) {
  const Answer answer = bots::read_answer(GetParam().line);
  EXPECT_EQ(answer.kind, GetParam().kind) << answer.problem;
  if (answer.kind == Answer::Kind::Key) {
    EXPECT_EQ(answer.keystroke, GetParam().keystroke);
  }
  if (answer.kind == Answer::Kind::Malformed) {
    EXPECT_FALSE(answer.problem.empty());
  }
}

// Spaces and a carriage return around a key are dropped, but a space between two keys makes the
// answer malformed. Case is kept, so 'w' and 'W' are different keystrokes. An empty line is not
// the same as "-": passing has to be said.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    testing::Values(AnswerCase{"-", Answer::Kind::NoKey, {}},
                    AnswerCase{"W", Answer::Kind::Key, Keystroke::character('W')},
                    AnswerCase{" 8 \r", Answer::Kind::Key, Keystroke::character('8')},
                    AnswerCase{"w", Answer::Kind::Key, Keystroke::character('w')},
                    AnswerCase{"Up", Answer::Kind::Key, Keystroke::extended(72)},
                    AnswerCase{"code:69", Answer::Kind::Key, Keystroke::character('E')},
                    AnswerCase{"break", Answer::Kind::Break, {}},
                    AnswerCase{"", Answer::Kind::Malformed, {}},
                    AnswerCase{"W D", Answer::Kind::Malformed, {}},
                    AnswerCase{"--", Answer::Kind::Malformed, {}},
                    AnswerCase{"{\"key\":\"W\"}", Answer::Kind::Malformed, {}},
                    AnswerCase{"code:0", Answer::Kind::Malformed, {}}));

TEST(OwnKeysTest, EachCycleHasItsSixKeysAndNoOthers) {
  const std::string player1 = "WZADQE";
  const std::string player2 = "824679";
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = 1; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const Keystroke key = Keystroke::character(static_cast<std::uint8_t>(code));
    // Lower-case letters fail this test: 'w' is a readable answer above, yet it is not player 1's
    // key.
    EXPECT_EQ(bots::is_own_key(1, key), player1.find(c) != std::string::npos) << code;
    EXPECT_EQ(bots::is_own_key(2, key), player2.find(c) != std::string::npos) << code;
  }
  // An extended key is no cycle's, whatever its scan code.
  EXPECT_FALSE(bots::is_own_key(1, Keystroke::extended('W')));
  EXPECT_FALSE(bots::is_own_key(2, Keystroke::extended('8')));
}

TEST(ShownAnswerTest, ShowsOddBytesAndCutsLongAnswers) {
  EXPECT_EQ(bots::shown_answer("Up"), "\"Up\"");
  // The quote is escaped as \x22, so it cannot be taken for the end of the shown text.
  EXPECT_EQ(bots::shown_answer(std::string("a\tb\"\xff", 5)), "\"a\\x09b\\x22\\xff\"");
  EXPECT_EQ(bots::shown_answer(std::string(50, 'x')), "\"" + std::string(40, 'x') + "...\"");
}

}  // namespace
