// Reading a device's HTTP answer as it arrives: when it is complete, and its
// body, for each way a printer may frame it.
#include <gtest/gtest.h>

#include "os_actions/device_poll.h"

namespace os_actions::printing::device_poll {
namespace {

// One framing case: the bytes received so far, whether the peer closed, and whether
// complete_answer returns. Status and body are checked only when it returns.
struct Case {
  const char* what;
  std::string received;
  bool closed;
  bool complete;
  int status;
  std::string body;
};

TEST(DevicePoll, AnswerCompleteOnlyWhenWhole) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n";
  // The cases show the rule: once headers end, a Content-Length or chunked body is complete when
  // whole. A close before that still ends the answer, but with status 0 and an empty body. Without
  // a length, the body runs until close. A 100 interim answer is passed over, and non-HTTP bytes
  // end at once with status 0.
  const Case cases[] = {
      {"headers not finished", head, false, false, 0, ""},
      {"length, body whole", head + "Content-Length: 4\r\n\r\nabcd", false, true, 200, "abcd"},
      {"length, body short", head + "Content-Length: 4\r\n\r\nab", false, false, 0, ""},
      {"length, body short, closed", head + "Content-Length: 4\r\n\r\nab", true, true, 0, ""},
      {"length, header in other case", head + "content-LENGTH:3\r\n\r\nxyz", false, true, 200, "xyz"},
      {"chunked, whole", head + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\na\r\n0123456789\r\n0\r\n\r\n", false,
       true, 200, "ab0123456789"},
      {"chunked, last chunk missing", head + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", false, false, 0, ""},
      {"chunked, closed early", head + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", true, true, 0, ""},
      {"no length: until closed", head + "\r\nabc", false, false, 0, ""},
      {"no length, closed", head + "\r\nabc", true, true, 200, "abc"},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, true, 404, ""},
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + head + "Content-Length: 1\r\n\r\nz", false, true, 200,
       "z"},
      {"closed before the headers ended", head, true, true, 0, ""},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, true, 0, ""},
  };
  for (const Case& c : cases) {
    const auto got = complete_answer(c.received, c.closed);
    ASSERT_EQ(got.has_value(), c.complete) << c.what;
    // An absent answer means reading must go on, so there is nothing more to compare.
    if (!got) continue;
    EXPECT_EQ(got->status, c.status) << c.what;
    EXPECT_EQ(got->body, c.body) << c.what;
  }
}

// Only the plain ipp scheme at an IPv4 or bracketed IPv6 literal is accepted, with or without a
// port. ipps, host names, other schemes and non-URIs are refused.
TEST(DevicePoll, AskedHereOnlyPlainIppAtNumericAddresses) {
  EXPECT_TRUE(can_poll("ipp://127.0.0.1:631/ipp/print"));
  EXPECT_TRUE(can_poll("ipp://[::1]:8631/ipp/print"));
  EXPECT_TRUE(can_poll("ipp://192.0.2.10/ipp/print"));  // the default port
  EXPECT_FALSE(can_poll("ipps://127.0.0.1:631/ipp/print"));
  EXPECT_FALSE(can_poll("ipp://printer.example/ipp/print"));
  EXPECT_FALSE(can_poll("socket://127.0.0.1:9100"));
  EXPECT_FALSE(can_poll("not a uri"));
}

}  // namespace
}  // namespace os_actions::printing::device_poll
