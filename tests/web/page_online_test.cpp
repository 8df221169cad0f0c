// What the page's address asks of online play, read as the page reads it:
// the relay's URL (ws:// or wss://), hosting, joining or watching by a
// code, and a line for the page when the words are wrong.
#include "hosts/web/page_online.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PageOnlineAsk, ReadsTheAddressAndSaysWhatIsWrongInOneLine) {
  struct Case {
    const char* relay;
    bool host;
    const char* join;
    const char* watch;
    // Asked: the relay's place and port, and the code joined or watched
    // ("" hosting).
    const char* place;
    const char* code;
    bool secure;
    // Otherwise: a phrase of the error ("" for no online play, no error).
    const char* error;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:7532", true, "", "", "127.0.0.1:7532", "", false, nullptr},
      {"ws://relay.example", false, "abcd-efgh", "", "relay.example:7532", "ABCD-EFGH", false,
       nullptr},
      {"wss://relay.example/zepra", false, "ABCDEFGH", "", "relay.example:443", "ABCD-EFGH", true,
       nullptr},
      {"wss://relay.example:8443", true, "", "", "relay.example:8443", "", true, nullptr},
      {"", false, "", "", nullptr, nullptr, false, ""},
      {"", true, "", "", nullptr, nullptr, false, "online play needs a relay"},
      {"", false, "ABCD-EFGH", "", nullptr, nullptr, false, "online play needs a relay"},
      {"ws://relay.example", false, "", "", nullptr, nullptr, false, "neither host, join"},
      {"ws://relay.example", true, "ABCD-EFGH", "", nullptr, nullptr, false, "host and to join"},
      {"http://relay.example", true, "", "", nullptr, nullptr, false, "is no relay address"},
      {"ws://relay.example:99999", true, "", "", nullptr, nullptr, false, "from 1 to 65535"},
      {"ws://relay.example", false, "ABCD-EFG0", "", nullptr, nullptr, false, "not 'ABCD-EFG0'"},
      // Watching: a code of its own word, never taken for a join.
      {"ws://relay.example", false, "", "wxyz-2345", "relay.example:7532", "WXYZ-2345", false,
       nullptr},
      {"", false, "", "WXYZ-2345", nullptr, nullptr, false, "online play needs a relay"},
      {"ws://relay.example", true, "", "WXYZ-2345", nullptr, nullptr, false, "watch and to play"},
      {"ws://relay.example", false, "ABCD-EFGH", "WXYZ-2345", nullptr, nullptr, false,
       "watch and to play"},
      {"ws://relay.example", false, "", "WXYZ", nullptr, nullptr, false,
       "watch= takes a match code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.relay) + (c.host ? " host" : "") + " join=" + c.join +
                 " watch=" + c.watch);
    std::string error;
    const std::optional<hosts::web::OnlineAsk> ask =
        hosts::web::online_ask(c.relay, c.host, c.join, error, c.watch);
    if (c.place == nullptr) {
      EXPECT_FALSE(ask);
      if (*c.error == '\0') {
        EXPECT_EQ(error, "");
      } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
      }
      continue;
    }
    ASSERT_TRUE(ask) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(ask->relay.shown(), c.place);
    EXPECT_EQ(ask->relay.secure, c.secure);
    EXPECT_EQ(ask->hosting, c.host);
    EXPECT_EQ(ask->watching, *c.watch != '\0');
    const relay::Request::Kind asked = hosts::web::relay_link_settings(*ask).request.kind;
    EXPECT_EQ(asked, *c.watch != '\0' ? relay::Request::Kind::Watch
                     : c.host         ? relay::Request::Kind::Host
                                      : relay::Request::Kind::Join);
    if (!c.host) {
      EXPECT_EQ(relay::shown(ask->code), c.code);
    }
  }
}

TEST(PageOnlineAsk, GivesTheUrlBackWholeForTheBrowsersSocket) {
  std::string error;
  const auto secure = hosts::web::online_ask("wss://relay.example/zepra", true, "", error);
  ASSERT_TRUE(secure) << error;
  EXPECT_EQ(secure->relay.text(), "wss://relay.example:443/zepra");
  const auto plain = hosts::web::online_ask("ws://[::1]:9000", true, "", error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->relay.text(), "ws://[::1]:9000/");
}

}  // namespace
