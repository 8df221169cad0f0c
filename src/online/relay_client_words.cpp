// Reading the relay's words on a client's side.
#include "online/relay_client_words.hpp"

namespace online {

namespace {

// What the other player's leaving is to this side's session.
bool is_the_other_player_leaving(std::string_view reason) {
  return reason == "the host left the match" || reason == "the joiner left the match";
}

}  // namespace

RelayWord read_relay_word(std::string_view text, relay::Request::Kind asked, bool code_known) {
  // The kind starts as Unknown, so the last branch has just the reason to fill in.
  RelayWord word;
  const bool watching = asked == relay::Request::Kind::Watch;
  if (text.starts_with("code ") && asked == relay::Request::Kind::Host && !code_known) {
    word.kind = RelayWord::Kind::Code;
    // Skips the five characters of "code " and takes at most nine: "code ABCD-EFGH" gives
    // "ABCD-EFGH".
    word.code = std::string(text.substr(5, 9));
  } else if ((text == "paired" && !watching) || (text == "watching" && watching)) {
    word.kind = RelayWord::Kind::Open;
  } else {
    word.reason = "the relay said something this program does not know ('" +
                  std::string(text.substr(0, 40)) + "')";
  }
  return word;
}

std::string relay_close_reason(std::uint16_t code, std::string_view said, bool watching) {
  const std::string words(said);
  if (code == relay::kEndedCloseCode && !watching) {
    // PeerChannel compares this exact text to tell a goodbye from a failure, so the two must
    // change together.
    if (is_the_other_player_leaving(said)) return "the peer left";
    // "the host" is 8 characters and "the joiner" 10, so what follows is kept: "the joiner was cut
    // off" becomes "the peer was cut off".
    if (said.starts_with("the host was cut off")) return "the peer" + words.substr(8);
    if (said.starts_with("the joiner was cut off")) return "the peer" + words.substr(10);
  }
  // Spectators come straight here, as do players when the words match none of the above.
  if (code == relay::kEndedCloseCode) return "the relay ended the match: " + words;
  if (code == relay::kRefusedCloseCode) return "the relay refused: " + words;
  return "the relay closed the connection (" + std::to_string(code) +
         (said.empty() ? "" : ": " + words) + ")";
}

}  // namespace online
