// A call observer that keeps every service call the game makes, both as the
// raw record and as one short line ("draw_line(1,1,3,1,1)",
// "poll_key()->\"Y\""), so a test can compare whole call sequences.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/call_trace.hpp"

namespace game_test {

class CallRecorder : public services::CallObserver {
 public:
  void record(const services::TraceRecord& call) override;

  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<services::TraceRecord>& records() const { return records_; }
  // The lines of the calls of one operation, in order.
  std::vector<std::string> lines_of(std::string_view op) const;
  // The records of the calls of one operation, in order.
  std::vector<services::TraceRecord> records_of(std::string_view op) const;
  // The number of calls of one operation.
  std::size_t count(std::string_view op) const;
  // The index of the first line equal to `line` at or after `from`, or the
  // number of lines when there is none.
  std::size_t find(std::string_view line, std::size_t from = 0) const;

 private:
  std::vector<services::TraceRecord> records_;
  std::vector<std::string> lines_;
};

// One line as CallRecorder writes it, for building expected sequences.
std::string call_line(const services::TraceRecord& call);

// An integer argument of a record, by name (the test fails without it).
long long int_argument(const services::TraceRecord& call, std::string_view name);

}  // namespace game_test
