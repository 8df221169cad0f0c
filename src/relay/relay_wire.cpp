// The relay's own words, read strictly: one request word, one blank, a code.
#include "relay/relay_wire.hpp"

namespace relay {

// Translates between a client's request text and a Request, strictly by exact lower-case words, so
// that "host" followed by a blank is refused as unknown.
std::optional<Request> read_request(std::string_view text, std::string& error) {
  if (text == "host") return Request{Request::Kind::Host, {}};
  const std::size_t blank = text.find(' ');
  const std::string_view word = text.substr(0, blank);
  Request request;
  if (word == "join") {
    request.kind = Request::Kind::Join;
  } else if (word == "watch") {
    request.kind = Request::Kind::Watch;
  } else {
    error = "unknown request (say host, join CODE or watch CODE)";
    return std::nullopt;
  }
  // Without a blank, as in a bare "join", there is no code to read; the test matters because npos
  // + 1 wraps to 0 and would pass the whole text on.
  const std::optional<MatchCode> code =
      blank == std::string_view::npos ? std::nullopt : read_match_code(text.substr(blank + 1));
  if (!code) {
    error = std::string(word) + " needs a match code of 8 letters and digits, like ABCD-EFGH";
    return std::nullopt;
  }
  request.code = *code;
  return request;
}

// Writes the form that read_request accepts.
std::string request_text(const Request& request) {
  switch (request.kind) {
    case Request::Kind::Host:
      return "host";
    case Request::Kind::Join:
      return "join " + shown(request.code);
    case Request::Kind::Watch:
      return "watch " + shown(request.code);
  }
  return {};
}

}  // namespace relay
