// The key script parser: what each kind of line turns into, which lines are
// refused with which message and line number, and that every keystroke's
// spelling reads back to the same keystroke (a recorded match must replay).
#include "hosts/common/script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosts::common::format_command;
using hosts::common::keystroke_from_spelling;
using hosts::common::parse_script;
using hosts::common::ScriptCommand;
using hosts::common::ScriptError;
using hosts::common::spelling_of;
using services::Keystroke;
using Kind = ScriptCommand::Kind;

// The line number keeps its default here and in the helpers below; the tests fill it in once they
// know where the command stands in the text.
ScriptCommand key(Keystroke keystroke) {
  ScriptCommand command;
  command.kind = Kind::Key;
  command.keystroke = keystroke;
  return command;
}
ScriptCommand of_kind(Kind kind) {
  ScriptCommand command;
  command.kind = kind;
  return command;
}
// Polls and moments share the field `count`, and the kind alone tells them apart. A wait of 5
// polls and one of 5 moments must therefore compare as different commands.
ScriptCommand wait(std::uint64_t polls) {
  ScriptCommand command = of_kind(Kind::Wait);
  command.count = polls;
  return command;
}
ScriptCommand wait_moments(std::uint64_t moments) {
  ScriptCommand command = of_kind(Kind::WaitMoments);
  command.count = moments;
  return command;
}
// A shot or dump: the command, and the file name it keeps beside it.
struct FileCommand {
  ScriptCommand command;
  std::string name;
};
// A ScriptCommand does not carry the file name itself; the parsed script gives it out through
// file_of. The expected name therefore travels beside the command.
FileCommand file(Kind kind, std::string name) {
  return {of_kind(kind), std::move(name)};
}

struct GoodLine {
  // Two constructors let the tables below give either a plain command or one with a file in the
  // same braces. With a plain command `file` stays empty.
  GoodLine(const char* text, ScriptCommand command) : line(text), expected(command) {}
  GoodLine(const char* text, FileCommand command)
      : line(text), expected(command.command), file(std::move(command.name)) {}
  const char* line;
  ScriptCommand expected;
  std::string file;  // the file of a shot or dump
};

// PrintToString quotes the text and escapes tabs and carriage returns, which would otherwise be
// invisible in a failure message.
void PrintTo(const GoodLine& c, std::ostream* out) {
  *out << testing::PrintToString(c.line);
}

class GoodLineTest : public testing::TestWithParam<GoodLine> {};

TEST_P(GoodLineTest, ParsesToTheCommand) {
  const GoodLine& c = GetParam();
  const auto script = parse_script(c.line, "t");
  // An ASSERT, because the lines below read the first command and there may be none.
  ASSERT_EQ(script.commands.size(), 1u) << c.line;
  ScriptCommand expected = c.expected;
  expected.line = 1;
  EXPECT_EQ(script.commands[0], expected) << c.line;
  if (expected.writes_file()) {
    EXPECT_EQ(script.file_of(script.commands[0]), c.file) << c.line;
  }
}

