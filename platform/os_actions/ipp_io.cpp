// Connections, requests and attribute reading for IPP.
#include "os_actions/ipp_io.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace os_actions::printing::ipp_io {

namespace {

// Returning 0 makes libcups give up the wait instead of waiting again.
int give_up(http_t*, void*) { return 0; }

// Never prompt on a terminal for a password: an operation that needs one fails.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

// Uses libcups' own text for the last error when it has one, and otherwise the generic text for
// the last status code. Call it right after the failing call, before another libcups call replaces
// that error.
std::string cups_error(std::string_view what) {
  const char* text = cupsLastErrorString();
  return fmt::format("{}: {}", what, text && *text ? text : ippErrorString(cupsLastError()));
}

Result<Http> connect(const std::string& host, int port, http_encryption_t encryption,
                     std::chrono::milliseconds timeout) {
  // Makes any password request during the later calls get null, so an operation that needs
  // authentication fails rather than waiting on a terminal.
  cupsSetPasswordCB2(no_password, nullptr);
  // httpConnect2 watches this flag to abort. Nothing sets it here, so only the timeout cuts the
  // attempt short.
  int cancel = 0;
  // Cleared first so that a nonzero errno after a failed connect belongs to this attempt. When it
  // stays 0, the message is just "cannot reach host".
  errno = 0;
  http_t* http =
      httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, encryption, 1, static_cast<int>(timeout.count()), &cancel);
  if (!http) {
    const int err = errno;
    return std::unexpected(fmt::format("cannot reach {}{}{}", host, err ? ": " : "", err ? std::strerror(err) : ""));
  }
  // The same limit, in seconds (1500 ms gives 1.5), bounds each later wait. Because give_up
  // answers 0, a timed-out wait ends instead of being retried.
  httpSetTimeout(http, static_cast<double>(timeout.count()) / 1000.0, give_up, nullptr);
  return Http(http);
}

Result<Http> connect_service(std::chrono::milliseconds timeout) {
  const char* server = cupsServer();
  // Host, port and encryption all come from libcups' client settings, with "localhost" when no
  // server name is given.
  return connect(server ? server : "localhost", ippPort(), cupsEncryption(), timeout);
}

ipp_t* new_request(ipp_op_t op) {
  ipp_t* req = ippNewRequest(op);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return req;
}

Result<Ipp> send(http_t* http, ipp_t* req, const char* resource, std::string_view what, bool not_found_is_empty) {
  // cupsDoRequest takes ownership of req and frees it. The response, which may be null, is owned
  // by Ipp and freed on every return path.
  Ipp resp(cupsDoRequest(http, req, resource));
  // Read at once, because the next libcups call replaces the last error.
  const ipp_status_t status = cupsLastError();
  // Lets a caller treat "not found" as an empty answer: a fresh message with no attributes instead
  // of an error.
  if (not_found_is_empty && status == IPP_STATUS_ERROR_NOT_FOUND) return Ipp(ippNew());
  // Status codes up to IPP_STATUS_OK_CONFLICTING are the successful ones. A missing response fails
  // even when the status is a success.
  if (!resp || status > IPP_STATUS_OK_CONFLICTING) return std::unexpected(cups_error(what));
  return resp;
}

std::vector<Attributes> groups(ipp_t* resp, ipp_tag_t tag) {
  std::vector<Attributes> out;
  Attributes current;
  // Attributes of one group lie next to each other. A nameless separator, or an attribute of
  // another group, closes the current group, and only non-empty groups are kept.
  for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
    const char* name = ippGetName(a);
    if (ippGetGroupTag(a) != tag || !name) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
      continue;
    }
    // Stores pointers into resp, so they are valid only while resp lives. A repeated name keeps
    // its last attribute.
    current[name] = a;
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

ipp_attribute_t* find(const Attributes& attrs, const char* name) {
  const auto it = attrs.find(name);
  return it == attrs.end() ? nullptr : it->second;
}

std::optional<std::string> text(const Attributes& attrs, const char* name) {
  ipp_attribute_t* a = find(attrs, name);
  if (!a) return std::nullopt;
  const char* s = ippGetString(a, 0, nullptr);
  return s ? std::optional<std::string>(s) : std::nullopt;
}

std::vector<std::string> texts(const Attributes& attrs, const char* name) {
  std::vector<std::string> out;
  if (ipp_attribute_t* a = find(attrs, name)) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      const char* s = ippGetString(a, i, nullptr);
      // A value with no string becomes "" so that positions stay aligned with parallel lists such
      // as levels and colours.
      out.emplace_back(s ? s : "");
    }
  }
  return out;
}

std::vector<int> integers(const Attributes& attrs, const char* name) {
  std::vector<int> out;
  if (ipp_attribute_t* a = find(attrs, name))
    for (int i = 0; i < ippGetCount(a); ++i) out.push_back(ippGetInteger(a, i));
  return out;
}

std::optional<int> integer(const Attributes& attrs, const char* name) {
  ipp_attribute_t* a = find(attrs, name);
  // Out-of-band values carry other value tags and so read as absent.
  if (!a || (ippGetValueTag(a) != IPP_TAG_INTEGER && ippGetValueTag(a) != IPP_TAG_ENUM)) return std::nullopt;
  return ippGetInteger(a, 0);
}

std::vector<std::string> octet_strings(const Attributes& attrs, const char* name) {
  std::vector<std::string> out;
  if (ipp_attribute_t* a = find(attrs, name)) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      int len = 0;
      const void* data = ippGetOctetString(a, i, &len);
      // octetString values are copied by their length, so embedded NUL bytes survive. Other tags
      // fall back to their string value, and a value with neither is skipped, which can make the
      // list shorter than the attribute's count.
      if (ippGetValueTag(a) == IPP_TAG_STRING && data)
        out.emplace_back(static_cast<const char*>(data), static_cast<std::size_t>(len));
      else if (const char* s = ippGetString(a, i, nullptr))
        out.emplace_back(s);
    }
  }
  return out;
}

std::vector<std::string> reasons_of(const Attributes& attrs, const char* name) {
  auto out = texts(attrs, name);
  // "none" is the placeholder IPP reports when no reason applies.
  std::erase(out, "none");
  std::erase(out, "");
  return out;
}

}  // namespace os_actions::printing::ipp_io
