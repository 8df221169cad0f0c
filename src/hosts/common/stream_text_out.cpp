// Writing to streams: the desktop hosts' side of TextOut, and the stream
// constructors of the recorder and the trace. Not in the browser page's
// build, which has no streams.
#include <memory>
#include <ostream>

#include "hosts/common/script_recorder.hpp"
#include "hosts/common/text_out.hpp"
#include "hosts/common/trace_writer.hpp"

namespace hosts::common {

void StreamTextOut::write(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void StreamTextOut::flush() {
  out_.flush();
}

bool StreamTextOut::good() const {
  return static_cast<bool>(out_);
}

ScriptRecorder::ScriptRecorder(std::ostream& out, std::string_view header)
    : ScriptRecorder(std::make_shared<StreamTextOut>(out), header) {}

TraceWriter::TraceWriter(std::ostream& out) : TraceWriter(std::make_shared<StreamTextOut>(out)) {}

}  // namespace hosts::common
