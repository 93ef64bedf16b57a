// Reading a typed printer address. Each part is checked against the few
// characters it may hold, so that the URIs rebuilt from the parts hold only
// characters of a URI's own and mean exactly what was read: no user info,
// query or fragment, no white space or control character, nothing beyond
// ASCII, no percent sign that does not start a valid escape.
#include "os_actions/printer_address.h"

#include <arpa/inet.h>

#include <algorithm>

namespace os_actions::printing {

namespace {

constexpr std::string_view kDefaultResource = "/ipp/print";
constexpr std::size_t kMaxHostName = 253;
constexpr std::size_t kMaxLabel = 63;
constexpr std::size_t kMaxZone = 32;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(char c) { return is_digit(c) ? c - '0' : lower(c) - 'a' + 10; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::uint16_t> read_port(std::string_view s) {
  if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), is_digit)) return std::nullopt;
  unsigned value = 0;
  for (char c : s) value = value * 10 + static_cast<unsigned>(c - '0');
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Four decimal parts of 0..255 without leading zeros: "010" might be read
// as octal by some resolvers and decimal by others.
bool is_ipv4(std::string_view s) {
  int parts = 0;
  while (true) {
    const auto dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), is_digit)) return false;
    if (part.size() > 1 && part.front() == '0') return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    if (value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Letters, digits, "-" and "_" in labels of 1 to 63 characters that neither
// start nor end with "-"; one trailing dot allowed (and dropped). A name of
// digits and dots only must be an IPv4 address.
std::optional<std::string> read_host_name(std::string_view s) {
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  if (s.empty() || s.size() > kMaxHostName) return std::nullopt;
  if (std::all_of(s.begin(), s.end(), [](char c) { return is_digit(c) || c == '.'; })) {
    return is_ipv4(s) ? std::optional<std::string>(s) : std::nullopt;
  }
  std::string_view rest = s;
  while (true) {
    const auto dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.size() > kMaxLabel || label.front() == '-' || label.back() == '-') return std::nullopt;
    for (char c : label)
      if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '_') return std::nullopt;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return lowered(s);
}

// An IPv6 address with an optional zone, as "fe80::1%eth0" or, in URI form,
// "fe80::1%25eth0"; answered without brackets, the zone after a plain "%".
std::optional<std::string> read_ipv6(std::string_view s) {
  std::string_view zone;
  if (const auto percent = s.find('%'); percent != std::string_view::npos) {
    zone = s.substr(percent + 1);
    s = s.substr(0, percent);
    if (zone.size() > 2 && zone.starts_with("25")) zone.remove_prefix(2);
    if (zone.empty() || zone.size() > kMaxZone) return std::nullopt;
    for (char c : zone)
      if (!is_alpha(c) && !is_digit(c) && c != '.' && c != '_' && c != '-' && c != '~') return std::nullopt;
  }
  if (s.empty() || s.size() > 45) return std::nullopt;
  const std::string address(s);
  in6_addr parsed{};
  if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1) return std::nullopt;
  std::string out = lowered(address);
  if (!zone.empty()) out += "%" + std::string(zone);
  return out;
}

// An absolute path of unreserved characters, "/" and percent escapes that
// stand for no control character; empty gives the usual resource.
std::optional<std::string> read_resource(std::string_view s) {
  if (s.empty() || s == "/") return std::string(kDefaultResource);
  if (s.front() != '/') return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2])) return std::nullopt;
      const int byte = hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]);
      if (byte < 0x20 || byte == 0x7f) return std::nullopt;
      i += 2;
      continue;
    }
    if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.' && c != '_' && c != '~' && c != '/') return std::nullopt;
  }
  return std::string(s);
}

