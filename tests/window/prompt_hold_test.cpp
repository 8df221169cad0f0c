// The window holds an answered prompt once, however many ignored keys a
// source typed at it, and holds every new prompt again.
#include "hosts/sdl/prompt_hold.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct HoldCase {
  const char* name;
  std::vector<std::uint64_t> revisions;  // the display revision at each answered rest
  std::vector<bool> held;
};

class PromptHoldTest : public testing::TestWithParam<HoldCase> {};

TEST_P(PromptHoldTest, HoldsEachPromptOnce) {
  hosts::sdl::PromptHold hold;
  std::vector<bool> held;
  for (const std::uint64_t revision : GetParam().revisions) held.push_back(hold.hold_now(revision));
  EXPECT_EQ(held, GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Rests, PromptHoldTest,
    testing::Values(
        // Fifteen ignored keys at the replay question, then N: one hold.
        HoldCase{"IgnoredKeysAtOnePrompt",
                 std::vector<std::uint64_t>(16, 870),
                 {true, false, false, false, false, false, false, false, false, false, false, false,
                  false, false, false, false}},
        HoldCase{"EachNewPrompt", {3, 9, 41}, {true, true, true}},
        HoldCase{"BackToAPromptAfterAnother", {3, 3, 9, 9, 12}, {true, false, true, false, true}},
        HoldCase{"TheVeryFirstRevision", {0, 0}, {true, false}}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

}  // namespace
