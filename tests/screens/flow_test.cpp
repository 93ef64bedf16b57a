// The screens inside the running program: buttons pressed on the shown
// screen drive the dispatcher, which shows the next screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "automation/operations.h"
#include "service/workers.h"
#include "support/fakes.h"
#include "vimo_ui/automation.h"
#include "vimo_ui/client_json.h"

namespace pagora::testing {
namespace {

using vimo_ui::testing::buttons_with_id;
using vimo_ui::testing::has_text;
using vimo_ui::testing::press;

// Runs the live Pagora on a Rig of fakes. Workers do nothing until a test runs one by its name, so
// each test runs exactly the work it expects and then settles the app.
struct ScreenFlow : ::testing::Test {
  Rig rig;
  // Declared after rig, so rig is constructed first, as the app is built from its collaborators.
  std::unique_ptr<surface::Pagora> app = surface::Pagora::live(rig.collaborators());
  vimo_ui::UpdateContext cx;

  // update is called until it reports no change. By then every message queued by a press or a
  // finished worker has been handled and view shows the resulting screen.
  void settle() {
    while (app->update(cx)) {
    }
  }
  // Asserts a refresh was queued and runs it, then settles. The tests start with this so the
  // dashboard shows the fake's lists before anything is pressed.
  void refresh_completes() {
    ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
    settle();
  }
  // Presses the only button with this id on the shown screen.
  void press_shown(std::string_view control_id) {
    // A press that does not take fails the test here, with the id in the message. Settling
    // afterwards makes the next screen the shown one.
    ASSERT_TRUE(press(*app->view, control_id)) << control_id;
    settle();
  }
};

// Cancel on the dashboard only opens the queue screen with a confirmation. The cancel reaches the
// printing fake only after the confirm is pressed and its worker runs.
TEST_F(ScreenFlow, CancelFromTheDashboardConfirmsOnTheQueue) {
  rig.printing->jobs_result =
      std::vector{job("Office-7", printing::JobState::Processing), job("Office-8", printing::JobState::Held)};
  refresh_completes();
  ASSERT_EQ(screen_name(*app->view), "dashboard");
  press_shown("pagora.job.cancel");  // the current document card: the first active job
  ASSERT_EQ(screen_name(*app->view), "queue");
  EXPECT_TRUE(has_text(*app->view, "Cancel this document?"));
  const auto cancels = buttons_with_id(*app->view, "pagora.job.cancel");
  // The confirm and the dismiss share one id and differ only by label. The confirm comes first.
  ASSERT_EQ(cancels.size(), 2u);
  EXPECT_EQ(cancels[0]->label, "Confirm cancel");
  EXPECT_EQ(cancels[1]->label, "Cancel");
  ASSERT_TRUE(cancels[0]->press());
  settle();
  // Settling first lets the confirmed press queue the cancel worker that this runs.
  ASSERT_TRUE(rig.workers->run(service::kCancelJobWorker));
  // Office-7 is the processing job, the one the dashboard's current-document card stood for.
  EXPECT_EQ(rig.printing->calls().back(), "cancel Office-7");
}

// Failed queue and scanner lists still give the dashboard. It carries a notice whose button leads
// to the device help screen.
TEST_F(ScreenFlow, DashboardWithFailedListsIsStillTheDashboard) {
  rig.printing->queues_result = std::unexpected("down");
  rig.printing->scanners_result = std::unexpected("down");
  refresh_completes();
  EXPECT_EQ(screen_name(*app->view), "dashboard");
  EXPECT_TRUE(has_text(*app->view, "Some device information couldn't be checked"));
  press_shown("pagora.diagnostics.open");
  EXPECT_EQ(screen_name(*app->view), "device-help");
  // With the queue list failed, no printer is counted, so the help reads 0 of 0.
  EXPECT_TRUE(has_text(*app->view, "0 of 0 printers responded"));
}

// The nearby search started by Add keeps running after the user goes back. When it finishes, the
// discovery screen comes back with its printers, and one can then be added.
TEST_F(ScreenFlow, DiscoveryResultArrivesAfterTheUserLeft) {
  rig.printing->found_result = std::vector<printing::FoundPrinter>{{"ipp://hall/ipp/print", "Hall printer", {}}};
  refresh_completes();
  press_shown("pagora.add");
  EXPECT_TRUE(has_text(*app->view, "Looking nearby"));
  press_shown("pagora.back");
  ASSERT_EQ(screen_name(*app->view), "dashboard");
  // The search only finishes now, while the dashboard is shown.
  ASSERT_TRUE(rig.workers->run(service::kDiscoveryWorker));
  settle();
  // The finished search brings the discovery screen back in place of the dashboard.
  EXPECT_EQ(screen_name(*app->view), "discovery");
  EXPECT_TRUE(has_text(*app->view, "Hall printer"));
  press_shown("pagora.discover.add.Hall printer");
  ASSERT_TRUE(rig.workers->run(service::kAddPrinterWorker));
  EXPECT_EQ(rig.printing->calls().back(), "add ipp://hall/ipp/print Hall printer");
}

// The text a person types into the address field, as the field's control
// resource takes it.
bool type_address(surface::Pagora& app, const std::string& text) {
  // Sends a set-text action with a JSON body to the field's control resource, as an automation
  // client would. It returns true only when the action is Handled, so it returns false while the
  // field is greyed.
  const auto result = vimo_ui::automation::invoke_action(app, "vimo.control:pagora.discover.address", "set-text",
                                                         nlohmann::json{{"text", text}}.dump());
  return result.status == vimo_actions::InvokeStatus::Handled;
}

// Keeps only the probe and add calls the fake recorded, in the order made, so tests can compare
// the address flow's askings alone.
std::vector<std::string> probes(const FakePrinting& printing) {
  std::vector<std::string> out;
  for (const auto& c : printing.calls())
    if (c.starts_with("probe ") || c.starts_with("add ")) out.push_back(c);
  return out;
}

// For each row the fake's answers are set and an address with spaces around it is typed. Add is
// then pressed and the address worker run. The row checks the sentence shown and which URIs were
// probed, and in what order.
TEST_F(ScreenFlow, APrinterAddedByItsAddressIsAskedFirstAndEachFailureSaysWhy) {
  using printing::ProbeFailure;
  using printing::ProbeFault;
  const std::string ipp = "ipp://192.0.2.10/ipp/print";
  const std::string ipps = "ipps://192.0.2.10/ipp/print";
  const printing::ProbedPrinter laser{ipp, "Office Laser 4000", "Second floor", false};
  struct Case {
    const char* name;
    // Answers keyed by the full probed URI. The first row gives no answers at all.
    std::map<std::string, printing::ProbeResult> answers;
    std::string shown;
  };
  const std::vector<Case> table = {
      {"nothing answers either scheme",
       {},
       "No printer answered at 192.0.2.10. Check the address and that the printer is on."},
      {"a web server, not a printer",
       {{ipp, std::unexpected(ProbeFailure{ProbeFault::NotAPrinter, "http 404"})}},
       "192.0.2.10 answered, but not as a printer."},
      {"silent over ipp, a certificate nobody vouches for over ipps",
       {{ipps, std::unexpected(ProbeFailure{ProbeFault::Untrusted, "self-signed"})}},
       "192.0.2.10 answered with a certificate this computer does not trust, so it was not added. Check the "
       "address."},
      {"a printer that needs a driver", {{ipp, laser}}, "This printer needs a driver, which Pagora cannot install."},
  };
  refresh_completes();
  press_shown("pagora.add");
  for (const auto& c : table) {
    rig.printing->probe_results = c.answers;
    const auto before = probes(*rig.printing).size();
    ASSERT_TRUE(type_address(*app, "  192.0.2.10 ")) << c.name;
    press_shown("pagora.discover.address.add");
    // The looking line shows as soon as Add is pressed, before the worker has run.
    EXPECT_TRUE(has_text(*app->view, "Looking for the printer…")) << c.name;
    ASSERT_TRUE(rig.workers->run(service::kAddressWorker)) << c.name;
    settle();
    EXPECT_EQ(screen_name(*app->view), "discovery") << c.name;
    EXPECT_TRUE(has_text(*app->view, c.shown)) << c.name;
    EXPECT_FALSE(has_text(*app->view, "Looking for the printer…")) << c.name;
    const auto asked = probes(*rig.printing);
    // ipp first; ipps only when ipp found no printer.
    const bool ipp_answered = c.answers.contains(ipp) && c.answers.at(ipp).has_value();
    const std::vector<std::string> expected = ipp_answered ? std::vector<std::string>{"probe " + ipp}
                                                           : std::vector<std::string>{"probe " + ipp, "probe " + ipps};
    // before skips the probes made in earlier rows, so only this row's askings are compared.
    EXPECT_EQ(std::vector<std::string>(asked.begin() + static_cast<std::ptrdiff_t>(before), asked.end()), expected)
        << c.name;
  }
  // The last row's driver card stays shown after the loop, with the printer's name and location.
  EXPECT_TRUE(has_text(*app->view, "Office Laser 4000"));
  EXPECT_TRUE(has_text(*app->view, "Second floor"));
  // A false run means no add worker was ever queued for that printer.
  EXPECT_FALSE(rig.workers->run(service::kAddPrinterWorker)) << "a printer needing a driver is never added";

  // What is not an address is said at once, and nothing is asked.
  const std::vector<std::pair<std::string, std::string>> not_addresses = {
      {"", "Type the printer's address first."},
      {"http://192.0.2.10/", "Only ipp:// and ipps:// addresses can be added here."},
      {"printer; rm -rf ~",
       "This is not a printer address. Type a name such as printer.local, an address such as 192.168.1.20, or an "
       "ipp:// address."},
  };
  // Each of these is refused before any asking. No address worker is queued, and no probe is
  // recorded.
  const auto asked_before = probes(*rig.printing);
  for (const auto& [typed, said] : not_addresses) {
    ASSERT_TRUE(type_address(*app, typed)) << typed;
    press_shown("pagora.discover.address.add");
    EXPECT_TRUE(has_text(*app->view, said)) << typed;
    EXPECT_FALSE(rig.workers->run(service::kAddressWorker)) << typed;
  }
  EXPECT_EQ(probes(*rig.printing), asked_before);
}

// A scripted operation opens discovery from anywhere and starts the asking. While it runs, the
// field and Add refuse input. A second asking replaces the first: the first's probes still happen,
// but its answer is dropped.
TEST_F(ScreenFlow, APrinterThatAnswersIsAddedUnderItsOwnNameAndOnlyTheLatestAskingCounts) {
  const std::string uri = "ipp://127.0.0.1:8631/ipp/print";
  // Only this URI answers, and as a driverless printer.
  rig.printing->probe_results[uri] = printing::ProbedPrinter{uri, "Pagora Virtual Printer", "Sandbox", true};
  refresh_completes();
  // From a script, anywhere: the search opens and shows the asking.
  const auto first = vimo_ui::automation::invoke_operation(
      *app, vimo_actions::ExecutionKind::Perform, "pagora.operation",
      vimo_ui::client_json::quote(automation::operation_text("add-address", "192.0.2.99")));
  // On failure the result is printed as JSON to show why.
  ASSERT_EQ(first.status, vimo_actions::InvokeStatus::Handled) << vimo_ui::automation::result_json(first);
  settle();
  EXPECT_EQ(screen_name(*app->view), "discovery");
  // The operation writes its address into the field's own cell.
  EXPECT_EQ(app->address.text->get(), "192.0.2.99");
  EXPECT_TRUE(has_text(*app->view, "Looking for the printer…"));
  // The field and Add are greyed while it runs.
  EXPECT_FALSE(type_address(*app, "printer.local"));
  EXPECT_FALSE(press(*app->view, "pagora.discover.address.add"));
  // A second asking from the script before the first is answered: the
  // first's answer is dropped.
  ASSERT_EQ(vimo_ui::automation::invoke_operation(*app, vimo_actions::ExecutionKind::Perform, "pagora.operation",
                                                  vimo_ui::client_json::quote(automation::operation_text(
                                                      "add-address", "ipp://127.0.0.1:8631/ipp/print")))
                .status,
            vimo_actions::InvokeStatus::Handled);
  settle();
  // The first asking's probes run here, but its no-answer result must not reach the screen while a
  // later asking is pending.
  ASSERT_TRUE(rig.workers->run(service::kAddressWorker));  // the first, 192.0.2.99: no answer
  settle();
  EXPECT_TRUE(has_text(*app->view, "Looking for the printer…"));
  EXPECT_FALSE(
      has_text(*app->view, "No printer answered at 192.0.2.99. Check the address and that the printer is on."));
  ASSERT_TRUE(rig.workers->run(service::kAddressWorker));
  settle();
  EXPECT_TRUE(has_text(*app->view, "Pagora Virtual Printer"));
  EXPECT_TRUE(has_text(*app->view, "Prints without a driver"));
  // No Add press comes between: a driverless answer queues the add by itself, under the name the
  // printer gave.
  ASSERT_TRUE(rig.workers->run(service::kAddPrinterWorker));
  settle();
  EXPECT_EQ(probes(*rig.printing),
            (std::vector<std::string>{"probe ipp://192.0.2.99/ipp/print", "probe ipps://192.0.2.99/ipp/print",
                                      "probe " + uri, "add " + uri + " Pagora Virtual Printer"}));
  // The outcome is the notice every added printer gives, after a refresh.
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  settle();
  EXPECT_EQ(screen_name(*app->view), "dashboard");
  EXPECT_TRUE(has_text(*app->view, "Pagora Virtual Printer is ready for your apps."));
}

// The card's open id and the enabled toggle use the raw queue name, while the title reads "Office
// laser 2", with the underscore and dash shown as spaces.
TEST_F(ScreenFlow, PrinterCardOpensTheDetailAndItsControlsUseTheQueueName) {
  rig.printing->queues_result = std::vector{queue("Office-laser_2")};
  refresh_completes();
  press_shown("pagora.device.open.Office-laser_2");
  ASSERT_EQ(screen_name(*app->view), "printer");
  EXPECT_TRUE(has_text(*app->view, "Office laser 2"));
  press_shown("pagora.device.enabled");
  ASSERT_TRUE(rig.workers->run(service::kTogglePrinterWorker));
  // The toggle's worker passes the raw queue name to the fake.
  EXPECT_EQ(rig.printing->calls().back(), "pause Office-laser_2");
}

}  // namespace
}  // namespace pagora::testing
