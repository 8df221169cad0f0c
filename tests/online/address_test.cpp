// --host and --join texts, and the input delay a round trip asks for.
#include "online/address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "online/session.hpp"

namespace {

using online::Place;

// One text to parse: listening chooses the parser for a host or for a joiner, and an empty place
// means that the text must be refused.
struct PlaceCase {
  bool listening;
  const char* text;
  std::optional<Place> place;
};

TEST(Address, ReadsPlacesAndRefusesOthers) {
  // A bare "7000" is a port when listening, with the address left empty, while a bare
  // "example.org" is a host when joining and gets the default port. Ports 0 and 65536 fall just
  // outside the range, and "0x50" shows that only decimal digits count.
  const PlaceCase cases[] = {
      {true, "7000", Place{"", 7000}},
      {true, "127.0.0.1:7000", Place{"127.0.0.1", 7000}},
      {true, "0", std::nullopt},
      {true, "65536", std::nullopt},
      {true, "port", std::nullopt},
      {true, "::1:7000", std::nullopt},
      {true, "a b:7000", std::nullopt},
      {false, "example.org", Place{"example.org", online::kDefaultPort}},
      {false, "10.0.0.2:80", Place{"10.0.0.2", 80}},
      {false, "host:", std::nullopt},
      {false, ":7000", std::nullopt},
      {false, "host:0x50", std::nullopt},
  };
  for (const PlaceCase& c : cases) {
    std::string error;
    const std::optional<Place> place = c.listening ? online::parse_listen_place(c.text, error)
                                                   : online::parse_join_place(c.text, error);
    EXPECT_EQ(place, c.place) << c.text;
    // A message must be there exactly when the text is refused; the string is new for each case,
    // so no earlier message can linger.
    EXPECT_EQ(error.empty(), c.place.has_value()) << c.text << ": " << error;
  }
}

TEST(Address, TheInputDelayFollowsTheRoundTripAndTheLoss) {
  struct DelayCase {
    double round_trip_ms;
    int loss_permille;
    int steps;
  };
  // Without loss, 80 ms still gives 1 step, 100 ms gives 2 and 300 ms gives 4. A loss of 50 per
  // mille adds one step to the same round trip, and ten seconds gives no more than 10.
  const DelayCase cases[] = {
      {0, 0, 1},   {60, 0, 1}, {80, 0, 1},  {100, 0, 2},  {160, 0, 2},
      {300, 0, 4}, {0, 50, 2}, {80, 50, 2}, {160, 50, 3}, {10'000, 0, 10},
  };
  for (const DelayCase& c : cases) {
    EXPECT_EQ(online::Session::delay_steps_for(c.round_trip_ms, c.loss_permille), c.steps)
        << c.round_trip_ms << " ms, " << c.loss_permille << " per mille";
  }
}

}  // namespace
