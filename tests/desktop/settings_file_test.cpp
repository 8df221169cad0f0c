// The settings file's lines: what counts as a header, an entry, a comment or
// a bad line, and that writing a value back touches only its own line.
#include "hosts/common/settings_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosts::common::SettingsDocument;
using hosts::common::SettingsLineProblem;

// For texts meant to hold no bad line: a problem fails the calling test, but the document still
// comes back. The message after << is evaluated only when the expectation fails, so front() is
// never called on an empty vector.
SettingsDocument parsed(const std::string& text) {
  std::vector<SettingsLineProblem> problems;
  SettingsDocument document = SettingsDocument::parse(text, problems);
  EXPECT_TRUE(problems.empty()) << problems.front().message;
  return document;
}

TEST(SettingsDocument, ReadsHeadersEntriesAndCommentsWhateverTheBlanksAndLineEnds) {
  const SettingsDocument document = parsed(
      "# a comment\r\n"
      "top = 1\n"
      "\n"
      "  [Window]  \r\n"
      "  Scale=3\n"
      "; another comment\n"
      "fullscreen   =   yes please  \n"
      "[keys]\n"
      "Up = 8\n"
      "empty =\n");
  using Entry = SettingsDocument::Entry;
  const std::vector<Entry> expected = {
      {"", "top", "1", 2},
      {"window", "scale", "3", 5},
      {"window", "fullscreen", "yes please", 7},
      {"keys", "up", "8", 9},
      {"keys", "empty", "", 10},
  };
  EXPECT_EQ(document.entries(), expected);
  // Lookups ignore case too, in both section and name.
  EXPECT_EQ(document.value("WINDOW", "Scale"), "3");
  EXPECT_EQ(document.value("window", "missing"), std::nullopt);
  EXPECT_EQ(document.value("keys", "scale"), std::nullopt) << "sections keep their names apart";
}

TEST(SettingsDocument, ReportsEachBadLineByNumberAndKeepsTheRest) {
  struct Case {
    const char* line;
    const char* message_part;
  };
  const Case cases[] = {
      {"just words", "expected 'name = value'"},
      {"[unclosed", "section header"},
      {"[]", "section header"},
      {"[two words]", "section header"},
      {"= 3", "not a setting's name"},
      {"two words = 3", "not a setting's name"},
  };
  for (const Case& bad : cases) {
    std::vector<SettingsLineProblem> problems;
    // The bad line always lands third, between two good ones, so the two entries expected below
    // show that parsing goes on after it.
    const SettingsDocument document = SettingsDocument::parse(
        std::string("[window]\nscale = 2\n") + bad.line + "\nmute = no\n", problems);
    // ASSERT rather than EXPECT, since problems[0] is read next.
    ASSERT_EQ(problems.size(), 1u) << bad.line;
    EXPECT_EQ(problems[0].line, 3) << bad.line;
    EXPECT_NE(problems[0].message.find(bad.message_part), std::string::npos)
        << bad.line << ": " << problems[0].message;
    EXPECT_EQ(document.entries().size(), 2u) << bad.line;
    // The bad line is written back as it stood, for the player to mend.
    EXPECT_NE(document.text().find(std::string("\n") + bad.line + "\n"), std::string::npos);
  }
}

TEST(SettingsDocument, SetRewritesTheLastEntryInPlaceAndDropsEarlierDuplicates) {
  SettingsDocument document = parsed(
      "# mine\n"
      "[window]\n"
      "scale = 2   \n"
      "fullscreen = no\n"
      "SCALE = 4\n"
      "# keep this comment\n"
      "[sound]\n"
      "mute = yes\n");
  // Of the two spellings, scale = 2 goes and SCALE = 4 becomes SCALE = 5: names match without
  // regard to case, and the surviving line keeps the player's spelling and place.
  document.set("window", "scale", "5");
  EXPECT_EQ(document.text(),
            "# mine\n"
            "[window]\n"
            "fullscreen = no\n"
            "SCALE = 5\n"
            "# keep this comment\n"
            "[sound]\n"
            "mute = yes\n");
}

TEST(SettingsDocument, SetAddsAtTheEndOfTheSectionOrAddsTheSection) {
  SettingsDocument document = parsed(
      "[window]\n"
      "scale = 2\n"
      "\n"
      "# sound below\n"
      "[sound]\n"
      "mute = yes\n");
  // Goes right after the section's last entry, ahead of the blank line and the comment that
  // introduce [sound].
  document.set("window", "fullscreen", "yes");
  document.set("keys", "preset", "arrows");
  // Set after [keys] was added at the end, so volume has to find its own section rather than the
  // end of the file.
  document.set("sound", "volume", "30");
  EXPECT_EQ(document.text(),
            "[window]\n"
            "scale = 2\n"
            "fullscreen = yes\n"
            "\n"
            "# sound below\n"
            "[sound]\n"
            "mute = yes\n"
            "volume = 30\n"
            "\n"
            "[keys]\n"
            "preset = arrows\n");
  // And from nothing at all.
  SettingsDocument empty;
  // The first section of an empty document gets no blank line before it, unlike [keys] above.
  empty.set("window", "scale", "3");
  EXPECT_EQ(empty.text(), "[window]\nscale = 3\n");
}

TEST(SettingsDocument, RemoveTakesEveryEntryOfTheName) {
  SettingsDocument document = parsed("[window]\nwidth = 1\nheight = 2\nwidth = 3\n");
  // Were only one width taken out, the other would still set a value.
  document.remove("window", "width");
  EXPECT_EQ(document.text(), "[window]\nheight = 2\n");
}

}  // namespace