// Points the cases fix: key names such as Enter are read in any case, while a single letter keeps
// its own, so y is not Y. A '#' starts a comment at the beginning of a word, but inside one, as in
// out/a#b.png, it belongs to the word. Carriage returns at the end go the way of blanks, even when
// mixed with them. A wait of 0 is a valid command, and "polls" may be written out or left away.
INSTANTIATE_TEST_SUITE_P(
    Commands, GoodLineTest,
    testing::Values(GoodLine{"key D", key(Keystroke::character('D'))},
                    GoodLine{"key y", key(Keystroke::character('y'))},
                    GoodLine{"key 8", key(Keystroke::character('8'))},
                    GoodLine{"  key\tW  ", key(Keystroke::character('W'))},
                    // '#' right after key is the key, not a comment; a later one is.
                    GoodLine{"key #", key(Keystroke::character('#'))},
                    GoodLine{"key # # the hash key", key(Keystroke::character('#'))},
                    GoodLine{"key ~", key(Keystroke::character('~'))},
                    GoodLine{"key Space", key(Keystroke::character(32))},
                    GoodLine{"key Enter", key(Keystroke::character(13))},
                    GoodLine{"key enter", key(Keystroke::character(13))},
                    GoodLine{"key Esc", key(Keystroke::character(27))},
                    GoodLine{"key Backspace", key(Keystroke::character(8))},
                    GoodLine{"key Tab", key(Keystroke::character(9))},
                    GoodLine{"key F1", key(Keystroke::extended(59))},
                    GoodLine{"key F10", key(Keystroke::extended(68))},
                    GoodLine{"key Up", key(Keystroke::extended(72))},
                    GoodLine{"key Down", key(Keystroke::extended(80))},
                    GoodLine{"key Left", key(Keystroke::extended(75))},
                    GoodLine{"key Right", key(Keystroke::extended(77))},
                    GoodLine{"key Home", key(Keystroke::extended(71))},
                    GoodLine{"key End", key(Keystroke::extended(79))},
                    GoodLine{"key PgUp", key(Keystroke::extended(73))},
                    GoodLine{"key PgDn", key(Keystroke::extended(81))},
                    GoodLine{"key Ins", key(Keystroke::extended(82))},
                    GoodLine{"key Del", key(Keystroke::extended(83))},
                    GoodLine{"key code:1", key(Keystroke::character(1))},
                    GoodLine{"key code:255", key(Keystroke::character(255))},
                    GoodLine{"key ext:0", key(Keystroke::extended(0))},
                    GoodLine{"key ext:255", key(Keystroke::extended(255))},
                    GoodLine{"key Break", of_kind(Kind::Break)}, GoodLine{"wait 0", wait(0)},
                    GoodLine{"wait 40 # forty steps", wait(40)},
                    GoodLine{"wait 40 polls", wait(40)},
                    GoodLine{"wait 233 moments", wait_moments(233)},
                    GoodLine{"idle", of_kind(Kind::Idle)}, GoodLine{"end", of_kind(Kind::End)},
                    GoodLine{"end  # where the window was closed", of_kind(Kind::End)},
                    GoodLine{"shot arena.png", file(Kind::Shot, "arena.png")},
                    GoodLine{"shot out/a#b.png", file(Kind::Shot, "out/a#b.png")},
                    GoodLine{"dump end.json #after the farewell", file(Kind::Dump, "end.json")},
                    GoodLine{"idle\r", of_kind(Kind::Idle)},
                    GoodLine{"shot a\r \r", file(Kind::Shot, "a")}));

// `line` is the number the error must name, counted from 1, and `message` the text without the
// script's name and that number.
struct BadLine {
  const char* text;
  int line;
  const char* message;
};

// Some of these texts hold escape bytes that a terminal would obey, so a failure shows them
// escaped.
void PrintTo(const BadLine& c, std::ostream* out) {
  *out << testing::PrintToString(c.text);
}

class BadLineTest : public testing::TestWithParam<BadLine> {};

