// libFuzzer target for reading a typed printer address: any text either
// gives a fault or parts from which URIs are rebuilt that hold only a
// URI's own characters and read back as the same printer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os_actions/printer_address.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool uri_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == ':' || c == '/' || c == '[' || c == ']' || c == '%';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace os_actions::printing;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const AddressRead read = read_printer_address(text);
  if (!read.address) return 0;
  const PrinterAddress& a = *read.address;
  require(!a.host.empty());
  require(a.resource.starts_with('/'));
  for (char c : shown_address(a)) require(c > ' ' && c < 0x7f);
  const auto uris = device_uris(a);
  require(uris.size() == (a.scheme == PrinterAddress::Scheme::Bare ? 2u : 1u));
  for (const std::string& uri : uris) {
    require(uri.starts_with("ipp://") || uri.starts_with("ipps://"));
    for (char c : uri) require(uri_character(c));
    const AddressRead again = read_printer_address(uri);
    require(again.address.has_value());
    require(again.address->host == a.host);
    require(again.address->ipv6 == a.ipv6);
    require(again.address->port == a.port);
    require(again.address->resource == a.resource);
    require(device_uris(*again.address).front() == uri);
  }
  return 0;
}
