// What the machine tells an observer about each service call the game makes,
// so a host can write a trace. Only the game's own calls are reported; the
// services' inner steps (the line end inside end_program, "*Break*") are not.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace services {

using TraceValue = std::variant<long long, double, bool, std::string>;

struct TraceArgument {
  std::string_view name;
  TraceValue value;
};

struct TraceRecord {
  std::string_view op;                   // the operation's name, e.g. "draw_line"
  std::vector<TraceArgument> arguments;  // in the order the operation takes them
  std::optional<TraceValue> result;      // where the operation returns one
};

class CallObserver {
 public:
  virtual ~CallObserver() = default;
  virtual void record(const TraceRecord& call) = 0;
};

}  // namespace services
