// The root on a private session bus, flooded with refreshes the way a script
// can: 10,000 calls on the wire before the first is answered, against a
// service whose lists take a while. The refreshes share two workers, so the
// process's threads stay few; the one shown at the end is the newest.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "../vimo_ui_qt/qt_wait.h"
#include "support/fakes.h"
#include "vimo_ui/qt/automation_bus.h"
#include "vimo_ui/qt/host.h"

namespace pagora::testing {
namespace {

using namespace std::chrono_literals;

// Lists that take 5 ms each, the queue list named after how many were asked.
class SlowPrinting final : public printing::PrintingService {
 public:
  std::atomic<int> lists{0};
  printing::Result<std::vector<printing::PrinterQueue>> queues() override {
    std::this_thread::sleep_for(5ms);
    const int n = ++lists;
    printing::PrinterQueue queue;
    queue.name = "call " + std::to_string(n);
    return std::vector<printing::PrinterQueue>{queue};
  }
  printing::Result<std::vector<printing::PrintJob>> jobs() override {
    std::this_thread::sleep_for(5ms);
    return std::vector<printing::PrintJob>{};
  }
  printing::Result<std::vector<printing::Scanner>> scanners() override { return std::vector<printing::Scanner>{}; }
  printing::Result<std::vector<printing::FoundPrinter>> discover_driverless() override { return {}; }
  printing::Done add_driverless(const std::string&, const std::string&) override { return {}; }
  printing::Done set_default(const std::string&) override { return {}; }
  printing::Done set_enabled(const std::string&, bool) override { return {}; }
  printing::Done cancel_job(const std::string&) override { return {}; }
  printing::Done retry_job(const std::string&) override { return {}; }
  printing::Done print_document(const std::string&, const std::string&, std::uint16_t, bool) override { return {}; }
  printing::Result<printing::ScannedImage> scan_page(const std::string&, const printing::ScanOptions&,
                                                     std::stop_token) override {
    return std::unexpected("no scanner");
  }
  printing::BatchResult scan_batch(const std::string&, const printing::ScanOptions&, std::uint32_t, std::stop_token,
                                   const printing::BatchSinks&) override {
    return {printing::BatchEnd::Failed, 0, "no scanner"};
  }
};

std::size_t threads_now() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(RefreshFlood, TenThousandPipelinedRefreshesStayUnderTwentyThreads) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
  auto printing = std::make_shared<SlowPrinting>();
  vimo_ui::qt::EventLoopHost host;
  auto app = surface::Pagora::live({.printing = printing,
                                    .workers = std::make_shared<service::ThreadStarter>(),
                                    .portal = std::make_shared<FakePortal>(),
                                    .clipboard = std::make_shared<FakeClipboard>(),
                                    .thumbnailer = std::make_shared<FakeThumbnailer>(),
                                    .recognizer = std::make_shared<FakeRecognizer>()});
  surface::Pagora* root = app.get();
  host.set_root(std::move(app));
  vimo_ui::qt::AutomationObject object(host);
  const QString name = QStringLiteral("org.vimo.refreshflood");
  ASSERT_EQ(vimo_ui::qt::publish(QDBusConnection::sessionBus(), name, object), vimo_ui::qt::Publication::Published);
  QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood"));

  std::atomic<bool> flooding{true};
  std::atomic<std::size_t> peak{0};
  std::thread sampler([&] {
    while (flooding) {
      peak = std::max(peak.load(), threads_now());
      std::this_thread::sleep_for(1ms);
    }
  });
  const std::size_t before = threads_now();
  std::vector<QDBusPendingCall> calls;
  calls.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    auto m = QDBusMessage::createMethodCall(name, QStringLiteral("/org/vimo/refreshflood"),
                                            QLatin1String(vimo_ui::qt::automation_interface),
                                            QStringLiteral("InvokeAction"));
    m.setArguments({QStringLiteral("pagora"), QStringLiteral("refresh"), QString()});
    calls.push_back(client.asyncCall(m));
  }
  const bool answered =
      run_until([&] { return std::ranges::all_of(calls, [](auto& c) { return c.isFinished(); }); }, 120000);
  // The newest refresh is shown once its worker answers.
  const bool shown = run_until([&] { return !root->pending_refresh.has_value(); }, 10000);
  flooding = false;
  sampler.join();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(shown);
  std::size_t handled = 0;
  for (auto& c : calls)
    handled += c.reply().arguments().value(0).toString() == QStringLiteral(R"({"result":"handled"})");
  EXPECT_EQ(handled, calls.size());
  std::printf("threads: %zu before the flood, %zu at its peak; %d lists for 10000 refreshes\n", before, peak.load(),
              printing->lists.load());
  EXPECT_LT(peak.load(), 20u);
  ASSERT_TRUE(root->snapshot && root->snapshot->queues);
  // What shows is the newest refresh's answer: its list is the last asked
  // for, or the one before when the other worker's older refresh got to its
  // list a moment after it.
  const std::string shown_list = root->snapshot->queues->front().name;
  const int last = printing->lists.load();
  EXPECT_TRUE(shown_list == "call " + std::to_string(last) || shown_list == "call " + std::to_string(last - 1))
      << shown_list << " of " << last;

  QDBusConnection::sessionBus().unregisterService(name);
  QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
}

}  // namespace
}  // namespace pagora::testing
