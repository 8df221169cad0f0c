// The call trace: one JSON object a line for every service call the game
// makes, written as the calls happen. A run of empty polls (a wait for a key,
// a step with no key) is one line with "repeat": N, so a trace of a whole
// match stays readable and diffable.
//
// Line shape: {"op":NAME, each argument by name in call order, "result":...
// where the operation returns one}; an empty poll line is
// {"op":"poll_key","result":"","repeat":N} with N >= 1.
//
// Writes to a stream it is given; opens no file itself and never reads the
// machine beyond what the observer call hands it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "hosts/common/text_out.hpp"
#include "services/call_trace.hpp"

namespace hosts::common {

// One call as its trace line, without the line end. `repeat` > 0 adds
// "repeat": N after the result.
std::string trace_line(const services::TraceRecord& call, std::uint64_t repeat = 0);

class TraceWriter : public services::CallObserver {
 public:
  explicit TraceWriter(std::ostream& out);
  // `out` must outlive the writer.
  explicit TraceWriter(TextOut& out) : out_(std::shared_ptr<TextOut>(), &out) {}
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  ~TraceWriter() override;

  void record(const services::TraceRecord& call) override;

  // Writes the pending run of empty polls, if any, and flushes the stream.
  // Call at the end of a run, however it ended; further records may follow.
  void finish();

 private:
  void write_pending_polls();
  explicit TraceWriter(std::shared_ptr<TextOut> out) : out_(std::move(out)) {}

  // Where the lines go; a stream's adapter is kept here.
  std::shared_ptr<TextOut> out_;
  std::uint64_t pending_empty_polls_ = 0;
};

}  // namespace hosts::common