// host, [host], host:port or [host]:port.
bool read_authority(std::string_view s, bool bare, PrinterAddress& out) {
  std::string_view host;
  std::string_view port;
  bool bracketed = false;
  if (s.starts_with('[')) {
    const auto close = s.find(']');
    if (close == std::string_view::npos) return false;
    host = s.substr(1, close - 1);
    const std::string_view after = s.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
      if (port.empty()) return false;
    }
    bracketed = true;
  } else if (bare && std::count(s.begin(), s.end(), ':') >= 2) {
    host = s;  // an IPv6 address without brackets, and so without a port
  } else {
    const auto colon = s.find(':');
    host = s.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = s.substr(colon + 1);
      if (port.empty()) return false;
    }
  }
  if (!port.empty()) {
    out.port = read_port(port);
    if (!out.port) return false;
  }
  const bool looks_ipv6 = bracketed || host.find(':') != std::string_view::npos;
  const auto parsed = looks_ipv6 ? read_ipv6(host) : read_host_name(host);
  if (!parsed) return false;
  out.host = *parsed;
  out.ipv6 = looks_ipv6;
  return true;
}

std::string host_in_uri(const PrinterAddress& a) {
  if (!a.ipv6) return a.host;
  const auto percent = a.host.find('%');
  if (percent == std::string::npos) return "[" + a.host + "]";
  return "[" + a.host.substr(0, percent) + "%25" + a.host.substr(percent + 1) + "]";
}

AddressRead malformed() { return {std::nullopt, AddressFault::Malformed}; }

}  // namespace

AddressRead read_printer_address(std::string_view text) {
  if (text.size() > kMaxAddressLength) return {std::nullopt, AddressFault::TooLong};
  text = trimmed(text);
  if (text.empty()) return {std::nullopt, AddressFault::Empty};
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) return malformed();
  }

  PrinterAddress out;
  std::string_view rest = text;
  const auto separator = text.find("://");
  if (separator != std::string_view::npos) {
    const std::string scheme = lowered(text.substr(0, separator));
    const bool well_formed =
        !scheme.empty() && is_alpha(scheme.front()) && std::all_of(scheme.begin(), scheme.end(), [](char c) {
          return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
        });
    if (!well_formed) return malformed();
    if (scheme == "ipp") {
      out.scheme = PrinterAddress::Scheme::Ipp;
    } else if (scheme == "ipps") {
      out.scheme = PrinterAddress::Scheme::Ipps;
    } else {
      return {std::nullopt, AddressFault::OtherScheme};
    }
    rest = text.substr(separator + 3);
  }
  // No user name or password, no query, no fragment.
  if (rest.find_first_of("@?#") != std::string_view::npos) return malformed();
  // A bare IPv6 address holds no "/", so the first one starts the path.
  const auto slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  if (!read_authority(authority, out.scheme == PrinterAddress::Scheme::Bare, out)) return malformed();
  auto resource = read_resource(path);
  if (!resource) return malformed();
  out.resource = std::move(*resource);
  // The URIs rebuilt from it are read back as addresses too: none may be
  // longer than an address may be.
  for (const auto& uri : device_uris(out))
    if (uri.size() > kMaxAddressLength) return {std::nullopt, AddressFault::TooLong};
  return {std::move(out), AddressFault::Malformed};
}

std::vector<std::string> device_uris(const PrinterAddress& address) {
  const std::string port = address.port ? ":" + std::to_string(*address.port) : std::string();
  const std::string rest = host_in_uri(address) + port + address.resource;
  switch (address.scheme) {
    case PrinterAddress::Scheme::Ipp: return {"ipp://" + rest};
    case PrinterAddress::Scheme::Ipps: return {"ipps://" + rest};
    case PrinterAddress::Scheme::Bare: break;
  }
  return {"ipp://" + rest, "ipps://" + rest};
}

std::string shown_address(const PrinterAddress& address) {
  if (!address.port) return address.host;
  const std::string host = address.ipv6 ? "[" + address.host + "]" : address.host;
  return host + ":" + std::to_string(*address.port);
}

}  // namespace os_actions::printing
