// Output files. Atomic ones: written whole, replacing what was there, and on
// failure neither the target nor a temporary file is left behind. New ones
// (a player's screenshots): never replacing anything, each under the first
// free name.
#include "hosts/common/output_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.hpp"

namespace {

using hosts::common::OutputError;
using hosts::common::write_file_atomically;
using hosts::common::write_new_file;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OutputFile, WritesTheBytesAndReplacesAnEarlierFileLeavingNoTemporary) {
  TempFolder folder;
  const std::string path = folder.file("shot.png");
  write_file_atomically(path, std::string("first\0bytes", 11));
  EXPECT_EQ(contents(path), std::string("first\0bytes", 11));
  write_file_atomically(path, "second");
  EXPECT_EQ(contents(path), "second");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"shot.png"});
}

TEST(OutputFile, FailureNamesThePathAndLeavesNothingBehind) {
  TempFolder folder;
  const std::string missing = folder.file("no-such-folder/a.json");
  try {
    write_file_atomically(missing, "x");
    FAIL() << "wrote into a missing folder";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + missing + ": No such file or directory");
  }
  // A folder where the file should be: the rename fails after the write.
  std::filesystem::create_directory(folder.file("taken"));
  EXPECT_THROW(write_file_atomically(folder.file("taken"), "x"), OutputError);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"taken"});
}

TEST(NewFile, TakesTheFirstFreeNameAndLeavesEveryOldFileAsItWas) {
  TempFolder folder;
  std::ofstream(folder.file("shot-2.png")) << "older";
  EXPECT_EQ(write_new_file(folder.path().string(), "shot", ".png", "a"), folder.file("shot.png"));
  // shot-2 is taken by a file written before: the next free name is shot-3.
  EXPECT_EQ(write_new_file(folder.path().string(), "shot", ".png", "b"), folder.file("shot-3.png"));
  EXPECT_EQ(write_new_file(folder.path().string(), "shot", ".png", "c"), folder.file("shot-4.png"));
  EXPECT_EQ(contents(folder.file("shot.png")), "a");
  EXPECT_EQ(contents(folder.file("shot-2.png")), "older");
  EXPECT_EQ(contents(folder.file("shot-3.png")), "b");
  EXPECT_EQ(contents(folder.file("shot-4.png")), "c");
}

TEST(NewFile, AFolderThatCannotTakeItIsNamedInTheError) {
  TempFolder folder;
  const std::string missing = folder.file("gone");
  try {
    write_new_file(missing, "shot", ".png", "x");
    FAIL() << "wrote into a missing folder";
  } catch (const OutputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot write " + missing + "/shot.png: No such file or directory");
  }
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
