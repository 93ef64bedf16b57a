// Asking a printer directly at its address, against the private stack's
// virtual printer and listeners of the test's own on loopback: a device that
// answers HTTP but not IPP, and a black hole.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "loopback_listener.h"
#include "os_actions/system_service.h"
#include "sandbox_fixture.h"

namespace os_actions::printing {
namespace {

using namespace std::chrono_literals;
using os_actions::testing::LoopbackListener;
using os_actions::testing::Sandbox;
using Clock = std::chrono::steady_clock;

PrintingService& service() {
  static auto s = make_system_service();
  return *s;
}

// The virtual printer's host:port, from its URI.
std::string printer_host_port() {
  const std::string& uri = Sandbox::get().printer_uri;  // ipp://127.0.0.1:PORT/ipp/print
  const auto start = uri.find("//") + 2;
  return uri.substr(start, uri.find('/', start) - start);
}

std::vector<std::string> queue_names() {
  std::vector<std::string> out;
  if (auto qs = service().queues())
    for (const auto& q : *qs) out.push_back(q.name);
  return out;
}

TEST(PrinterProbe, TheVirtualPrinterSaysWhatItIs) {
  const std::string uri = "ipp://" + printer_host_port() + "/ipp/print";
  const auto answer = service().probe_printer(uri);
  ASSERT_TRUE(answer) << answer.error().detail;
  EXPECT_EQ(answer->uri, uri);
  EXPECT_EQ(answer->make_and_model, "Pagora Virtual Printer");
  EXPECT_EQ(answer->location, "Sandbox");
  EXPECT_TRUE(answer->driverless);
}

TEST(PrinterProbe, WhatIsNotAPrinterSaysSo) {
  struct Row {
    const char* what;
    std::string uri;
    ProbeFault fault;
    std::chrono::milliseconds within;
  };
  LoopbackListener web(LoopbackListener::Mode::HttpNotIpp);
  LoopbackListener black_hole(LoopbackListener::Mode::Silent);
  // A port nothing listens on: bound, then let go.
  int closed_port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
    closed_port = ntohs(a.sin_port);
    ::close(fd);
  }
  const Row rows[] = {
      {"answers HTTP, not IPP", "ipp://" + web.host_port() + "/ipp/print", ProbeFault::NotAPrinter, 2s},
      {"plain HTTP asked for TLS", "ipps://" + web.host_port() + "/ipp/print", ProbeFault::NotAPrinter, 2s},
      {"an IPP server, but no printer at that path", "ipp://" + printer_host_port() + "/ipp/fax",
       ProbeFault::NotAPrinter, 2s},
      {"nothing listens", "ipp://127.0.0.1:" + std::to_string(closed_port) + "/ipp/print", ProbeFault::NoAnswer, 2s},
      // The probe's own bound, 5 s, and not a moment of libcups' more.
      {"a black hole", "ipp://" + black_hole.host_port() + "/ipp/print", ProbeFault::NoAnswer, 6s},
      // The virtual printer's certificate is its own, signed by no authority.
      {"a certificate nobody vouches for", "ipps://" + printer_host_port() + "/ipp/print", ProbeFault::Untrusted, 3s},
  };
  for (const Row& r : rows) {
    const auto start = Clock::now();
    const auto answer = service().probe_printer(r.uri);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    ASSERT_FALSE(answer) << r.what;
    EXPECT_EQ(answer.error().fault, r.fault) << r.what << ": " << answer.error().detail;
    EXPECT_LT(took, r.within) << r.what;
  }
  EXPECT_GE(black_hole.connections(), 1) << "the black hole was reached";
}

TEST(PrinterProbe, AddedTwiceUnderTheNameItCallsItselfEachTimeUnique) {
  const std::string uri = "ipp://" + printer_host_port() + "/ipp/print";
  const auto answer = service().probe_printer(uri);
  ASSERT_TRUE(answer);
  ASSERT_TRUE(service().add_driverless(answer->uri, answer->make_and_model));
  ASSERT_TRUE(service().add_driverless(answer->uri, answer->make_and_model));
  const auto names = queue_names();
  EXPECT_EQ(names, (std::vector<std::string>{"Pagora_Virtual_Printer", "Pagora_Virtual_Printer_2",
                                             "Pagora_Virtual_Printer_3"}));
}

}  // namespace
}  // namespace os_actions::printing
