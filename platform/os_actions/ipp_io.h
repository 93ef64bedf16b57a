// The IPP exchange both the service adapter and the printer probe use:
// owned connections and messages, connecting within a time limit, one
// request and its answer, and reading attributes out of an answer. Errors
// are read from libcups' thread-local last error right after the call.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os_actions/printing.h"

namespace os_actions::printing::ipp_io {

struct HttpCloser {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;
struct IppDeleter {
  void operator()(ipp_t* p) const { ippDelete(p); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;
using Attributes = std::map<std::string, ipp_attribute_t*>;

// "what: libcups' last error".
std::string cups_error(std::string_view what);

// Connects to host:port (a domain socket when host is a path) within timeout;
// every later wait on the connection is bounded by the same timeout. No
// password is ever asked for on a terminal.
Result<Http> connect(const std::string& host, int port, http_encryption_t encryption,
                     std::chrono::milliseconds timeout);
// The print service libcups resolves (CUPS_SERVER, client.conf).
Result<Http> connect_service(std::chrono::milliseconds timeout);

// A request of `op` from this user.
ipp_t* new_request(ipp_op_t op);

// Sends `req` (freed here) and answers the response, or the failure text
// when the transport failed or the status is an error.
Result<Ipp> send(http_t* http, ipp_t* req, const char* resource, std::string_view what,
                 bool not_found_is_empty = false);

// The attributes of each group tagged `tag`, in order.
std::vector<Attributes> groups(ipp_t* resp, ipp_tag_t tag);
ipp_attribute_t* find(const Attributes& attrs, const char* name);
std::optional<std::string> text(const Attributes& attrs, const char* name);
std::vector<std::string> texts(const Attributes& attrs, const char* name);
std::vector<int> integers(const Attributes& attrs, const char* name);
// Out-of-band values ("no-value" for a time not reached yet) are absent.
std::optional<int> integer(const Attributes& attrs, const char* name);
std::vector<std::string> octet_strings(const Attributes& attrs, const char* name);
// The reasons without "none" and empty ones.
std::vector<std::string> reasons_of(const Attributes& attrs, const char* name);

}  // namespace os_actions::printing::ipp_io
