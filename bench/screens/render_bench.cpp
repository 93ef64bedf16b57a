// Building and showing the dashboard for 50 printers with 6 supplies each,
// and the print queue with 24 jobs, in a 1280 x 800 window: mounting a fresh
// tree, and a rebuild reconciled into the mounted one (what every change
// costs). Each includes the layout pass. One frame is 16 ms.
//   screens_render_bench --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <ctime>

#include "samples.h"
#include "screens/screens.h"
#include "vimo_ui/qt/renderer.h"
#include "vimo_ui/qt/style.h"

namespace {

using namespace pagora;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// This thread's CPU time: other processes on a busy machine do not inflate it.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Where a round's time goes: wall and CPU milliseconds of each phase.
struct Phases {
  static constexpr int count = 3;
  double wall[count] = {};
  double cpu[count] = {};
  Clock::time_point wall_mark;
  double cpu_mark = 0;
  void start() {
    wall_mark = Clock::now();
    cpu_mark = cpu_ms();
  }
  // Ends phase i and starts the next.
  void lap(int i) {
    const auto now = Clock::now();
    const double cpu = cpu_ms();
    wall[i] += ms(now - wall_mark);
    this->cpu[i] += cpu - cpu_mark;
    wall_mark = now;
    cpu_mark = cpu;
  }
  void report(benchmark::State& state, const char* const (&names)[count]) const {
    const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    for (int i = 0; i < count; ++i) {
      state.counters[std::string(names[i]) + "_ms"] = wall[i] / n;
      state.counters[std::string(names[i]) + "_cpu_ms"] = cpu[i] / n;
    }
  }
};

struct Window {
  QWidget widget;
  Window() {
    widget.resize(1280, 800);
    widget.show();
    QCoreApplication::processEvents();
  }
  void settle() {
    if (widget.layout()) widget.layout()->activate();
    QCoreApplication::processEvents();
  }
};

// Builds a screen for round r; rounds alternate between two snapshots whose
// levels, pages and states differ, as after a refresh.
using Build = std::function<vimo_ui::WidgetPtr(const EventSender&, int round)>;

std::shared_ptr<std::array<ServiceSnapshot, 2>> two_snapshots() {
  return std::make_shared<std::array<ServiceSnapshot, 2>>(
      std::array{bench::large_snapshot(50, 6, 24, 0), bench::large_snapshot(50, 6, 24, 1)});
}

Build dashboard() {
  return [snapshots = two_snapshots()](const EventSender& tx, int round) {
    return screens::dashboard_screen((*snapshots)[round % 2], std::nullopt, tx);
  };
}

Build queue() {
  return [snapshots = two_snapshots()](const EventSender& tx, int round) {
    return screens::queue_screen((*snapshots)[round % 2], std::nullopt, std::nullopt, tx);
  };
}

// A fresh renderer per round: build the tree, mount it, lay it out.
void mount(benchmark::State& state, const Build& build) {
  Window window;
  auto [tx, rx] = vimo_ui::channel<Event>();
  Phases phases;
  for (auto _ : state) {
    auto renderer = std::make_unique<vimo_ui::qt::Renderer>(&window.widget);
    phases.start();
    auto tree = build(tx, 0);
    phases.lap(0);
    renderer->render(*tree);
    phases.lap(1);
    window.settle();
    phases.lap(2);
    state.PauseTiming();
    renderer.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  phases.report(state, {"build", "mount", "layout"});
}

// One mounted renderer: each round builds the screen again from the other
// snapshot and reconciles it into what is shown.
void rebuild(benchmark::State& state, const Build& build) {
  Window window;
  auto [tx, rx] = vimo_ui::channel<Event>();
  vimo_ui::qt::Renderer renderer(&window.widget);
  renderer.render(*build(tx, 0));
  window.settle();
  int round = 0;
  Phases phases;
  for (auto _ : state) {
    phases.start();
    auto tree = build(tx, ++round);
    phases.lap(0);
    renderer.render(*tree);
    phases.lap(1);
    window.settle();
    phases.lap(2);
  }
  phases.report(state, {"build", "reconcile", "layout"});
  state.counters["created"] = static_cast<double>(renderer.last_stats().created);
  state.counters["reused"] = static_cast<double>(renderer.last_stats().reused);
}

void BM_DashboardMount(benchmark::State& state) { mount(state, dashboard()); }
void BM_DashboardRebuild(benchmark::State& state) { rebuild(state, dashboard()); }
void BM_QueueMount(benchmark::State& state) { mount(state, queue()); }
void BM_QueueRebuild(benchmark::State& state) { rebuild(state, queue()); }

BENCHMARK(BM_DashboardMount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DashboardRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QueueMount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QueueRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  vimo_ui::qt::apply_look(app);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
