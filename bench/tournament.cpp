// The tournament as a program of its own (bench/tournament builds and runs
// it); `zepra --tournament` is the same. See src/tournament/tournament.hpp.
#include "tournament/tournament.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tournament::run_tournament(args, std::cout, std::cerr);
}
