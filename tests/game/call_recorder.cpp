// The recording call observer.
#include "call_recorder.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace game_test {

namespace {

// Turns each recorded service call into one line of text and answers queries on the stored
// sequence. record() appends the raw call and its call_line() text to two vectors that grow
// together, so one index names the same call in both, and lines_of() depends on that. Arguments
// and results share one formatter, which quotes strings and writes bytes outside printable ASCII
// as hex escapes.
void write_value(std::ostringstream& out, const services::TraceValue& value) {
  std::visit(
      [&](const auto& held) {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::string>) {
          out << '"';
          for (const char c : held) {
            // Through unsigned char the byte 0xE9 stays 233 and prints as \xe9. A negative char
            // would be widened and print extra f digits.
            const auto code = static_cast<unsigned char>(c);
            if (code < 32 || code >= 127) {
              char escaped[8];
              std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
              out << escaped;
            } else {
              out << c;
            }
          }
          out << '"';
        } else if constexpr (std::is_same_v<Held, bool>) {
          // Without this branch the stream would write 1 or 0, the same text as an integer
          // argument.
          out << (held ? "true" : "false");
        } else {
          out << held;
        }
      },
      value);
}

}  // namespace

std::string call_line(const services::TraceRecord& call) {
  std::ostringstream out;
  out << call.op << '(';
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    if (i > 0) out << ',';
    write_value(out, call.arguments[i].value);
  }
  out << ')';
  // A call without a result gets no arrow, while an empty string result still prints as a pair of
  // quotes.
  if (call.result) {
    out << "->";
    write_value(out, *call.result);
  }
  return out.str();
}

long long int_argument(const services::TraceRecord& call, std::string_view name) {
  for (const services::TraceArgument& argument : call.arguments) {
    // std::get throws std::bad_variant_access when the named argument holds another type; nothing
    // is converted.
    if (argument.name == name) return std::get<long long>(argument.value);
  }
  throw std::logic_error("no such argument");
}

void CallRecorder::record(const services::TraceRecord& call) {
  records_.push_back(call);
  lines_.push_back(call_line(call));
}

std::vector<std::string> CallRecorder::lines_of(std::string_view op) const {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].op == op) found.push_back(lines_[i]);
  }
  return found;
}

std::vector<services::TraceRecord> CallRecorder::records_of(std::string_view op) const {
  std::vector<services::TraceRecord> found;
  std::copy_if(records_.begin(), records_.end(), std::back_inserter(found),
               [&](const services::TraceRecord& call) { return call.op == op; });
  return found;
}

std::size_t CallRecorder::count(std::string_view op) const {
  return static_cast<std::size_t>(
      std::count_if(records_.begin(), records_.end(),
                    [&](const services::TraceRecord& call) { return call.op == op; }));
}

std::size_t CallRecorder::find(std::string_view line, std::size_t from) const {
  for (std::size_t i = from; i < lines_.size(); ++i) {
    if (lines_[i] == line) return i;
  }
  // The size is no valid index, so callers must check for it before indexing. A `from` past the
  // end gives it too.
  return lines_.size();
}

}  // namespace game_test
