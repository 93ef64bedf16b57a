// What one scanned page costs through the service, against the private
// stack's test scanner (A4, 300 dpi, colour): the time from asking for the
// page to its first data arriving from the backend, and the whole page.
// The first-data time comes from first_read_shim, preloaded here (and so into
// any helper process the service starts):
//
//   PAGORA_FIRST_READ_LOG=FILE LD_PRELOAD=libfirst_read_shim.so os_actions_scan_bench [RUNS]
//
// Medians of RUNS (default 15), with the load average before and after;
// then one feeder batch of the test scanner's ten sheets: the time to its
// first frame and between pages.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "os_actions/system_service.h"
#include "private_stack.h"

namespace {

using namespace os_actions::printing;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The last time the shim noted, or 0.
long long last_first_read() {
  const char* path = std::getenv("PAGORA_FIRST_READ_LOG");
  if (!path) return 0;
  std::ifstream in(path);
  long long v = 0, last = 0;
  while (in >> v) last = v;
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  bench::PrivateStack stack;
  if (!stack.ok()) {
    std::fprintf(stderr, "the private stack did not start\n");
    return 1;
  }
  std::printf("load average: %s", bench::run("cat /proc/loadavg").c_str());
  auto svc = make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER});
  const ScanOptions a4{.resolution_dpi = 300, .colour_mode = ColourMode::Colour};
  // The library's first start (and a helper's) is not part of a page.
  if (!svc->scanners() || !svc->scan_page("test:0", a4)) {
    std::fprintf(stderr, "the test scanner did not scan\n");
    return 1;
  }
  std::vector<double> first, whole;
  for (int r = 0; r < runs; ++r) {
    const long long t0 = now_ns();
    auto page = svc->scan_page("test:0", a4);
    const long long t1 = now_ns();
    if (!page) {
      std::fprintf(stderr, "scan failed: %s\n", page.error().c_str());
      return 1;
    }
    whole.push_back(static_cast<double>(t1 - t0) / 1e6);
    if (const long long f = last_first_read(); f > t0 && f < t1) first.push_back(static_cast<double>(f - t0) / 1e6);
  }
  std::printf("A4 300 dpi colour, medians of %d: first data %.1f ms%s, whole page %.1f ms (min %.1f, max %.1f)\n", runs,
              median(first), first.empty() ? " (no shim preloaded)" : "", median(whole),
              *std::min_element(whole.begin(), whole.end()), *std::max_element(whole.begin(), whole.end()));
  // A feeder batch: ten sheets, each page handed over as it arrives.
  ScanOptions feeder = a4;
  feeder.source = PaperSource::Feeder;
  std::vector<double> page_at;
  double first_frame = -1;
  const long long b0 = now_ns();
  const BatchSinks sinks{[&](ScannedImage) { page_at.push_back(static_cast<double>(now_ns() - b0) / 1e6); },
                         [&](ScanProgress) {
                           if (first_frame < 0) first_frame = static_cast<double>(now_ns() - b0) / 1e6;
                         }};
  const BatchResult batch = svc->scan_batch("test:0", feeder, 0, {}, sinks);
  std::vector<double> between;
  for (std::size_t i = 1; i < page_at.size(); ++i) between.push_back(page_at[i] - page_at[i - 1]);
  std::printf("feeder batch: %u pages (%s), first frame after %.1f ms, first page %.1f ms, then %.1f ms a page\n",
              batch.pages, batch.end == BatchEnd::Done ? "done" : batch.detail.c_str(), first_frame,
              page_at.empty() ? 0.0 : page_at.front(), median(between));
  std::printf("load average: %s", bench::run("cat /proc/loadavg").c_str());
  return 0;
}
