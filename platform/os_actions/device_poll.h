// Asking many printers at once on one thread: every connection is
// non-blocking and all of them share one deadline, so a refresh waits at most
// that long however many printers stay silent, and nothing is left waiting
// on a printer once it has passed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/ipp_io.h"

namespace os_actions::printing::device_poll {

// Whether `uri` can be asked here: plain ipp:// at a numeric address (a host
// name would need a lookup that cannot be bounded, TLS a blocking handshake).
bool can_poll(const std::string& uri);

// Sends each device the request `make_request(uri)` builds and answers, in
// the order of `uris`, each device's IPP answer, or null where nothing
// complete arrived before `deadline` (or the device could not be asked).
std::vector<ipp_io::Ipp> ask_all(const std::vector<std::string>& uris,
                                 const std::function<ipp_t*(const std::string&)>& make_request,
                                 std::chrono::steady_clock::time_point deadline);

// An HTTP response's body once it is complete: its status, content type and
// body decoded (Content-Length, chunked, or up to the closed connection when
// `closed`); nullopt while more is due. Exposed for testing.
struct HttpAnswer {
  int status = 0;
  std::string content_type;
  std::string body;
};
std::optional<HttpAnswer> complete_answer(const std::string& received, bool closed);

}  // namespace os_actions::printing::device_poll
