// An office's print server: the private stack reached over TCP as a central
// server is (CUPS_SERVER=127.0.0.1:PORT), filled with 500 retained jobs of
// which 50 wait, and 30, 100, then 300 queues. At each size, medians of: one
// refresh (queues, jobs, scanners, as the program's refresh asks them), the
// dashboard settled (a root built with the snapshot, shown and rendered in an
// offscreen window), the queue and history screens built (the builders, and
// switching to each on a shown root and rendering it), and this process's resident
// memory. Last, the refresh with 100 more queues at printers that accept
// connections and never answer. The load average is printed before and after:
// the figures are wall times on a shared machine.
//
//   QT_QPA_PLATFORM=offscreen os_actions_office_bench [RUNS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "os_actions/system_service.h"
#include "private_stack.h"
#include "scanning/recognizer.h"
#include "screens/screens.h"
#include "service/workers.h"
#include "surface/dispatch.h"
#include "surface/pagora.h"
#include "thumbnail/thumbnail.h"
#include "vimo_ui/qt/renderer.h"

namespace {

using namespace pagora;
using Clock = std::chrono::steady_clock;
namespace printing = os_actions::printing;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

template <class F>
double median_ms(int runs, F&& f) {
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    v.push_back(ms_since(t0));
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double resident_mib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

struct NoPortal final : vimo_ui::Portal {
  vimo_ui::OneshotReceiver<vimo_ui::PickAnswer> pick(vimo_ui::PickRequest) override {
    return vimo_ui::oneshot<vimo_ui::PickAnswer>().second;
  }
};
struct NoClipboard final : vimo_ui::Clipboard {
  void copy(const std::string&) override {}
};

surface::Collaborators collaborators(std::shared_ptr<printing::PrintingService> service) {
  return {.printing = std::move(service),
          .workers = std::make_shared<service::ThreadStarter>(),
          .portal = std::make_shared<NoPortal>(),
          .clipboard = std::make_shared<NoClipboard>(),
          .thumbnailer = std::make_shared<thumbnail::SystemThumbnailer>(),
          .recognizer = std::make_shared<scanning::EngineRecognizer>()};
}

// A root given the snapshot, shown in an offscreen window and rendered until
// its layout is done and the events it posted are handled.
struct ShownRoot {
  QWidget window;
  std::unique_ptr<surface::Pagora> app;
  std::unique_ptr<vimo_ui::qt::Renderer> renderer;

  template <class Show>
  ShownRoot(const std::shared_ptr<printing::PrintingService>& service, const ServiceSnapshot& snapshot, Show screen) {
    window.resize(1280, 800);
    window.show();
    app = surface::Pagora::idle(collaborators(service));
    app->snapshot = snapshot;
    surface::dispatch(*app, screen);
    renderer = std::make_unique<vimo_ui::qt::Renderer>(&window);
    settle();
  }
  void settle() {
    renderer->render(*app);
    if (window.layout()) window.layout()->activate();
    QCoreApplication::processEvents();
  }
  // From the dashboard to `screen`: the time is the switch, the way back is not.
  template <class Show>
  double switch_ms(Show screen) {
    const auto t0 = Clock::now();
    surface::dispatch(*app, screen);
    settle();
    const double took = ms_since(t0);
    surface::dispatch(*app, msg::ShowDashboard{});
    settle();
    return took;
  }
};

ServiceSnapshot refresh(printing::PrintingService& svc) { return {svc.queues(), svc.jobs(), svc.scanners()}; }

void measure(const std::shared_ptr<printing::PrintingService>& service, int runs) {
  const ServiceSnapshot snap = refresh(*service);
  if (!snap.queues || !snap.jobs || !snap.scanners) {
    std::printf("a list failed: %s\n", !snap.queues ? snap.queues.error().c_str()
                                       : !snap.jobs ? snap.jobs.error().c_str()
                                                    : snap.scanners.error().c_str());
    return;
  }
  const double one_refresh = median_ms(runs, [&] { (void)refresh(*service); });
  const double queues_only = median_ms(runs, [&] { (void)service->queues(); });
  const double jobs_only = median_ms(runs, [&] { (void)service->jobs(); });
  const double dashboard = median_ms(runs, [&] { ShownRoot(service, snap, msg::ShowDashboard{}); });
  auto [tx, rx] = vimo_ui::channel<Event>();
  const screens::MessageSender sender = std::move(tx);
  const double queue_built =
      median_ms(runs, [&] { (void)screens::queue_screen(snap, std::nullopt, std::nullopt, sender); });
  const double history_built = median_ms(runs, [&] { (void)screens::history_screen(snap, sender); });
  ShownRoot root(service, snap, msg::ShowDashboard{});
  std::vector<double> to_queue, to_history;
  for (int i = 0; i < runs; ++i) {
    to_queue.push_back(root.switch_ms(msg::ShowQueue{}));
    to_history.push_back(root.switch_ms(msg::ShowHistory{}));
  }
  std::sort(to_queue.begin(), to_queue.end());
  std::sort(to_history.begin(), to_history.end());
  const double queue_shown = to_queue[to_queue.size() / 2], history_shown = to_history[to_history.size() / 2];
  std::printf(
      "queues=%-4zu jobs=%-4zu refresh=%6.1f ms (queues %.1f, jobs %.1f)  dashboard settled=%6.1f ms  "
      "queue built=%5.2f ms (switched to and rendered %.1f)  history built=%5.2f ms (%.1f)  resident=%.1f MB\n",
      snap.queues->size(), snap.jobs->size(), one_refresh, queues_only, jobs_only, dashboard, queue_built, queue_shown,
      history_built, history_shown, resident_mib());
  std::fflush(stdout);
}

bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  std::printf("load average at start: %s\n", load_average().c_str());
  bench::PrivateStack stack(1);
  if (!stack.ok()) {
    std::fprintf(stderr, "the private stack did not start\n");
    return 1;
  }
  const std::string socket = std::getenv("CUPS_SERVER");
  const std::string printer = std::getenv("PAGORA_SANDBOX_PRINTER_URI");
  const std::string admin = "lpadmin -h " + socket;
  // More queues at the same printer. Without a model: the print service
  // here (2.4.2) crashes after about 90 queues made with "-m everywhere" in
  // one run; the refresh asks the device behind a queue either way.
  const auto add_queues = [&](int from, int to) {
    return sh("for i in $(seq " + std::to_string(from) + " " + std::to_string(to) + "); do " + admin +
              " -p Office_$i -v " + printer + " -E 2>/dev/null || exit 1; done");
  };

  // 450 finished (held, then cancelled in one request) and 50 waiting (held).
  const std::string lp = "lp -h " + socket + " -d Pagora_Virtual_Printer -o job-hold-until=indefinite -t Report ";
  const std::string file = stack.dir() + "/report.txt";
  std::ofstream(file) << "Quarterly report\n";
  if (!add_queues(2, 30) ||
      !sh("for i in $(seq 1 450); do " + lp + file + " >/dev/null || exit 1; done; cancel -h " + socket +
          " -a Pagora_Virtual_Printer") ||
      !sh("for i in $(seq 1 50); do " + lp + file + " >/dev/null || exit 1; done")) {
    std::fprintf(stderr, "could not fill the print service\n");
    return 1;
  }
  // From here on the service is asked as a central server is: over TCP.
  setenv("CUPS_SERVER", ("127.0.0.1:" + std::string(std::getenv("PAGORA_SANDBOX_CUPS_PORT"))).c_str(), 1);
  std::shared_ptr<printing::PrintingService> service =
      printing::make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER});
  (void)service->scanners();  // libsane's first start is not part of a refresh
  std::printf("medians of %d runs, CUPS_SERVER=%s\n", runs, std::getenv("CUPS_SERVER"));
  measure(service, runs);
  if (!add_queues(31, 100)) return 1;
  measure(service, runs);
  if (!add_queues(101, 300)) return 1;
  measure(service, runs);

  // Printers that never answer: a listener that is never accepted from.
  const int hole = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (hole < 0 || ::bind(hole, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(hole, 512) != 0 ||
      ::getsockname(hole, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return 1;
  const std::string hole_uri = "ipp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ipp/print/";
  if (!sh("for i in $(seq 1 100); do " + admin + " -p Silent_$i -v " + hole_uri + "$i -E 2>/dev/null || exit 1; done"))
    return 1;
  int silent = 0;
  const double with_holes = median_ms(std::max(3, runs / 3), [&] {
    const auto q = service->queues();
    (void)service->jobs();
    (void)service->scanners();
    silent = q ? static_cast<int>(std::count_if(q->begin(), q->end(), [](const auto& x) { return !x.responded; })) : -1;
  });
  std::printf("400 queues, 100 at silent printers: refresh=%.0f ms, %d read as not responding\n", with_holes, silent);
  ::close(hole);
  std::printf("load average at end: %s\n", load_average().c_str());
  return 0;
}
