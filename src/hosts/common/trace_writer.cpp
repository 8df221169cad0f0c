// JSON-lines trace of the game's service calls.
#include "hosts/common/trace_writer.hpp"

#include <variant>

#include "hosts/common/json_text.hpp"

namespace hosts::common {

namespace {

// Turns each recorded service call into one JSON line, except that polls answered with empty text
// are only counted. The count is written as a single line before the next other call, or by
// finish, which the destructor also runs, so the lines keep the order of the calls.
std::string json_value(const services::TraceValue& value) {
  struct Visitor {
    std::string operator()(long long number) const { return std::to_string(number); }
    std::string operator()(double number) const { return json_number(number); }
    std::string operator()(bool flag) const { return flag ? "true" : "false"; }
    std::string operator()(const std::string& text) const { return json_string(text); }
  };
  return std::visit(Visitor{}, value);
}

bool is_empty_poll(const services::TraceRecord& call) {
  // A poll without a result, or with one that is not text, is written as a line of its own.
  if (call.op != "poll_key" || !call.result) return false;
  const auto* text = std::get_if<std::string>(&*call.result);
  return text != nullptr && text->empty();
}

}  // namespace

std::string trace_line(const services::TraceRecord& call, std::uint64_t repeat) {
  std::string line = "{\"op\":" + json_string(call.op);
  for (const services::TraceArgument& argument : call.arguments) {
    line += ',' + json_string(argument.name) + ':' + json_value(argument.value);
  }
  if (call.result) line += ",\"result\":" + json_value(*call.result);
  if (repeat > 0) line += ",\"repeat\":" + std::to_string(repeat);
  line += '}';
  return line;
}

// An exception leaving a destructor would end the program, so it is swallowed here. After an
// explicit finish no polls are pending and this only flushes again.
TraceWriter::~TraceWriter() {
  try {
    finish();
  } catch (...) {
    // A stream that throws on close has nowhere left to report to.
  }
}

void TraceWriter::record(const services::TraceRecord& call) {
  if (is_empty_poll(call)) {
    ++pending_empty_polls_;
    return;
  }
  write_pending_polls();
  out_->write(trace_line(call) + '\n');
}

void TraceWriter::finish() {
  write_pending_polls();
  out_->flush();
}

void TraceWriter::write_pending_polls() {
  if (pending_empty_polls_ == 0) return;
  const services::TraceRecord poll{"poll_key", {}, services::TraceValue{std::string()}};
  out_->write(trace_line(poll, pending_empty_polls_) + '\n');
  // Cleared only after the write, so a write that throws leaves the count pending.
  pending_empty_polls_ = 0;
}

}  // namespace hosts::common
