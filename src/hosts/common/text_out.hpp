// Where the recorder and the trace write their lines: a stream on the
// desktop (a file, standard output), a string in the browser page, whose
// build leaves C++'s stream library out (it is a large part of a page).
// `StreamTextOut` and the stream constructors of ScriptRecorder and
// TraceWriter live in stream_text_out.cpp, which only the native build has.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace hosts::common {

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void write(std::string_view text) = 0;
  // Hands what was written on (to the file); nothing to do for a string.
  virtual void flush() {}
  // False once a write has failed: later lines are lost.
  virtual bool good() const = 0;
};

// Text kept in memory.
class StringTextOut final : public TextOut {
 public:
  void write(std::string_view text) override { text_ += text; }
  bool good() const override { return true; }
  const std::string& text() const { return text_; }
  // Forgets what came after the first `size` characters.
  void truncate(std::size_t size) { text_.resize(size); }

 private:
  std::string text_;
};

// A stream, as the desktop hosts write.
class StreamTextOut final : public TextOut {
 public:
  explicit StreamTextOut(std::ostream& out) : out_(out) {}
  void write(std::string_view text) override;
  void flush() override;
  bool good() const override;

 private:
  std::ostream& out_;
};

}  // namespace hosts::common
