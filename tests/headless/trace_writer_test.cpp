// The call trace: line shape, argument order, collapsing of empty polls,
// escaping of key strings and texts, and numbers that round-trip.
#include "hosts/common/trace_writer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/json_text.hpp"

namespace {

using hosts::common::json_number;
using hosts::common::json_string;
using hosts::common::trace_line;
using hosts::common::TraceWriter;
using services::TraceRecord;
using services::TraceValue;

// Builds a poll_key record whose result is always a string, even an empty one: the empty string
// stands for a poll that found no key, and only those polls are gathered into runs.
TraceRecord poll(std::string result) {
  return {"poll_key", {}, TraceValue{std::move(result)}};
}
// A call with one argument and no result, so its line has no "result" member; recorded between
// polls, it ends a run of empty ones.
TraceRecord pause(long long count) {
  return {"idle_pause", {{"count", count}}, {}};
}

// Splits at the newlines and drops them. A last line without a newline counts too, so the tests
// that use this do not show that the text ends with one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Sends the calls through one writer. finish() has to come before the text is read, because a run
// of empty polls at the end is held back until then.
std::string traced(const std::vector<TraceRecord>& calls) {
  std::ostringstream out;
  TraceWriter writer(out);
  for (const TraceRecord& call : calls) writer.record(call);
  writer.finish();
  return out.str();
}

TEST(TraceLine, NamesArgumentsInCallOrderThenTheResult) {
  const TraceRecord line{
      "draw_line", {{"x1", 1LL}, {"y1", 12LL}, {"x2", 1LL}, {"y2", 185LL}, {"colour", 3LL}}, {}};
  EXPECT_EQ(trace_line(line), R"({"op":"draw_line","x1":1,"y1":12,"x2":1,"y2":185,"colour":3})");
  TraceRecord read{"read_pixel", {{"x", 72LL}, {"y", 100LL}}, {}};
  // -1 is written like any other number; only a record with no result at all leaves the member
  // out, as the other lines here do.
  read.result = -1LL;
  EXPECT_EQ(trace_line(read), R"({"op":"read_pixel","x":72,"y":100,"result":-1})");
  const TraceRecord text{"print_text", {{"text", std::string("P1:")}, {"end_line", false}}, {}};
  EXPECT_EQ(trace_line(text), R"({"op":"print_text","text":"P1:","end_line":false})");
  // A double with a whole value is written without a decimal point, so 255.0 reads 255, just as an
  // integer would.
  const TraceRecord tone{"play_tone", {{"frequency", 1800LL}, {"duration", 255.0}}, {}};
  EXPECT_EQ(trace_line(tone), R"({"op":"play_tone","frequency":1800,"duration":255})");
}

TEST(TraceWriter, CollapsesEachRunOfEmptyPollsIntoOneLine) {
  // Eleven calls give eight lines: three empty polls become one line with repeat 3, and a lone
  // empty poll still carries repeat 1. The two D polls stay apart, since polls that found a key
  // are never merged.
  const std::string text = traced({poll(""), poll(""), poll(""), poll("N"), poll(""), pause(50),
                                   poll(""), poll(""), poll("D"), poll("D"), poll("")});
  EXPECT_EQ(lines_of(text), (std::vector<std::string>{
                                R"({"op":"poll_key","result":"","repeat":3})",
                                R"({"op":"poll_key","result":"N"})",
                                R"({"op":"poll_key","result":"","repeat":1})",
                                R"({"op":"idle_pause","count":50})",
                                R"({"op":"poll_key","result":"","repeat":2})",
                                R"({"op":"poll_key","result":"D"})",
                                R"({"op":"poll_key","result":"D"})",
                                R"({"op":"poll_key","result":"","repeat":1})",
                            }));
}

TEST(TraceWriter, WritesNothingBeforeFinishForAPendingRunButEverythingAfter) {
  std::ostringstream out;
  {
    // The stream is declared outside this block so that it outlives the writer, whose destructor
    // still writes the pending run to it.
    TraceWriter writer(out);
    writer.record(pause(800));
    writer.record(poll(""));
    writer.record(poll(""));
    // Only the pause is out so far: the length of the run of polls is not known until another call
    // or the end closes it.
    EXPECT_EQ(lines_of(out.str()).size(), 1u);
  }  // the destructor finishes a run that nobody finished
  EXPECT_EQ(lines_of(out.str()).back(), R"({"op":"poll_key","result":"","repeat":2})");
}

TEST(TraceWriter, EveryLineIsJsonThatReadsBackToTheValues) {
  // The length 2 keeps the zero byte: built from the bare literal, the string would stop there, be
  // empty and count as a poll without a key.
  std::vector<TraceRecord> calls = {poll(std::string("\0H", 2)), poll("\x03"), poll("\"")};
  calls.push_back(
      {"print_text",
       {{"text", std::string("THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!")}, {"end_line", true}},
       {}});
  calls.push_back({"random_unit", {}, {}});
  calls.back().result = 2814644.0 / 16777216.0;
  const std::string text = traced(calls);
  const auto lines = lines_of(text);
  // None of the three polls is empty, so five calls give five lines. The assertion stops the test
  // before a missing line could be indexed.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["result"].get<std::string>(), std::string("\0H", 2));
  EXPECT_EQ(nlohmann::json::parse(lines[1])["result"].get<std::string>(), "\x03");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["result"].get<std::string>(), "\"");
  EXPECT_EQ(nlohmann::json::parse(lines[3])["text"].get<std::string>(),
            "THANK YOU FOR PLAYING `VOXA ZEPRA CYCLES'!");
  // Compared exactly, with no tolerance: the quotient is a whole number over 2^24, which a double
  // holds without rounding, and the text must give back that same value.
  EXPECT_EQ(nlohmann::json::parse(lines[4])["result"].get<double>(), 2814644.0 / 16777216.0);
}

TEST(JsonString, EscapesQuotesBackslashesAndEveryControlByte) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"PRESS ANY KEY", R"("PRESS ANY KEY")"},
      {std::string("\0H", 2), R"("\u0000H")"},
      {"\r", R"("\u000d")"},
      {"\x1b", R"("\u001b")"},
      {"\x7f", R"("\u007f")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\xc8", R"("\u00c8")"},
      {"`'!#", R"("`'!#")"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.json;
}

TEST(JsonNumber, PrintsTheShortestTextThatRoundTrips) {
  struct Case {
    double value;
    const char* json;
  };
  const Case cases[] = {
      {255.0, "255"},
      {0.0, "0"},
      {2814644.0 / 16777216.0, "0.16776585578918457"},
      {2987687.0 / 16777216.0, "0.1780800223350525"},
      {9123534.0 / 16777216.0, "0.5438050031661987"},
      {0.5, "0.5"},
      {-3.25, "-3.25"},
      {1.0 / 64.0, "0.015625"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_number(c.value), c.json);
    // Reading the text back guards the value as well as the spelling: 2814644 / 2^24 needs all 17
    // digits of 0.16776585578918457.
    EXPECT_EQ(std::stod(json_number(c.value)), c.value);
  }
  // JSON has no spelling for NaN or infinity, so both become null and the line still parses.
  EXPECT_EQ(json_number(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(json_number(std::numeric_limits<double>::infinity()), "null");
}

}  // namespace
