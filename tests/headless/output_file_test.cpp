// Atomic output files: written whole, replacing what was there, and on
// failure neither the target nor a temporary file is left behind.
#include "hosts/common/output_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.hpp"

namespace {

using hosts::common::OutputError;
using hosts::common::write_file_atomically;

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

}  // namespace
