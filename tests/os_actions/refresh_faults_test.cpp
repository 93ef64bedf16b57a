// One refresh, as the program runs it (queues, then jobs, then scanners on
// the refresh worker), while something it depends on hangs: a stopped print
// service, a printer that accepts connections and never answers, a scanner
// server that does the same. Each refresh must end within 3 s with the right
// list failed and the others loaded, and so must a second one started while
// the first one's stuck call still runs. The service is the program's own,
// with its default bounds. Cases run in order; the scanner server goes last,
// as the scanner helper stays stuck in it until another call needs it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "loopback_listener.h"
#include "os_actions/system_service.h"
#include "sandbox_fixture.h"
#include "service/workers.h"

namespace os_actions::printing {
namespace {

using namespace std::chrono_literals;
using os_actions::testing::Sandbox;
using Clock = std::chrono::steady_clock;

constexpr auto kUserWait = 3s;

// A scanner server (saned's port, 6566) on a loopback address of its own: it
// accepts connections and reads whatever comes, and never answers. Until
// opened, nothing listens there and libsane's net backend is refused at once.
class BlackHole {
 public:
  BlackHole() {
    std::random_device random;
    address_ = "127." + std::to_string(1 + random() % 250) + "." + std::to_string(1 + random() % 250) + "." +
               std::to_string(2 + random() % 250);
  }
  const std::string& address() const { return address_; }

  void open() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(6566);
    ASSERT_EQ(::inet_pton(AF_INET, address_.c_str(), &addr.sin_addr), 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << address_;
    ASSERT_EQ(::listen(fd, 16), 0);
    // Never joined: it serves until the process ends.
    std::thread([this, fd] {
      for (;;) {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) continue;
        ++connections_;
        std::thread([this, client] {
          char buf[512];
          for (ssize_t n; (n = ::read(client, buf, sizeof buf)) > 0;) bytes_ += n;
        }).detach();
      }
    }).detach();
  }
  long connections() const { return connections_; }
  long bytes() const { return bytes_; }

 private:
  std::string address_;
  std::atomic<long> connections_{0};
  std::atomic<long> bytes_{0};
};

BlackHole& scanner_server() {
  static auto* hole = new BlackHole;
  return *hole;
}

// The sandbox, with libsane's network backend pointed at the black hole
// beside the test scanner, before anything calls libsane.
pagora::service::Printing& printing() {
  static auto* p = [] {
    const auto& box = Sandbox::get();
    std::ofstream(box.dir + "/sane/dll.conf") << "net\ntest\n";
    std::ofstream(box.dir + "/sane/net.conf") << "connect_timeout = 2\n" << scanner_server().address() << "\n";
    return new pagora::service::Printing(make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER}));
  }();
  return *p;
}

struct Refresh {
  std::optional<vimo_ui::OneshotReceiver<pagora::ServiceSnapshot>> answer;
  Clock::time_point started = Clock::now();

  Refresh() {
    static pagora::service::ThreadStarter starter;
    static pagora::service::RefreshWorkers workers;
    answer = pagora::service::start_refresh(workers, starter, printing());
  }
  // The snapshot and how long it took, or nothing after 20 s.
  std::pair<std::optional<pagora::ServiceSnapshot>, Clock::duration> wait() {
    while (Clock::now() - started < 20s) {
      auto got = answer->try_take();
      if (got.has_value()) return {std::move(*got.value), Clock::now() - started};
      std::this_thread::sleep_for(5ms);
    }
    return {std::nullopt, Clock::now() - started};
  }
};

struct Expected {
  bool queues, jobs, scanners;
};

// Two refreshes, the second started while the first still waits; both
// within the user's wait, with the lists as expected.
void two_overlapping_refreshes(const Expected& loaded, const char* what) {
  Refresh first;
  std::this_thread::sleep_for(300ms);
  Refresh second;
  for (auto* r : {&first, &second}) {
    const char* which = r == &first ? "first" : "second";
    auto [snapshot, took] = r->wait();
    ASSERT_TRUE(snapshot) << what << ", " << which;
    std::printf("%s, %s refresh: %.0f ms\n", what, which, std::chrono::duration<double, std::milli>(took).count());
    EXPECT_LT(took, kUserWait) << what << ", " << which;
    EXPECT_EQ(snapshot->queues.has_value(), loaded.queues)
        << what << ", " << which << ": " << (snapshot->queues ? "" : snapshot->queues.error());
    EXPECT_EQ(snapshot->jobs.has_value(), loaded.jobs)
        << what << ", " << which << ": " << (snapshot->jobs ? "" : snapshot->jobs.error());
    EXPECT_EQ(snapshot->scanners.has_value(), loaded.scanners)
        << what << ", " << which << ": " << (snapshot->scanners ? "" : snapshot->scanners.error());
  }
}