TEST_P(BadLineTest, StopsAtTheFirstBadLineNamingIt) {
  const BadLine& c = GetParam();
  try {
    parse_script(c.text, "run.txt");
    // Reached when parse_script threw nothing, which means the bad line was taken.
    FAIL() << "accepted: " << c.text;
  } catch (const ScriptError& error) {
    EXPECT_EQ(error.line(), c.line);
    EXPECT_EQ(error.message(), c.message);
    // The full text puts the name and the line in front, as in "run.txt:1: unknown key 'F11'".
    EXPECT_EQ(std::string(error.what()),
              "run.txt:" + std::to_string(c.line) + ": " + std::string(c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadLineTest,
    testing::Values(
        BadLine{"jump 3", 1, "unknown command 'jump' (commands: key, wait, idle, shot, dump, end)"},
        BadLine{"Key D", 1, "unknown command 'Key' (commands: key, wait, idle, shot, dump, end)"},
        BadLine{"key", 1, "key needs a key to type, e.g. 'key D' or 'key Enter'"},
        BadLine{"key # no key given", 1, "unexpected 'no' after the key"},
        BadLine{"key D E", 1, "unexpected 'E' after the key"},
        BadLine{"key Enterr", 1, "unknown key 'Enterr'"},
        BadLine{"key F11", 1, "unknown key 'F11'"},
        // Bytes outside printable ASCII are shown escaped, and long words cut.
        BadLine{"key \xc3\xa9", 1, "unknown key '\\xc3\\xa9'"},
        BadLine{"key \x1b]52;c;aGk=\x07", 1, "unknown key '\\x1b]52;c;aGk=\\x07'"},
        BadLine{"\x1b[2J", 1,
                "unknown command '\\x1b[2J' (commands: key, wait, idle, shot, dump, end)"},
        BadLine{"key a\\b", 1, "unknown key 'a\\\\b'"},
        BadLine{"key 12345678901234567890123456789012345678901234567890", 1,
                "unknown key '1234567890123456789012345678901234567890...'"},
        BadLine{"key code:0", 1, "code:N needs N from 1 to 255, not '0'"},
        BadLine{"key code:256", 1, "code:N needs N from 1 to 255, not '256'"},
        BadLine{"key code:", 1, "code:N needs N from 1 to 255, not ''"},
        BadLine{"key ext:-1", 1, "ext:N needs N from 0 to 255, not '-1'"},
        BadLine{"wait", 1, "wait needs a number of key polls, e.g. 'wait 10'"},
        BadLine{"wait -1", 1, "wait needs a whole number of key polls (0 or more), not '-1'"},
        BadLine{"wait 2.5", 1, "wait needs a whole number of key polls (0 or more), not '2.5'"},
        // No match needs a longer wait; one would only keep the program busy.
        BadLine{"wait 100000001", 1,
                "wait is at most 100000000 key polls (no match needs more), not '100000001'"},
        BadLine{"wait 9223372036854775807 moments", 1,
                "wait is at most 100000000 moments (no match needs more), not "
                "'9223372036854775807'"},
        BadLine{"wait 99999999999999999999", 1,
                "wait is at most 100000000 key polls (no match needs more), not "
                "'99999999999999999999'"},
        BadLine{"wait 3 4", 1,
                "unexpected '4' after the number (a wait counts key polls, or moments as in 'wait "
                "5 moments')"},
        BadLine{"wait 3 moments later", 1,
                "unexpected 'later' after the number (a wait counts key polls, or moments as in "
                "'wait 5 moments')"},
        BadLine{"wait x moments", 1, "wait needs a whole number of moments (0 or more), not 'x'"},
        BadLine{"idle now", 1, "idle takes nothing, not 'now'"},
        BadLine{"end 3", 1, "end takes nothing, not '3'"},
        BadLine{"shot", 1, "shot needs a file name"},
        BadLine{"dump # where?", 1, "dump needs a file name"},
        BadLine{"shot my shot.png", 1,
                "unexpected 'shot.png' after the file name (file names have no blanks)"},
        // Line numbers count blank lines, comments and CRLF line ends.
        BadLine{"# a match\n\nkey N\r\n  \nwait x\nkey ?\n", 5,
                "wait needs a whole number of key polls (0 or more), not 'x'"},
        BadLine{"key N\nkey D\nidle\nkey DD\njump\n", 4, "unknown key 'DD'"},
        // Each wait may be the longest, but not all of them together: the
        // line that goes over is named, polls and moments counted alike.
        BadLine{"wait 100000000\nkey N\nwait 1 moments\n", 3,
                "the script's waits add up to more than 100000000 key polls and moments here (no "
                "match needs more)"},
        BadLine{"wait 60000000 moments\n# more\nwait 40000000\nwait 0\nwait 1\n", 5,
                "the script's waits add up to more than 100000000 key polls and moments here (no "
                "match needs more)"}));

TEST(Script, KeepsOrderAndSourceLinesAndSkipsCommentsAndBlanks) {
  const auto script = parse_script("# title\n\nidle\n   # indented comment\nkey N\nwait 3", "t");
  ASSERT_EQ(script.commands.size(), 3u);
  EXPECT_EQ(script.commands[0].kind, Kind::Idle);
  EXPECT_EQ(script.commands[0].line, 3u);
  EXPECT_EQ(script.commands[1].keystroke, Keystroke::character('N'));
  EXPECT_EQ(script.commands[1].line, 5u);
  EXPECT_EQ(script.commands[2].count, 3u);
  EXPECT_EQ(script.commands[2].line, 6u);
  EXPECT_EQ(script.name, "t");
}

TEST(Script, AByteOrderMarkAtTheStartIsSkipped) {
  // A \x escape in C++ runs on for as long as hex digits follow. It stops here because k is none;
  // a text beginning with "end" or "dump" right after the mark would be swallowed in part and has
  // to be put in a literal of its own.
  const auto script = parse_script("\xEF\xBB\xBFkey N\nidle\n", "t");
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].keystroke, Keystroke::character('N'));
  // Only at the start: elsewhere it is part of a word.
  EXPECT_THROW(parse_script("key N\n\xEF\xBB\xBFidle\n", "t"), ScriptError);
}

// A recording cut short by a crash or a full disk ends in a line without its
// line end. That line is left out, with a warning, so it cannot change
// meaning; a hand-written script keeps every line as written.
struct CutText {
  const char* name;
  const char* text;
  // Commands left after the cut line is dropped; comment lines do not count.
  std::size_t commands;  // how many commands are read
  const char* last;      // the last command read, as a script line
  const char* warning;   // the warning, or "" for none
};

void PrintTo(const CutText& c, std::ostream* out) {
  *out << c.name;
}

class CutTextTest : public testing::TestWithParam<CutText> {};

TEST_P(CutTextTest, ReadsWhatWasWrittenWhole) {
  const CutText& c = GetParam();
  const auto script = parse_script(c.text, "match.txt");
  // An ASSERT, since taking the last command of an empty list is undefined.
  ASSERT_EQ(script.commands.size(), c.commands);
  // The file name is left out of this call, so the last command of a case should not be a shot or
  // a dump.
  EXPECT_EQ(format_command(script.commands.back()), c.last);
  if (*c.warning == '\0') {
    EXPECT_TRUE(script.warnings.empty());
  } else {
    // Comparing the whole list shows that there is one warning and no second.
    EXPECT_EQ(script.warnings, std::vector<std::string>{c.warning});
  }
}

#define RECORDING_HEAD "# zepra 1.0.0 recording, 2026-12-22 14:03:10\n# replay it\n"

// A missing line end decides, not whether the rest can be read: "key E" and "wait 1" are good
// lines, but they may be the start of "key Enter" or "wait 16", and replaying them would change
// the match. A byte order mark before the header does not hide that the text is a recording. The
// last case has the same kind of ending without the header, and there "wait 16" is kept and
// nothing is warned about.
INSTANTIATE_TEST_SUITE_P(
    Texts, CutTextTest,
    testing::Values(
        CutText{"RecordingCutInAKeyName", RECORDING_HEAD "wait 1\nkey N\nwait 2\nkey E", 3,
                "wait 2",
                "match.txt:6: the recording's last line was cut short, so it is left out: 'key "
                "E'"},
        CutText{"RecordingCutInANumber", RECORDING_HEAD "wait 1\nkey N\nwait 1", 2, "key N",
                "match.txt:5: the recording's last line was cut short, so it is left out: 'wait "
                "1'"},
        // Cut so that the rest would be refused as a bad line.
        CutText{"RecordingCutInACommand", RECORDING_HEAD "wait 1\nkey N\nwai", 2, "key N",
                "match.txt:5: the recording's last line was cut short, so it is left out: "
                "'wai'"},
        CutText{"RecordingWithAByteOrderMark", "\xEF\xBB\xBF" RECORDING_HEAD "wait 1\nkey N\nke", 2,
                "key N",
                "match.txt:5: the recording's last line was cut short, so it is left out: 'ke'"},
        CutText{"WholeRecording", RECORDING_HEAD "wait 1\nkey N\nwait 2\nend\n", 4, "end", ""},
        CutText{"HandWrittenScriptWithoutALastLineEnd", "# my script\nwait 1\nkey N\nwait 16", 3,
                "wait 16", ""}),
    [](const testing::TestParamInfo<CutText>& info) { return std::string(info.param.name); });

#undef RECORDING_HEAD

// The version may vary and the date may be missing, but the words have to come in the header's
// order: a comment that merely speaks of a recording does not count, so such a script keeps an
// unfinished last line.
TEST(Script, OnlyAGivenHeaderMarksARecording) {
  EXPECT_TRUE(hosts::common::is_recording_header("# zepra 1.0.0 recording, 2026-12-22 14:03:10"));
  EXPECT_TRUE(hosts::common::is_recording_header("# zepra 2.3.1 recording"));
  EXPECT_FALSE(hosts::common::is_recording_header("# my recording of zepra"));
  EXPECT_FALSE(hosts::common::is_recording_header("key N"));
}

// A text without commands is no error, whether it is empty or holds just blanks and comments.
TEST(Script, EmptyTextIsAnEmptyScript) {
  EXPECT_TRUE(parse_script("", "t").commands.empty());
  EXPECT_TRUE(parse_script("\n# only a comment\n\n", "t").commands.empty());
}

TEST(KeySpelling, EveryKeystrokeReadsBackFromItsSpelling) {
  // Characters start at 1, since the parser refuses code:0, while the extended keys below start at
  // 0. The counters are ints because a std::uint8_t would go from 255 back to 0 and the loop would
  // not end.
  for (int code = 1; code < 256; ++code) {
    const Keystroke keystroke = Keystroke::character(static_cast<std::uint8_t>(code));
    const std::string spelling = spelling_of(keystroke);
    // An EXPECT with the code in its message lets the loop go on, so one run lists every code that
    // fails.
    EXPECT_EQ(keystroke_from_spelling(spelling), keystroke) << "code " << code << ": " << spelling;
  }
  for (int scan = 0; scan < 256; ++scan) {
    const Keystroke keystroke = Keystroke::extended(static_cast<std::uint8_t>(scan));
    const std::string spelling = spelling_of(keystroke);
    EXPECT_EQ(keystroke_from_spelling(spelling), keystroke) << "scan " << scan << ": " << spelling;
  }
}

// Reading back alone would also pass if each key were spelled as a number; these cases fix the
// spelling itself. Space needs its name because blanks around a key are dropped, while '#' can
// stand as it is, since right after "key" it is read as the key. Keys without a name fall back to
// code:N or ext:N.
TEST(KeySpelling, UsesTheReadableFormWhereThereIsOne) {
  struct Case {
    Keystroke keystroke;
    const char* spelling;
  };
  const Case cases[] = {
      {Keystroke::character('D'), "D"},
      {Keystroke::character('#'), "#"},
      {Keystroke::character(32), "Space"},
      {Keystroke::character(13), "Enter"},
      {Keystroke::character(27), "Esc"},
      {Keystroke::character(3), "code:3"},
      {Keystroke::character(200), "code:200"},
      {Keystroke::extended(72), "Up"},
      {Keystroke::extended(68), "F10"},
      {Keystroke::extended(83), "Del"},
      {Keystroke::extended(30), "ext:30"},
      // A character key's scan code is not part of what the game sees.
      {Keystroke{'A', 30}, "A"},
      {Keystroke{13, 28}, "Enter"},
  };
  for (const Case& c : cases) EXPECT_EQ(spelling_of(c.keystroke), c.spelling);
}

TEST(FormatCommand, WritesLinesThatParseBackToTheSameCommands) {
  // The text of each GoodLine is left empty because this test makes the lines itself; it uses just
  // the command and the file name.
  const std::vector<GoodLine> commands = {{"", key(Keystroke::character('W'))},
                                          {"", key(Keystroke::character('#'))},
                                          {"", key(Keystroke::extended(75))},
                                          {"", of_kind(Kind::Break)},
                                          {"", wait(17)},
                                          {"", wait_moments(5)},
                                          {"", of_kind(Kind::Idle)},
                                          {"", file(Kind::Shot, "a.png")},
                                          {"", file(Kind::Dump, "b.json")},
                                          {"", of_kind(Kind::End)}};
  std::string text;
  // format_command gives the line without its end and takes the file name as a separate argument,
  // which is empty for the commands that have none.
  for (const GoodLine& c : commands) text += format_command(c.expected, c.file) + "\n";
  // The written text is checked before it is parsed, so that a mistake made alike in writing and
  // in reading cannot cancel itself out.
  EXPECT_EQ(text,
            "key W\nkey #\nkey Left\nkey Break\nwait 17\nwait 5 moments\nidle\nshot a.png\ndump "
            "b.json\nend\n");
  const auto script = parse_script(text, "t");
  ASSERT_EQ(script.commands.size(), commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    ScriptCommand expected = commands[i].expected;
    // Each command was written on one line with nothing in between, so the command at index i
    // stands on line i + 1.
    expected.line = static_cast<std::uint32_t>(i) + 1;
    if (expected.writes_file()) {
      EXPECT_EQ(script.file_of(script.commands[i]), commands[i].file) << i;
      // For a shot or a dump, `count` holds a value the parser chose and the helpers do not know.
      // It is copied over so that the comparison below covers the other fields; the file itself
      // has just been checked by name.
      expected.count = script.commands[i].count;
    }
    EXPECT_EQ(script.commands[i], expected) << i;
  }
}

}  // namespace
