// Output files. Atomic ones: written whole, replacing only a regular file,
// through a fresh temporary that touches nothing already there; on failure
// neither the target nor a temporary file is left behind. Script outputs:
// inside their folder, following no link. Pending ones (the trace): the
// older file stays whole until the new one is complete. New ones (a
// player's screenshots): never replacing anything, each under the first
// free name.
#include "hosts/common/output_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "temp_folder.hpp"

namespace {

using hosts::common::FileIdentity;
using hosts::common::identify_path;
using hosts::common::OutputError;
using hosts::common::OutputFolder;
using hosts::common::PendingFile;
using hosts::common::write_file_atomically;
using hosts::common::write_new_file;

// Binary mode keeps zero bytes and line ends as they are. A file that cannot be opened gives "",
// not an error. Opening a FIFO here would block until a writer came, so call this just for names
// known to hold a regular file.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before put returns. An existing file is emptied first. A failed open goes unreported
// here.
void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// lstat looks at the name itself, not at what a link points to. The mask drops the file type bits,
// so 0100600 comes back as 0600 and can be compared with a plain chmod value.
mode_t mode_of(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(OutputFile, WritesTheBytesAndReplacesAnEarlierFileLeavingNoTemporary) {
  TempFolder folder;
  const std::string path = folder.file("shot.png");
  // The length has to be given: built from the bare literal, the string would stop at the zero
  // byte. 5 + 1 + 5 makes 11.
  write_file_atomically(path, std::string("first\0bytes", 11));
  EXPECT_EQ(contents(path), std::string("first\0bytes", 11));
  // Six bytes over eleven: if the old file were overwritten in place without being cut, its tail
  // would show in the comparison.
  write_file_atomically(path, "second");
  EXPECT_EQ(contents(path), "second");
  // The whole folder is compared, so a leftover temporary fails the test whatever its name.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"shot.png"});
}

TEST(OutputFile, AReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder.file("private.json");
  put(path, "old");
  ::chmod(path.c_str(), 0600);
  write_file_atomically(path, "new");
  EXPECT_EQ(contents(path), "new");
  // The bytes arrive in a fresh file, which would have a mode of its own unless the old one's were
  // carried over. The explicit chmod makes the expected value independent of the umask.
  EXPECT_EQ(mode_of(path), 0600u);
}

// What lies at the target, or where the old fixed temporary name was.
struct Hostile {
  // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
  // and underscores.
  const char* name;
  // Sets the scene in the folder; the target is always "out.json".
  std::function<void(const TempFolder&)> set_up;
  // Must not be null: its first character is read to tell the two outcomes apart.
  const char* reason;  // the end of the message, or "" when the write succeeds
  // Files whose contents must be the same afterwards, with those contents.
  std::vector<std::pair<std::string, std::string>> untouched;
};

// GoogleTest finds this overload through the namespace of Hostile, so it has to stay beside the
// struct. Failures then show the scene's name instead of raw bytes.
void PrintTo(const Hostile& c, std::ostream* out) {
  *out << c.name;
}

class HostileTest : public testing::TestWithParam<Hostile> {};

// One body serves refusals and successes. It lists the folder once the scene is set, tries the
// write, then expects the same list again, with out.json added if the write went through.
TEST_P(HostileTest, TouchesNoFileButTheTarget) {
  const Hostile& c = GetParam();
  TempFolder folder;
  // The link scenes point here. A write that followed a link would put "{}" in place of this text.
  put(folder.file("victim"), "precious");
  c.set_up(folder);
  // Taken after the scene is set and before the write, so the scene's own links and FIFOs count as
  // expected names.
  std::vector<std::string> names = folder.names();
  const std::string target = folder.file("out.json");
  std::string reason;
  try {
    write_file_atomically(target, "{}");
  } catch (const OutputError& error) {
    reason = error.what();
    const std::string start = "cannot write " + target + ": ";
    // A message shorter than the prefix would make the substr below throw, so a mismatch has to
    // end the test here.
    ASSERT_EQ(reason.substr(0, start.size()), start);
    reason = reason.substr(start.size());
  }
  // After a successful write reason is still empty, so this one comparison catches both an
  // unexpected refusal and a refusal that did not come.
  EXPECT_EQ(reason, c.reason);
  if (*c.reason == '\0') {
    struct stat status {};
    // With stat, a link to a regular file would pass the S_ISREG check; lstat shows what really
    // lies at the name.
    ASSERT_EQ(::lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(contents(target), "{}");
  }
  EXPECT_EQ(contents(folder.file("victim")), "precious");
  // Scenes with a FIFO leave this list empty, because reading one would block. That the FIFO
  // survives shows in the list of names instead.
  for (const auto& [name, text] : c.untouched) EXPECT_EQ(contents(folder.file(name)), text) << name;
  // No temporary file is left behind, whatever happened.
  if (*c.reason == '\0' && std::find(names.begin(), names.end(), "out.json") == names.end()) {
    // The lists are compared in order, so the new name must be sorted in: notes.tmp and victim
    // become notes.tmp, out.json, victim.
    names.push_back("out.json");
    std::sort(names.begin(), names.end());
  }
  EXPECT_EQ(folder.names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, HostileTest,
    testing::Values(
        Hostile{"LinkAtTheTarget",
                [](const TempFolder& f) {
                  // The link's target is relative, so it resolves in the link's own folder and
                  // means this scene's victim, whatever the working directory.
                  std::filesystem::create_symlink("victim", f.file("out.json"));
                },
                "it is a symbolic link, and zepra replaces only regular files",
                {}},
        Hostile{"FolderAtTheTarget",
                [](const TempFolder& f) { std::filesystem::create_directory(f.file("out.json")); },
                "it is a folder",
                {}},
        Hostile{"FifoAtTheTarget",
                [](const TempFolder& f) { ::mkfifo(f.file("out.json").c_str(), 0600); },
                "it is not a regular file (a device, FIFO or socket), and zepra replaces only "
                "regular files",
                {}},
        // The temporary name is fresh: what sits under the old fixed one is
        // neither followed, nor opened (a FIFO would hang), nor removed.
        Hostile{"LinkAtTheOldTemporaryName",
                [](const TempFolder& f) {
                  std::filesystem::create_symlink("victim", f.file("out.json.tmp"));
                },
                "",
                {}},
        Hostile{"FifoAtTheOldTemporaryName",
                [](const TempFolder& f) { ::mkfifo(f.file("out.json.tmp").c_str(), 0600); },
                "",
                {}},
        Hostile{"NotesBesideTheTarget",
                [](const TempFolder& f) { put(f.file("notes.tmp"), "my notes"); },
                "",
                {{"notes.tmp", "my notes"}}}),
    [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// The reasons quote the temporary folder's path, which is not known until the test runs; hence the
// % to be filled in.
struct BadFolder {
  const char* name;
  const char* path;    // under the temporary folder
  const char* reason;  // after "cannot write FOLDER/PATH: ", with FOLDER/ put in for %
};

TEST(OutputFile, AFolderThatIsNotThereOrIsAFileIsSaidSo) {
  TempFolder folder;
  put(folder.file("plain"), "x");
  const BadFolder cases[] = {
      {"Missing", "gone/a.json", "no such folder %gone"},
      {"AFile", "plain/a.json", "%plain is not a folder"},
  };
  for (const BadFolder& c : cases) {
    const std::string path = folder.file(c.path);
    std::string reason = c.reason;
    // Each reason needs one %, or find gives npos and replace throws. "no such folder %gone" turns
    // into "no such folder " plus the folder's path, a slash and "gone".
    reason.replace(reason.find('%'), 1, folder.path().string() + "/");
    try {
      write_file_atomically(path, "x");
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL would
      // leave the test.
      ADD_FAILURE() << c.name << ": written";
    } catch (const OutputError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot write " + path + ": " + reason) << c.name;
    }
  }
  // Neither was the missing folder created on the way, nor a temporary left beside the plain file.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plain"});
}

// Script outputs, relative to one folder.
struct FolderCase {
  const char* name;
  // Kept exactly as a script would spell it, since the messages quote it unchanged, dots and
  // double slashes included.
  const char* relative;
  const char* message;  // the whole message, or "" when it is written
};

class OutputFolderTest : public testing::TestWithParam<FolderCase> {};

void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

// The folder outside can be reached from base just through the two links, so a write that followed
// either would change its victim or its list of names.
TEST_P(OutputFolderTest, WritesInsideAndFollowsNoLink) {
  const FolderCase& c = GetParam();
  TempFolder outside;
  put(outside.file("victim"), "precious");
  TempFolder base;
  std::filesystem::create_directory(base.file("shots"));
  std::filesystem::create_directory_symlink(outside.path(), base.file("elsewhere"));
  std::filesystem::create_symlink(outside.file("victim"), base.file("shots/link.png"));
  put(base.file("notes"), "n");
  const OutputFolder folder(base.path().string());
  std::string message;
  try {
    folder.write(c.relative, "PNG");
  } catch (const OutputError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, c.message);
  // The problem is found before the run as well, except a missing folder.
  const std::string before = folder.problem_with(c.relative);
  // For gone/a.png write refuses but problem_with answers "", so an empty answer does not promise
  // that the write will succeed. For the written cases the file already exists by now, and a
  // regular file in the way is no problem.
  if (*c.message != '\0' && std::string(c.message).find("no such folder") == std::string::npos) {
    EXPECT_EQ(before, c.message);
  } else {
    EXPECT_EQ(before, "");
  }
  EXPECT_EQ(contents(outside.file("victim")), "precious");
  EXPECT_EQ(outside.names(), std::vector<std::string>{"victim"});
  if (*c.message == '\0') {
    // The system resolves the spelling here: ./shots//a.png opens the same file as shots/a.png.
    EXPECT_EQ(contents(base.file(c.relative)), "PNG");
  }
}

// ClimbingOut shows why one ".." is not enough to test: shots/.. is still the output folder, and
// the second ".." leaves it. Absolute has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Paths, OutputFolderTest,
    testing::Values(
        FolderCase{"Plain", "a.png", ""}, FolderCase{"InASubfolder", "shots/a.png", ""},
        FolderCase{"WithDotParts", "./shots//a.png", ""},
        FolderCase{"LinkOnTheWay", "elsewhere/victim",
                   "cannot write elsewhere/victim: elsewhere is a symbolic link, and output paths "
                   "follow none"},
        FolderCase{"LinkAtTheEnd", "shots/link.png",
                   "cannot write shots/link.png: it is a symbolic link, and zepra replaces only "
                   "regular files"},
        FolderCase{"MissingFolder", "gone/a.png", "cannot write gone/a.png: no such folder gone"},
        FolderCase{"FileOnTheWay", "notes/a.png",
                   "cannot write notes/a.png: notes is not a folder"},
        FolderCase{"ClimbingOut", "shots/../../a.png",
                   "cannot write shots/../../a.png: only a path inside the output folder is "
                   "written"},
        FolderCase{"Absolute", "/tmp/a.png",
                   "cannot write /tmp/a.png: only a relative path inside the output folder is "
                   "written"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(OutputFolder, AMissingOrPlainFolderIsRefused) {
  TempFolder base;
  put(base.file("plain"), "x");
  // The folder is checked in the constructor, so a bad one is reported before any write is asked
  // for.
  EXPECT_THROW(OutputFolder(base.file("gone")), OutputError);
  EXPECT_THROW(OutputFolder(base.file("plain")), OutputError);
}

TEST(PendingFile, TheOlderFileStaysWholeUntilTheNewOneIsCommitted) {
  TempFolder folder;
  const std::string path = folder.file("trace.jsonl");
  put(path, "old line\n");
  {
    PendingFile pending(path);
    pending.stream() << "new line\n";
    // Without the flush the new line might still sit in the stream's buffer, and finding the old
    // text at the target would prove nothing.
    pending.stream().flush();
    EXPECT_EQ(contents(path), "old line\n");
    pending.commit();
  }
  EXPECT_EQ(contents(path), "new line\n");
  {
    // Going out of scope without commit has to drop the new text and its temporary. The target
    // keeps what the first block committed, and the last check finds one name.
    PendingFile pending(path);
    pending.stream() << "lost line\n";
    // Never committed: a run that did not end.
  }
  EXPECT_EQ(contents(path), "new line\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"trace.jsonl"});
}

TEST(PendingFile, RefusesATargetThatIsNotARegularFileAtOnce) {
  TempFolder folder;
  std::filesystem::create_directory(folder.file("taken"));
  // The constructor itself must throw, so a caller learns of a bad target before producing any
  // output. The final list shows that the failed attempts left no temporary.
  EXPECT_THROW(PendingFile(folder.file("taken")), OutputError);
  EXPECT_THROW(PendingFile(folder.file("gone/t.jsonl")), OutputError);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"taken"});
}

TEST(FileIdentity, TwoNamesOfOneFileAreOneFile) {
  TempFolder folder;
  put(folder.file("a"), "x");
  // A hard link gives one file two names with different spelling, so equal identities cannot come
  // from comparing paths.
  std::filesystem::create_hard_link(folder.file("a"), folder.file("b"));
  EXPECT_EQ(identify_path(folder.file("a")), identify_path(folder.file("b")));
  EXPECT_EQ(identify_path(folder.file("a")), identify_path(folder.path().string() + "/./a"));
  // Files not yet there are told apart by folder and name.
  EXPECT_EQ(identify_path(folder.file("new")), identify_path(folder.path().string() + "//new"));
  EXPECT_NE(identify_path(folder.file("new")), identify_path(folder.file("other")));
  EXPECT_NE(identify_path(folder.file("a")), identify_path(folder.file("new")));
  // With its folder missing there is nothing to tell the file by. Two such results would compare
  // equal as empty optionals, so check for nullopt before taking equality to mean one file.
  EXPECT_EQ(identify_path(folder.file("gone/x")), std::nullopt);
}

TEST(NewFile, TakesTheFirstFreeNameAndLeavesEveryOldFileAsItWas) {
  TempFolder folder;
  std::ofstream(folder.file("shot-2.png")) << "older";
  // The first name tried has no number and the second ends in -2; there is no shot-1. The full
  // path chosen is returned.
  EXPECT_EQ(write_new_file(folder.path().string(), "shot", ".png", "a"), folder.file("shot.png"));
  // shot-2 is taken by a file written before: the next free name is shot-3.
  EXPECT_EQ(write_new_file(folder.path().string(), "shot", ".png", "b"), folder.file("shot-3.png"));
  // shot, shot-2 and shot-3 are now taken, so the third write lands on shot-4.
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
    // The ending is the system's own text for ENOENT, not the "no such folder" wording of
    // write_file_atomically. The path named is the first candidate, shot.png.
    EXPECT_EQ(std::string(error.what()),
              "cannot write " + missing + "/shot.png: No such file or directory");
  }
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
