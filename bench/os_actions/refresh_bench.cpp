// Times one full refresh (queues, jobs, scanners, one after another as the
// program's refresh does) against a private stack with N queues, then again
// while the printer behind them is silent, after it is killed, and while the
// print service itself is stopped; and one A4 colour scan of the test
// scanner at 300 and 600 dpi. Wall time is what the user waits; this
// process's CPU time is the figure to compare on a busy machine (the print
// service's own work is not in it).
//
//   os_actions_refresh_bench [QUEUES] [RUNS]
#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "os_actions/system_service.h"
#include "private_stack.h"

namespace {

using Clock = std::chrono::steady_clock;
using os_actions::printing::make_system_service;
using os_actions::printing::PrintingService;

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
  double median_ms, min_ms, max_ms, cpu_median_ms;
  std::size_t queues;
  bool all_ok;
  bool unreachable;
};

Figures time_refresh(PrintingService& svc, int runs) {
  std::vector<double> ms, cpu;
  Figures f{0, 0, 0, 0, 0, true, false};
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    const double c0 = cpu_ms();
    auto q = svc.queues();
    auto j = svc.jobs();
    auto s = svc.scanners();
    cpu.push_back(cpu_ms() - c0);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    f.all_ok = f.all_ok && q && j && s;
    if (q) {
      f.queues = q->size();
      f.unreachable = std::all_of(q->begin(), q->end(), [](const auto& x) {
        return x.state == os_actions::printing::PrinterState::Unreachable && !x.responded;
      });
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  f.median_ms = ms[ms.size() / 2];
  f.cpu_median_ms = cpu[cpu.size() / 2];
  f.min_ms = ms.front();
  f.max_ms = ms.back();
  return f;
}

void print(const char* what, const Figures& f) {
  std::printf("%-28s queues=%zu median=%.1f ms min=%.1f ms max=%.1f ms cpu=%.2f ms %s%s\n", what, f.queues, f.median_ms,
              f.min_ms, f.max_ms, f.cpu_median_ms, f.all_ok ? "ok" : "some lists failed",
              f.unreachable ? " (all unreachable)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  const int queues = argc > 1 ? std::atoi(argv[1]) : 1;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  bench::PrivateStack stack(queues);
  if (!stack.ok()) {
    std::fprintf(stderr, "the private stack did not start\n");
    return 1;
  }
  {
    auto svc = make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER});
    svc->scanners();  // libsane's first start is not part of a refresh
    print("reachable printer", time_refresh(*svc, runs));
    for (std::uint16_t dpi : {300, 600}) {
      const auto t0 = Clock::now();
      auto png = svc->scan_page("test:0", {.resolution_dpi = dpi});
      std::printf("scan A4 colour %u dpi         %.0f ms, PNG %.1f MB %s\n", dpi,
                  std::chrono::duration<double, std::milli>(Clock::now() - t0).count(),
                  png ? static_cast<double>(png->encoded.size()) / 1e6 : 0.0, png ? "ok" : png.error().c_str());
    }
    std::ifstream pid_file(stack.dir() + "/printer.pid");
    int pid = 0;
    pid_file >> pid;
    if (pid <= 0) return 1;
    // Stopped: connections are accepted by the kernel but never answered.
    kill(pid, SIGSTOP);
    print("silent printer", time_refresh(*svc, std::max(3, runs / 4)));
    kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    print("killed printer", time_refresh(*svc, std::max(3, runs / 4)));
    std::ifstream cupsd_file(stack.dir() + "/cupsd.pid");
    int cupsd = 0;
    cupsd_file >> cupsd;
    if (cupsd > 0) {
      // Stopped: the service's socket accepts and nothing ever answers.
      kill(cupsd, SIGSTOP);
      print("print service stopped", time_refresh(*svc, 3));
      kill(cupsd, SIGCONT);
    }
  }
  return 0;
}
