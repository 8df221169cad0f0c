// The message fuzzer's running pair on its seeds and on sequences made to
// show a fault: whatever comes, the rules of lockstep_pair.hpp hold, and a
// key for the host's cycle sent as the joiner's is refused, never placed.
#include "fuzz/lockstep_pair.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "online/wire.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The pair's operations (lockstep_pair.cpp).
enum Op : std::uint8_t {
  kHostTypes = 0,
  kJoinerTypes = 1,
  kHostSteps = 2,
  kJoinerSteps = 3,
  kToJoiner = 4,
  kToHost = 5,
  kForeign = 8
};

void add_foreign(Bytes& ops, const online::Message& message) {
  const Bytes bytes = online::encode(message);
  ops.push_back(kForeign);
  ops.push_back(static_cast<std::uint8_t>(bytes.size() & 0xff));
  ops.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
  ops.insert(ops.end(), bytes.begin(), bytes.end());
}

online::WireEvent key(char code) {
  online::WireEvent event;
  event.keystroke = services::Keystroke::character(static_cast<std::uint8_t>(code));
  event.target_ns = 50'000'000;
  return event;
}

online::Update progress_to(std::int64_t progress_ns, std::uint32_t events_sent,
                           std::vector<online::WireEvent> recent = {}) {
  online::Update update;
  update.progress_ns = progress_ns;
  update.events_sent = events_sent;
  update.update_number = 1;
  update.recent = std::move(recent);
  return update;
}

TEST(LockstepPair, EverySeedKeepsTheRules) {
  const std::filesystem::path seeds =
      std::filesystem::path(ZEPRA_SOURCE_DIR) / "fuzz/message-corpus";
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(online::play_lockstep_pair(bytes).broken, "") << entry.path();
    ++played;
  }
  EXPECT_GT(played, 0) << "no seeds in " << seeds;
}

TEST(LockstepPair, HonestPlayIsNeverRefused) {
  Bytes ops = {kHostTypes, 0, kJoinerTypes, 0, kToJoiner, kToHost};
  for (int step = 0; step < 20; ++step) {
    ops.insert(ops.end(), {kHostSteps, kJoinerSteps, kToJoiner, kToHost});
    if (step % 3 == 0) ops.insert(ops.end(), {kHostTypes, 3, kJoinerTypes, 2});
  }
  const online::PairVerdict verdict = online::play_lockstep_pair(ops);
  EXPECT_EQ(verdict.broken, "");
  EXPECT_FALSE(verdict.refused);
}

struct ForeignCase {
  const char* name;
  std::vector<online::Message> messages;
};

void PrintTo(const ForeignCase& foreign, std::ostream* out) {
  *out << foreign.name;
}

class ForeignKeys : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignKeys, AreRefusedBeforeTheHostPlacesThem) {
  Bytes ops;
  for (const online::Message& message : GetParam().messages) add_foreign(ops, message);
  for (int step = 0; step < 4; ++step) ops.push_back(kHostSteps);
  const online::PairVerdict verdict = online::play_lockstep_pair(ops);
  EXPECT_EQ(verdict.broken, "");
  EXPECT_TRUE(verdict.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Online, ForeignKeys,
    testing::Values(ForeignCase{"InABatch",
                                {online::EventBatch{1, {key('8'), key('W')}},
                                 progress_to(1'000'000'000, 2)}},
                    ForeignCase{"RepeatedInAnUpdate", {progress_to(1'000'000'000, 1, {key('D')})}}),
    [](const testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

}  // namespace