TEST(RefreshFaults, EverythingLoadsWhenNothingHangs) {
  auto [snapshot, took] = Refresh().wait();
  ASSERT_TRUE(snapshot);
  EXPECT_LT(took, 1s);
  ASSERT_TRUE(snapshot->queues) << snapshot->queues.error();
  ASSERT_TRUE(snapshot->jobs) << snapshot->jobs.error();
  ASSERT_TRUE(snapshot->scanners) << snapshot->scanners.error();
  EXPECT_FALSE(snapshot->scanners->empty());  // the test scanner; the network one is refused
}

TEST(RefreshFaults, StoppedPrintService) {
  const int cupsd = Sandbox::get().cupsd_pid();
  ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
  two_overlapping_refreshes({.queues = false, .jobs = false, .scanners = true}, "print service stopped");
  ::kill(cupsd, SIGCONT);
}

TEST(RefreshFaults, PrinterThatNeverAnswers) {
  const int printer = Sandbox::get().printer_pid();
  // Stopped, the printer's connections are accepted but never answered.
  ASSERT_EQ(::kill(printer, SIGSTOP), 0);
  two_overlapping_refreshes({.queues = true, .jobs = true, .scanners = true}, "printer silent");
  auto queues = printing()->queues();
  ::kill(printer, SIGCONT);
  ASSERT_TRUE(queues);
  ASSERT_FALSE(queues->empty());
  EXPECT_EQ(queues->front().state, PrinterState::Unreachable);
}

// An office's print server: 300 queues, 100 of them at printers that accept
// connections and never answer (each at an address of its own, so each is
// asked), the others at the virtual printer. All are asked at once against
// one deadline: the refresh ends within the user's wait, the silent ones read
// as not responding and the others as they are.
TEST(RefreshFaults, ManySilentPrintersShareOneWait) {
  using os_actions::testing::LoopbackListener;
  LoopbackListener hole(LoopbackListener::Mode::Silent);
  const auto& box = Sandbox::get();
  const std::string add = "for i in $(seq 1 100); do lpadmin -p silent-$i -v ipp://" + hole.host_port() +
                          "/ipp/print/$i -E 2>/dev/null || exit 1; done; "
                          "for i in $(seq 1 199); do lpadmin -p office-$i -v '" +
                          box.printer_uri + "' -E 2>/dev/null || exit 1; done";
  ASSERT_EQ(box.shell(add), 0);

  auto [snapshot, took] = Refresh().wait();
  ASSERT_TRUE(snapshot);
  std::printf("300 queues, 100 silent printers: %.0f ms\n", std::chrono::duration<double, std::milli>(took).count());
  EXPECT_LT(took, kUserWait);
  ASSERT_TRUE(snapshot->queues) << snapshot->queues.error();
  ASSERT_GE(snapshot->queues->size(), 300u);
  int silent = 0, answering = 0;
  for (const auto& q : *snapshot->queues) {
    if (q.name.starts_with("silent-")) {
      ++silent;
      EXPECT_FALSE(q.responded) << q.name;
      EXPECT_EQ(q.state, PrinterState::Unreachable) << q.name;
    } else {
      ++answering;
      EXPECT_TRUE(q.responded) << q.name;
      EXPECT_NE(q.state, PrinterState::Unreachable) << q.name;
    }
  }
  EXPECT_EQ(silent, 100);
  EXPECT_EQ(answering, static_cast<int>(snapshot->queues->size()) - 100);
  // Every silent printer was reached, not left for a later round.
  EXPECT_EQ(hole.connections(), 100);

  ASSERT_EQ(box.shell("for i in $(seq 1 100); do lpadmin -x silent-$i; done; "
                      "for i in $(seq 1 199); do lpadmin -x office-$i; done"),
            0);
}

TEST(RefreshFaults, ScannerServerThatNeverAnswers) {
  BlackHole& hole = scanner_server();
  hole.open();
  two_overlapping_refreshes({.queues = true, .jobs = true, .scanners = false}, "scanner server silent");
  // The listing stuck in the helper is the only one that reached the server:
  // later refreshes wait for it within their bound and fail, sending nothing
  // more.
  const long connections = hole.connections(), bytes = hole.bytes();
  EXPECT_EQ(connections, 1);
  two_overlapping_refreshes({.queues = true, .jobs = true, .scanners = false}, "scanner server still silent");
  EXPECT_EQ(hole.connections(), connections);
  EXPECT_EQ(hole.bytes(), bytes);
  // Scanning from the working scanner does not wait for the stuck listing:
  // the helper running it is ended, and a fresh one scans.
  const auto t0 = Clock::now();
  auto page = printing()->scan_page("test:0", ScanOptions{.resolution_dpi = 150});
  EXPECT_TRUE(page) << page.error();
  EXPECT_LT(Clock::now() - t0, kUserWait);
}

}  // namespace
}  // namespace os_actions::printing
