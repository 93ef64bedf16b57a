// The probe: a plain connection first, so that "nothing answered" and
// "something answered, but not as a printer" can be told apart (a TLS
// handshake that fails would otherwise look like no answer at all), then
// TLS and the certificate check for ipps, then Get-Printer-Attributes.
#include "os_actions/printer_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os_actions/ipp_io.h"
#include "os_actions/tls_trust.h"

namespace os_actions::printing {

namespace {

using namespace ipp_io;

std::unexpected<ProbeFailure> failure(ProbeFault fault, std::string detail) {
  return std::unexpected(ProbeFailure{fault, std::move(detail)});
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The longest name or location kept from a printer's answer.
constexpr std::size_t kMaxShownText = 255;

// A text from the network as the program may show and keep it: control
// characters become spaces, runs of spaces one, none at either end, at most
// kMaxShownText bytes without cutting a UTF-8 sequence in two.
std::string plain_text(std::string_view raw) {
  std::string out;
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    const bool space = byte < 0x20 || byte == 0x7f || c == ' ';
    if (space) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      continue;
    }
    out.push_back(c);
  }
  if (out.size() > kMaxShownText) {
    std::size_t cut = kMaxShownText;
    // Back to the start of the sequence the cut falls in.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What a printer calls itself: its make and model, else its description,
// else its name.
std::string printer_called(const Attributes& a) {
  for (const char* name : {"printer-make-and-model", "printer-info", "printer-name"}) {
    if (auto t = text(a, name)) {
      if (std::string shown = plain_text(*t); !shown.empty()) return shown;
    }
  }
  return "Printer";
}

// Sends the request and reads the answer step by step, so that silence, an
// answer that is not HTTP success and one that is not IPP are told apart:
// libcups' one-call exchange answers all three alike.
std::expected<Ipp, ProbeFailure> exchange(http_t* http, Ipp request, const char* resource) {
  const http_status_t sent = cupsSendRequest(http, request.get(), resource, ippLength(request.get()));
  if (sent == HTTP_STATUS_ERROR) return failure(ProbeFault::NoAnswer, cups_error("request not sent"));
  http_status_t status = sent;
  if (sent == HTTP_STATUS_CONTINUE) {
    // Nothing read within the connection's timeout, or the connection closed
    // without a word: no answer.
    do {
      status = httpUpdate(http);
    } while (status == HTTP_STATUS_CONTINUE);
    if (status == HTTP_STATUS_ERROR) return failure(ProbeFault::NoAnswer, cups_error("no answer"));
  }
  if (status != HTTP_STATUS_OK) {
    httpFlush(http);
    return failure(ProbeFault::NotAPrinter, fmt::format("HTTP status {}", static_cast<int>(status)));
  }
  const std::string_view type = httpGetField(http, HTTP_FIELD_CONTENT_TYPE);
  if (!type.starts_with("application/ipp")) {
    httpFlush(http);
    return failure(ProbeFault::NotAPrinter, fmt::format("answered {}", type));
  }
  Ipp answer(ippNew());
  ipp_state_t state;
  do {
    state = ippRead(http, answer.get());
  } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
  if (state == IPP_STATE_ERROR) return failure(ProbeFault::NotAPrinter, "not an IPP answer");
  return answer;
}

}  // namespace

bool driverless_formats(const std::vector<std::string>& document_formats, const std::vector<std::string>& features) {
  return contains(features, "ipp-everywhere") || contains(document_formats, "image/pwg-raster") ||
         contains(document_formats, "image/urf") || contains(document_formats, "application/pdf");
}

ProbeResult probe_printer_at(const std::string& uri, std::chrono::milliseconds timeout) {
  char scheme[32], userpass[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, userpass, sizeof userpass, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return failure(ProbeFault::NotAPrinter, "not a device address: " + uri);
  const std::string_view s = scheme;
  if (s != "ipp" && s != "ipps") return failure(ProbeFault::NotAPrinter, "not an IPP address: " + uri);

  auto http = connect(host, port, HTTP_ENCRYPTION_IF_REQUESTED, timeout);
  if (!http) return failure(ProbeFault::NoAnswer, http.error());
  if (s == "ipps") {
    if (httpEncryption(http->get(), HTTP_ENCRYPTION_ALWAYS) != 0)
      return failure(ProbeFault::NotAPrinter, cups_error("no TLS"));
    std::string why;
    if (!certificate_trusted(http->get(), host, why)) return failure(ProbeFault::Untrusted, why);
  }

  ipp_t* req = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  static const char* const wanted[] = {
      "printer-make-and-model",    "printer-info",          "printer-name", "printer-location",
      "document-format-supported", "ipp-features-supported"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(std::size(wanted)),
                nullptr, wanted);
  auto resp = exchange(http->get(), Ipp(req), resource);
  if (!resp) return std::unexpected(resp.error());
  if (ippGetStatusCode(resp->get()) > IPP_STATUS_OK_CONFLICTING)
    return failure(ProbeFault::NotAPrinter,
                   std::string("no printer here: ") + ippErrorString(ippGetStatusCode(resp->get())));
  const auto printer = groups(resp->get(), IPP_TAG_PRINTER);
  if (printer.empty()) return failure(ProbeFault::NotAPrinter, "no printer attributes");
  const Attributes& a = printer.front();
  ProbedPrinter out;
  out.uri = uri;
  out.make_and_model = printer_called(a);
  if (auto location = text(a, "printer-location")) {
    if (std::string shown = plain_text(*location); !shown.empty()) out.location = std::move(shown);
  }
  out.driverless = driverless_formats(texts(a, "document-format-supported"), texts(a, "ipp-features-supported"));
  return out;
}

}  // namespace os_actions::printing
