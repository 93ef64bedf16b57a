// A printer's address as a person types it: a host name, an IPv4 or IPv6
// address with an optional port, or an ipp:// or ipps:// URI. Read into
// parts that are each checked character by character, from which the
// device URIs are rebuilt: nothing typed reaches a URI, a request or a
// queue name unchecked.
//
// Plain code, free of <expected>: the fuzz target builds this file alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os_actions::printing {

struct PrinterAddress {
  // Bare: no scheme was typed; asked over ipp first, then ipps.
  enum class Scheme : std::uint8_t { Bare, Ipp, Ipps };
  Scheme scheme = Scheme::Bare;
  // A host name (letters, digits, "-", "_", dots), an IPv4 address, or an
  // IPv6 address without brackets, perhaps with a zone ("fe80::1%eth0").
  std::string host;
  bool ipv6 = false;
  std::optional<std::uint16_t> port;
  // Absolute path of the printer's resource, "/ipp/print" when none was typed.
  std::string resource;
  friend bool operator==(const PrinterAddress&, const PrinterAddress&) = default;
};

// Why a text is not an address; checked before any network access.
enum class AddressFault : std::uint8_t {
  Empty,
  TooLong,
  OtherScheme,  // a URI, but not ipp or ipps (http, socket, lpd, file...)
  Malformed,    // anything else that is not a host, address, port or path
};

struct AddressRead {
  std::optional<PrinterAddress> address;
  AddressFault fault = AddressFault::Malformed;  // when there is no address
};

// The longest text read at all.
inline constexpr std::size_t kMaxAddressLength = 1024;

// White space around the text is ignored; the scheme and host name are
// compared without case.
AddressRead read_printer_address(std::string_view text);

// The device URIs to ask, in order: the typed scheme's, or ipp then ipps for
// a bare address; the port only when one was typed (the scheme's own port
// otherwise). Every character is one of the URI's own, percent-encoded
// where needed.
std::vector<std::string> device_uris(const PrinterAddress& address);

// The address as the program's texts name it: the host, with the port when
// one was typed ("192.0.2.10", "printer.local:8631", "[2001:db8::1]:631").
std::string shown_address(const PrinterAddress& address);

}  // namespace os_actions::printing
