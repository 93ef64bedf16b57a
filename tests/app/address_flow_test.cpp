// Adding a printer by its address end to end: the live collaborators, the
// private print service with its virtual printer, and listeners of the
// test's own on loopback playing a web server and a black hole. What the
// printer search screen says is checked word for word.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>

#include "app/system.h"
#include "automation/operations.h"
#include "loopback_listener.h"
#include "qt_wait.h"
#include "sandbox_fixture.h"
#include "surface/pagora.h"
#include "vimo_ui/automation.h"
#include "vimo_ui/client_json.h"
#include "vimo_ui/testing.h"

namespace pagora::app {
namespace {

using namespace std::chrono_literals;
using os_actions::testing::LoopbackListener;
using os_actions::testing::Sandbox;
using vimo_ui::testing::has_text;
using Clock = std::chrono::steady_clock;

struct Running {
  std::unique_ptr<surface::Pagora> app;
  vimo_ui::UpdateContext cx;

  bool until(const std::function<bool()>& done, int timeout_ms = 15000) {
    return run_until(
        [&] {
          while (app->update(cx)) {
          }
          return done();
        },
        timeout_ms);
  }
  bool looking() const { return has_text(*app->view, "Looking for the printer…"); }
  // Types into the field as its control resource takes text, then presses Add.
  bool ask(const std::string& address) {
    const auto typed = vimo_ui::automation::invoke_action(*app, "vimo.control:pagora.discover.address", "set-text",
                                                          nlohmann::json{{"text", address}}.dump());
    if (typed.status != vimo_actions::InvokeStatus::Handled) return false;
    if (!vimo_ui::testing::press(*app->view, "pagora.discover.address.add")) return false;
    // The press's message is handled on the next turn.
    while (app->update(cx)) {
    }
    return true;
  }
  std::vector<std::string> queue_names() const {
    std::vector<std::string> out;
    if (app->snapshot && app->snapshot->queues)
      for (const auto& q : *app->snapshot->queues) out.push_back(q.name);
    return out;
  }
};

// The virtual printer's host:port, from its URI (ipp://127.0.0.1:PORT/ipp/print).
std::string printer_host_port() {
  const std::string& uri = Sandbox::get().printer_uri;
  const auto start = uri.find("//") + 2;
  return uri.substr(start, uri.find('/', start) - start);
}

Running started() {
  Sandbox::get();
  Running run{surface::Pagora::live(system_collaborators()), {}};
  EXPECT_TRUE(run.until([&] { return run.app->snapshot && run.app->snapshot->queues; }))
      << "no lists from the private service";
  EXPECT_TRUE(vimo_ui::testing::press(*run.app->view, "pagora.add"));
  run.until([] { return false; }, 50);
  return run;
}

TEST(AddressFlow, WhatIsNotAPrinterIsSaidPlainlyAndWithinItsBound) {
  LoopbackListener web(LoopbackListener::Mode::HttpNotIpp);
  LoopbackListener black_hole(LoopbackListener::Mode::Silent);
  struct Row {
    std::string typed;
    std::string said;
    std::chrono::milliseconds within;
  };
  const Row rows[] = {
      // Bare: asked over ipp, then ipps; neither is a printer.
      {web.host_port(), web.host_port() + " answered, but not as a printer.", 4s},
      // One attempt, bounded at 5 s.
      {"ipp://" + black_hole.host_port() + "/ipp/print",
       "No printer answered at " + black_hole.host_port() + ". Check the address and that the printer is on.", 7s},
      // The virtual printer's certificate is its own, signed by no authority.
      {"ipps://" + printer_host_port() + "/ipp/print",
       printer_host_port() +
           " answered with a certificate this computer does not trust, so it was not added. Check the address.",
       4s},
      {"smb://" + printer_host_port() + "/printer", "Only ipp:// and ipps:// addresses can be added here.", 1s},
  };
  auto run = started();
  const auto queues_before = run.queue_names();
  for (const auto& r : rows) {
    const auto start = Clock::now();
    ASSERT_TRUE(run.ask(r.typed)) << r.typed;
    EXPECT_EQ(run.looking(), !r.typed.starts_with("smb:")) << r.typed;
    ASSERT_TRUE(run.until([&] { return !run.looking(); }, 12000)) << r.typed;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_TRUE(has_text(*run.app->view, r.said)) << r.typed;
    EXPECT_LT(took, r.within) << r.typed;
  }
  EXPECT_GE(black_hole.connections(), 1) << "the black hole was reached";
  EXPECT_GE(web.connections(), 1) << "the web server was reached";
  // Nothing was added.
  run.app->start_refresh();
  ASSERT_TRUE(run.until([&] { return !run.app->pending_refresh; }));
  EXPECT_EQ(run.queue_names(), queues_before);
}

TEST(AddressFlow, TheVirtualPrinterIsAddedByHostAndPortAndByUri) {
  auto run = started();
  ASSERT_EQ(run.queue_names(), std::vector<std::string>{"Pagora_Virtual_Printer"});
  ASSERT_TRUE(run.ask(printer_host_port()));
  EXPECT_TRUE(run.looking());
  ASSERT_TRUE(run.until([&] { return has_text(*run.app->view, "Printer added"); }, 20000))
      << "no outcome; the screen says: " << testing::PrintToString(vimo_ui::testing::texts(*run.app->view));
  EXPECT_TRUE(has_text(*run.app->view, "Pagora Virtual Printer is ready for your apps."));
  EXPECT_EQ(run.queue_names(), (std::vector<std::string>{"Pagora_Virtual_Printer", "Pagora_Virtual_Printer_2"}));

  // By URI, from a script: the search opens, and the name is made unique again.
  const auto answer = vimo_ui::automation::invoke_operation(
      *run.app, vimo_actions::ExecutionKind::Perform, "pagora.operation",
      vimo_ui::client_json::quote(automation::operation_text("add-address", Sandbox::get().printer_uri)));
  ASSERT_EQ(answer.status, vimo_actions::InvokeStatus::Handled);
  EXPECT_TRUE(run.looking());
  ASSERT_TRUE(run.until([&] { return run.queue_names().size() == 3; }, 20000));
  EXPECT_EQ(run.queue_names(), (std::vector<std::string>{"Pagora_Virtual_Printer", "Pagora_Virtual_Printer_2",
                                                         "Pagora_Virtual_Printer_3"}));
}

}  // namespace
}  // namespace pagora::app
