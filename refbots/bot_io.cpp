// The protocol loop of the reference bots.
#include "bot_io.hpp"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace refbot {

namespace {

// A missing or mistyped field throws, and run_bot's catch then ends the run with status 1.
Cycle cycle_from(const nlohmann::json& line) {
  return {line.at("x").get<int>(), line.at("y").get<int>(), line.at("direction").get<int>(),
          line.at("speed").get<int>()};
}

}  // namespace

// One less than the direction indexes the row: player 2 going down (3) gets index 2, key '2'. The
// mask keeps the index within 0 to 3, and any player but 2 gets the first row.
char direction_key(int player, int direction) {
  static constexpr char kKeys[2][4] = {{'W', 'D', 'Z', 'A'}, {'8', '6', '2', '4'}};
  return kKeys[player == 2 ? 1 : 0][(direction - 1) & 3];
}

int run_bot(Brain& brain) {
  // Kept between lines, since a step only patches what the lines before it left.
  Picture picture;
  int player = 1;
  std::string text;
  while (std::getline(std::cin, text)) {
    try {
      const nlohmann::json line = nlohmann::json::parse(text);
      const std::string event = line.at("event").get<std::string>();
      if (event == "round") {
        player = line.at("player").get<int>();
        const nlohmann::json& rows = line.at("pixels");
        for (int y = 0; y < kHeight && y < static_cast<int>(rows.size()); ++y) {
          const std::string& row = rows[static_cast<std::size_t>(y)].get_ref<const std::string&>();
          for (int x = 0; x < kWidth && x < static_cast<int>(row.size()); ++x) {
            // The digit '0' becomes colour 0, which counts as free.
            picture.set(x, y, static_cast<std::uint8_t>(row[static_cast<std::size_t>(x)] - '0'));
          }
        }
        brain.new_round(player);
      } else if (event == "step") {
        // Applied before the brain is asked, so it decides on the patched picture.
        for (const nlohmann::json& change : line.at("changed")) {
          picture.set(change.at(0).get<int>(), change.at(1).get<int>(),
                      static_cast<std::uint8_t>(change.at(2).get<int>()));
        }
        const char key = brain.decide(picture, cycle_from(line.at("you")),
                                      cycle_from(line.at("opponent")), player);
        std::printf("%c\n", key == 0 ? '-' : key);
        // Piped output is buffered, so without this the answer could wait here while the loop
        // blocks on the next line.
        std::fflush(stdout);
      }
    } catch (const nlohmann::json::exception& error) {
      std::fprintf(stderr, "refbot: a line it cannot read: %s\n", error.what());
      return 1;
    }
  }
  return 0;
}

}  // namespace refbot
