// Reading what a person types as a printer's address, and the device URIs
// rebuilt from it.
#include "os_actions/printer_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace os_actions::printing {
namespace {

using Scheme = PrinterAddress::Scheme;

struct Accepted {
  const char* typed;
  std::vector<std::string> uris;
  std::string shown;
};

TEST(PrinterAddress, WhatIsReadAndTheUrisRebuiltFromIt) {
  const Accepted rows[] = {
      {"192.0.2.10", {"ipp://192.0.2.10/ipp/print", "ipps://192.0.2.10/ipp/print"}, "192.0.2.10"},
      {"  192.0.2.10:8631\n",
       {"ipp://192.0.2.10:8631/ipp/print", "ipps://192.0.2.10:8631/ipp/print"},
       "192.0.2.10:8631"},
      {"Printer.Local.", {"ipp://printer.local/ipp/print", "ipps://printer.local/ipp/print"}, "printer.local"},
      {"office_hp-2", {"ipp://office_hp-2/ipp/print", "ipps://office_hp-2/ipp/print"}, "office_hp-2"},
      {"2001:db8::1", {"ipp://[2001:db8::1]/ipp/print", "ipps://[2001:db8::1]/ipp/print"}, "2001:db8::1"},
      {"[2001:DB8::1]:631",
       {"ipp://[2001:db8::1]:631/ipp/print", "ipps://[2001:db8::1]:631/ipp/print"},
       "[2001:db8::1]:631"},
      {"fe80::1%eth0", {"ipp://[fe80::1%25eth0]/ipp/print", "ipps://[fe80::1%25eth0]/ipp/print"}, "fe80::1%eth0"},
      {"IPP://printer.local:631/ipp/print/Room%201",
       {"ipp://printer.local:631/ipp/print/Room%201"},
       "printer.local:631"},
      {"ipps://[::1]:8443", {"ipps://[::1]:8443/ipp/print"}, "[::1]:8443"},
      {"ipp://[fe80::1%25wlan0]/", {"ipp://[fe80::1%25wlan0]/ipp/print"}, "fe80::1%wlan0"},
      {"printer.local/printers/Office",
       {"ipp://printer.local/printers/Office", "ipps://printer.local/printers/Office"},
       "printer.local"},
  };
  for (const auto& r : rows) {
    const auto read = read_printer_address(r.typed);
    ASSERT_TRUE(read.address) << r.typed;
    EXPECT_EQ(device_uris(*read.address), r.uris) << r.typed;
    EXPECT_EQ(shown_address(*read.address), r.shown) << r.typed;
    // A rebuilt URI reads back as the same printer.
    for (const auto& uri : r.uris) {
      const auto again = read_printer_address(uri);
      ASSERT_TRUE(again.address) << uri;
      EXPECT_EQ(again.address->host, read.address->host) << uri;
      EXPECT_EQ(again.address->port, read.address->port) << uri;
      EXPECT_EQ(again.address->resource, read.address->resource) << uri;
    }
  }
}

TEST(PrinterAddress, WhatIsNotAnAddressIsSaidBeforeAnythingIsAsked) {
  struct Refused {
    std::string typed;
    AddressFault fault;
  };
  const Refused rows[] = {
      {"", AddressFault::Empty},
      {" \t ", AddressFault::Empty},
      {std::string(kMaxAddressLength + 1, 'a'), AddressFault::TooLong},
      // Short enough itself, but not the ipps:// URI made from it.
      {"h/" + std::string(kMaxAddressLength - 4, 'a'), AddressFault::TooLong},
      {"http://192.0.2.10/", AddressFault::OtherScheme},
      {"socket://192.0.2.10:9100", AddressFault::OtherScheme},
      {"dnssd://Office._ipp._tcp.local/", AddressFault::OtherScheme},
      {"file:///etc/passwd", AddressFault::OtherScheme},
      // Nothing typed reaches a URI, a request or a queue name unchecked.
      {"192.0.2.10; rm -rf ~", AddressFault::Malformed},
      {"printer.local/ipp/print?x=1", AddressFault::Malformed},
      {"ipp://admin:secret@printer.local/", AddressFault::Malformed},
      {"ipp://printer.local/ipp/print#top", AddressFault::Malformed},
      {"ipp://printer.local/ipp/print%0D%0AHost:%20x", AddressFault::Malformed},
      {"ipp://printer.local/ipp/pr%zzint", AddressFault::Malformed},
      {"ipp://printer.local/ipp/'print'", AddressFault::Malformed},
      {"printer\x01.local", AddressFault::Malformed},
      {"drucker-büro.local", AddressFault::Malformed},
      {"192.0.2", AddressFault::Malformed},
      {"192.0.2.256", AddressFault::Malformed},
      {"192.0.2.010", AddressFault::Malformed},
      {"192.0.2.10:0", AddressFault::Malformed},
      {"192.0.2.10:65536", AddressFault::Malformed},
      {"192.0.2.10:", AddressFault::Malformed},
      {"192.0.2.10:ipp", AddressFault::Malformed},
      {"-printer.local", AddressFault::Malformed},
      {"printer..local", AddressFault::Malformed},
      {std::string(64, 'a') + ".local", AddressFault::Malformed},
      {"2001:db8::1::2", AddressFault::Malformed},
      {"[2001:db8::1", AddressFault::Malformed},
      {"[2001:db8::1]x", AddressFault::Malformed},
      {"ipp://2001:db8::1/ipp/print", AddressFault::Malformed},
      {"fe80::1%", AddressFault::Malformed},
      {"fe80::1%eth0/../x'", AddressFault::Malformed},
      {"://printer.local", AddressFault::Malformed},
      {"1pp://printer.local", AddressFault::Malformed},
  };
  for (const auto& r : rows) {
    const auto read = read_printer_address(r.typed);
    EXPECT_FALSE(read.address) << r.typed;
    EXPECT_EQ(read.fault, r.fault) << r.typed;
  }
}

TEST(PrinterAddress, SchemesAndTheirDefaults) {
  const auto bare = read_printer_address("printer.local");
  ASSERT_TRUE(bare.address);
  EXPECT_EQ(bare.address->scheme, Scheme::Bare);
  EXPECT_EQ(bare.address->resource, "/ipp/print");
  EXPECT_FALSE(bare.address->port);
  const auto secure = read_printer_address("ipps://printer.local");
  ASSERT_TRUE(secure.address);
  EXPECT_EQ(secure.address->scheme, Scheme::Ipps);
}

}  // namespace
}  // namespace os_actions::printing
