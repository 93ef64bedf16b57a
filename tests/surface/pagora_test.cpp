// The root widget as a state machine: construction, the one-event update,
// refresh, operations with their notices, and the print flow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "printing/operations.h"
#include "scanning/image.h"
#include "service/workers.h"
#include "support/fakes.h"
#include "surface/dispatch.h"

namespace pagora::testing {
namespace {

using vimo_ui::UpdateContext;
using vimo_ui::testing::has_text;

// Each test gets a Rig of fakes, a live Pagora built from them and an update context; building the
// app starts one refresh worker, and the temporary directory is named after the process id and
// test so concurrent runs keep their files apart.
struct PagoraTest : ::testing::Test {
  Rig rig;
  std::unique_ptr<surface::Pagora> app = surface::Pagora::live(rig.collaborators());
  UpdateContext cx;
  // The preview worker opens what is picked: the documents are real files.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pagora-surface-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Removes every document doc() wrote; a directory that was never created leaves nothing to
  // remove.
  ~PagoraTest() override { std::filesystem::remove_all(dir); }
  // A small document called `name`, written once.
  std::string doc(const std::string& name) {
    std::filesystem::create_directories(dir);
    const auto path = (dir / name).string();
    // The file is written only when absent, so calling doc() again with the same name returns the
    // same path, which tests compare with the recorded print call; the content is just a PDF
    // header line.
    if (!std::filesystem::exists(path)) std::ofstream(path) << "%PDF-1.4\n";
    return path;
  }

  // Runs update until it has nothing more to do; returns the number of events.
  int settle() {
    int n = 0;
    while (app->update(cx)) ++n;
    return n;
  }
  // Fills the fake printing results, runs the refresh worker started at construction and applies
  // its snapshot; the default flagged queue "Office_laser-2" and job "Office-7" are the names
  // later tests send messages about.
  void load(std::vector<printing::PrinterQueue> queues = {queue("Office_laser-2", true)},
            std::vector<printing::PrintJob> jobs = {job("Office-7", printing::JobState::Processing)}) {
    rig.printing->queues_result = std::move(queues);
    rig.printing->jobs_result = std::move(jobs);
    ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
    settle();
  }
  std::string screen() const { return screen_name(*app->view); }
  void send(Event e) { app->sender.send(std::move(e)); }
  // Chooses a document through the fake portal.
  void pick(std::string path) {
    // The first settle opens the picker through the portal; the portal's answer is only applied by
    // the second settle.
    send(msg::ChooseDocument{});
    settle();
    rig.portal->answer({vimo_ui::PickAnswer::Picked{std::move(path)}});
    settle();
  }
  // Chooses a document and lets its preview and check finish.
  void pick_checked(std::string path) {
    pick(std::move(path));
    // Runs the preview worker the pick started, so its result is applied by the next settle.
    ASSERT_TRUE(rig.workers->run(service::kPreviewWorker));
    settle();
  }
};

// Straight after construction the view is "loading", exactly one refresh worker was started and
// needs_idle_sync stays true until its snapshot arrives.
TEST_F(PagoraTest, LiveStartShowsLoadingThenTheDashboardFromOneRefresh) {
  EXPECT_EQ(app->type_name(), "pagora::surface::Pagora");
  EXPECT_EQ(screen(), "loading");
  EXPECT_EQ(rig.workers->names, std::vector<std::string>{"vimo-pagora-refresh"});
  EXPECT_TRUE(app->needs_idle_sync());
  EXPECT_FALSE(app->update(cx));  // nothing has arrived yet
  load();
  // One refresh asks the service for queues, jobs and scanners, in that order and once each.
  EXPECT_EQ(rig.printing->calls(), (std::vector<std::string>{"queues", "jobs", "scanners"}));
  EXPECT_EQ(screen(), "dashboard");
  EXPECT_FALSE(app->needs_idle_sync());
  // The root's only child is the view currently shown.
  ASSERT_EQ(app->children().size(), 1u);
  EXPECT_EQ(app->children()[0], app->view.get());
  // The seven cells start at their initial values.
  EXPECT_EQ(app->print.copies->get(), 1.0);
  EXPECT_FALSE(app->print.two_sided->get());
  // Resolution starts at index 1; the other three settings are summed so one check proves each
  // starts at 0.
  EXPECT_EQ(app->scan.settings[scanning::Setting::Resolution]->get(), 1u);
  EXPECT_EQ(app->scan.settings[scanning::Setting::Colour]->get() +
                app->scan.settings[scanning::Setting::Source]->get() +
                app->scan.settings[scanning::Setting::Language]->get(),
            0u);
  EXPECT_EQ(app->scan.crop->get(), vimo_ui::CropSelection{});
}

// update handles one event per call and takes the refresh result before the earlier ShowQueue
// message, so the first call shows the dashboard and the second the queue.
TEST_F(PagoraTest, TwoReadyEventsTakeTwoUpdatesRefreshFirst) {
  send(msg::ShowQueue{});
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  ASSERT_TRUE(app->update(cx));
  EXPECT_EQ(screen(), "dashboard");  // the snapshot came before the message
  ASSERT_TRUE(app->update(cx));
  EXPECT_EQ(screen(), "queue");
  EXPECT_FALSE(app->update(cx));
}

// Each Refresh shows "loading" and starts a new worker, and only the newest one's snapshot is
// applied: the first run delivers "Stale" and settle handles nothing, the second delivers "Fresh"
// and settle handles one event.
TEST_F(PagoraTest, RefreshTwiceAppliesOnlyTheNewestSnapshot) {
  load();
  send(msg::Refresh{});
  settle();
  send(msg::Refresh{});
  settle();
  EXPECT_EQ(screen(), "loading");
  // The first of the two refresh workers delivers a snapshot nobody waits for.
  rig.printing->queues_result = std::vector{queue("Stale")};
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  EXPECT_EQ(settle(), 0);
  EXPECT_EQ(screen(), "loading");
  rig.printing->queues_result = std::vector{queue("Fresh")};
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  EXPECT_EQ(settle(), 1);
  ASSERT_TRUE(app->snapshot && app->snapshot->queues);
  EXPECT_EQ(app->snapshot->queues->front().name, "Fresh");
}

// With workers refused the constructor's refresh never starts, so no refresh is pending and
// needs_idle_sync is false, leaving nothing waiting for a snapshot; the view still reads
// "loading".
TEST_F(PagoraTest, ARefreshThatCannotStartLeavesNothingOutstanding) {
  rig.workers->refuse = true;
  auto other = surface::Pagora::live(rig.collaborators());
  EXPECT_FALSE(other->pending_refresh.has_value());
  EXPECT_FALSE(other->needs_idle_sync());
  EXPECT_EQ(screen_name(*other->view), "loading");
}

// RequestCancelJob only records the job awaiting confirmation and opens the queue, each request
// replacing the last; the confirmed CancelJob clears it and starts the cancel worker, whose
// outcome sets a success notice and starts a background refresh.
TEST_F(PagoraTest, CancelNeedsConfirmationAndCarriesTheFourTexts) {
  load();
  send(msg::RequestCancelJob{"Office-7"});
  send(msg::RequestCancelJob{"Office-8"});
  settle();
  EXPECT_EQ(screen(), "queue");
  EXPECT_EQ(app->cancel_confirmation, "Office-8");  // a new request replaces the old one
  send(msg::CancelJob{"Office-8"});
  settle();
  EXPECT_FALSE(app->cancel_confirmation.has_value());
  EXPECT_EQ(screen(), "queue");  // starting the work does not change the screen
  // names.back() is the name of the most recently started worker.
  EXPECT_EQ(rig.workers->names.back(), "vimo-cancel-print-job");
  ASSERT_TRUE(rig.workers->run("vimo-cancel-print-job"));
  EXPECT_EQ(rig.printing->calls().back(), "cancel Office-8");
  settle();
  ASSERT_TRUE(app->notice.has_value());
  // The last field is the success flag, true here.
  EXPECT_EQ(*app->notice, (Notice{"Document canceled", "It was removed from the printer.", true}));
  // The outcome starts a refresh without showing Loading; its snapshot shows the notice.
  EXPECT_EQ(screen(), "queue");
  // This refresh was started by the cancel outcome, not by a Refresh message, so the screen stayed
  // on "queue" until its snapshot brought the dashboard.
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  settle();
  EXPECT_EQ(screen(), "dashboard");
  EXPECT_TRUE(has_text(*app->view, "Document canceled"));
}

// With operations_fail set every fake operation fails; each notice is a fixed text chosen by
// operation, pause and resume share a worker but differ by the enabled flag, and printer names
// appear as display names, so "Office_laser-2" reads "Office laser 2".
TEST_F(PagoraTest, FailedOperationsShowTheirFixedFailureTextsNeverTheService) {
  load();
  rig.printing->operations_fail = true;
  struct Case {
    Message message;
    std::string worker;
    Notice expected;
  };
  const std::vector<Case> cases = {
      {msg::CancelJob{"Office-7"},
       "vimo-cancel-print-job",
       {"Could not cancel document", "The document may still print. Check the queue and try again.", false}},
      {msg::RetryJob{"Office-7"},
       "vimo-retry-print-job",
       {"Could not try again", "Check the printer, then try again.", false}},
      {msg::SetPrinterEnabled{"Office_laser-2", false},
       "vimo-toggle-printer",
       {"Could not pause printer", "Nothing changed. Check the printer connection and try again.", false}},
      {msg::SetPrinterEnabled{"Office_laser-2", true},
       "vimo-toggle-printer",
       {"Could not resume printer", "Nothing changed. Check the printer connection and try again.", false}},
      {msg::SetDefaultPrinter{"Office_laser-2"},
       "vimo-default-printer",
       {"Could not change the preferred printer", "Office laser 2 is still available; try again in a moment.", false}},
      {msg::AddPrinter{{"ipps://studio.local/ipp/print", "Studio_printer", "Upstairs"}},
       "vimo-add-printer",
       {"Could not add printer", "Check that Studio printer is awake and connected, then try again.", false}},
  };
  // Cases run one after another on the same app, each notice replacing the previous one.
  for (const auto& c : cases) {
    send(c.message);
    settle();
    ASSERT_TRUE(rig.workers->run(c.worker)) << c.worker;
    settle();
    EXPECT_EQ(app->notice, c.expected) << c.worker;
  }
}

// The notice shows the display name while the service call keeps the raw queue name.
TEST_F(PagoraTest, SuccessNoticesNameThePrinterByItsDisplayName) {
  load();
  send(msg::SetDefaultPrinter{"Office_laser-2"});
  settle();
  ASSERT_TRUE(rig.workers->run("vimo-default-printer"));
  settle();
  EXPECT_EQ(app->notice, (Notice{"Preferred printer changed",
                                 "New documents will use Office laser 2 unless you choose another printer.", true}));
  EXPECT_EQ(rig.printing->calls().back(), "default Office_laser-2");  // the service gets the raw name
}

// In either mode of the scan screen: the capture settings (a printer paused
// from automation while the user sets up a scan) and a page under review.
TEST_F(PagoraTest, OperationFinishedOnTheScanScreenKeepsItAndDoesNotRefresh) {
  load();
  send(msg::ShowScan{});
  settle();
  // First pass in capture mode; the second adds a page straight into scan.pages so ReviewPages has
  // something to show.
  for (const bool review : {false, true}) {
    if (review) {
      app->scan.pages.push_back(ScanPage{});
      send(ev::ReviewPages{});
      settle();
    }
    // Counting started workers before the outcome proves no refresh was launched, unlike the
    // cancel outcome on the queue screen.
    const auto before = rig.workers->names.size();
    send(msg::OperationFinished{"Printer paused", "Documents will wait until you resume it.", true});
    settle();
    EXPECT_EQ(screen(), "scan") << review;
    EXPECT_EQ(app->scan.mode, review ? scanning::Mode::Review : scanning::Mode::Capture);
    EXPECT_TRUE(has_text(*app->view, "Printer paused")) << review;
    EXPECT_EQ(rig.workers->names.size(), before) << review;
    EXPECT_FALSE(app->pending_refresh.has_value()) << review;
  }
}

// Before any snapshot, each message that needs data leaves the screen on "loading", and
// ShowDashboard shows "first-run"; after loading, ShowDevice matches queue names case-sensitively,
// so "office" finds nothing and the dashboard stays.
TEST_F(PagoraTest, PreconditionsThatFailChangeNothing) {
  // Before the first snapshot.
  for (Message m : std::vector<Message>{msg::ShowQueue{}, msg::ShowHistory{}, msg::ShowDiagnostics{},
                                        msg::ShowDevice{"Office"}, msg::PrintDocument{}, msg::ShowScan{}}) {
    send(m);
    settle();
    // m.index() is the variant alternative's index, printed to tell the failing message apart.
    EXPECT_EQ(screen(), "loading") << m.index();
  }
  send(msg::ShowDashboard{});
  settle();
  EXPECT_EQ(screen(), "first-run");
  load({queue("Office")});
  send(msg::ShowDevice{"office"});  // names differ only in case
  settle();
  EXPECT_EQ(screen(), "dashboard");
  send(msg::ShowDevice{"Office"});
  settle();
  EXPECT_EQ(screen(), "printer");
}

// A discovery result arriving after the user went back to the dashboard opens the discovery screen
// again.
TEST_F(PagoraTest, LateDiscoveryResultShowsTheDiscoveryScreenAgain) {
  load();
  send(msg::FindPrinters{});
  settle();
  EXPECT_EQ(screen(), "discovery");
  send(msg::ShowDashboard{});
  settle();
  ASSERT_TRUE(rig.workers->run("vimo-printer-discovery"));
  settle();
  EXPECT_EQ(screen(), "discovery");
}

// A desktop action can open the printer search while the first lists are
// still on their way: their arrival must not close it. Later refreshes show
// the dashboard as always, and a screen left before the lists came is not kept.
TEST_F(PagoraTest, FirstListsLeaveAnEarlyPrinterSearchOpen) {
  send(msg::FindPrinters{});
  settle();
  ASSERT_EQ(screen(), "discovery");
  // This run delivers the constructor's refresh, the first lists.
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  settle();
  EXPECT_EQ(screen(), "discovery");
  send(msg::Refresh{});
  settle();
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  settle();
  EXPECT_EQ(screen(), "dashboard");
}

// Leaving the search before the first lists arrive means nothing is kept open, so their arrival
// shows the dashboard.
TEST_F(PagoraTest, FirstListsShowTheDashboardAfterTheSearchWasLeft) {
  send(msg::FindPrinters{});
  settle();
  send(msg::ShowDashboard{});
  settle();
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  settle();
  EXPECT_EQ(screen(), "dashboard");
}

// round_copies rounds halves to even and clamps to 1..99: 2.5 gives 2, 1.5 gives 2, 3.5 gives 4,
// 98.5 gives 98 and 99.49 gives 99; 0 and -7 give 1, 150, 250 and infinity give 99, and NaN gives
// 1.
TEST(Copies, RoundToNearestWithHalvesToEvenWithinOneToNinetyNine) {
  const std::vector<std::pair<double, int>> table = {
      {3.0, 3},          {0.0, 1},    {250.0, 99}, {2.5, 2},
      {3.5, 4},          {2.4, 2},    {1.5, 2},    {98.5, 98},
      {-7.0, 1},         {150.0, 99}, {99.49, 99}, {std::numeric_limits<double>::infinity(), 99},
      {std::nan(""), 1},
  };
  for (auto [in, out] : table) EXPECT_EQ(print::round_copies(in), out) << in;
}

// A second ChooseDocument while the portal request is open adds no request; opening the picker
// resets copies to 1 and sets needs_idle_sync while the answer is awaited; the picked file targets
// the flagged printer even though "First" is listed first.
TEST_F(PagoraTest, PrintFlowFromPickerToJob) {
  load({queue("First"), queue("Office_laser-2", true)});
  app->print.copies->set(5.0);
  send(msg::ChooseDocument{});
  send(msg::ChooseDocument{});  // the picker is already open
  settle();
  ASSERT_EQ(rig.portal->requests.size(), 1u);
  const auto& request = rig.portal->requests[0];
  EXPECT_EQ(request.title, "Choose a document to print");
  EXPECT_EQ(request.thread_name, "pagora-document-picker");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].mimetypes,
            (std::vector<std::string>{"application/pdf", "image/png", "image/jpeg", "text/plain"}));
  EXPECT_TRUE(request.all_files);
  EXPECT_EQ(app->print.copies->get(), 1.0);  // reset when the picker opened
  EXPECT_TRUE(app->needs_idle_sync());

  rig.portal->answer({vimo_ui::PickAnswer::Picked{doc("Travel itinerary.pdf")}});
  settle();
  EXPECT_EQ(screen(), "print");
  EXPECT_EQ(app->print.target, "Office_laser-2");  // the preferred printer, not the first
  EXPECT_TRUE(std::holds_alternative<print::PreviewLoading>(app->print.preview));
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));
  settle();
  EXPECT_TRUE(std::holds_alternative<print::PreviewImage>(app->print.preview));

  // 2.5 copies round half to even to 2, the count seen in the recorded print call; only one print
  // worker exists, so the second run returns false.
  app->print.copies->set(2.5);
  app->print.two_sided->set(true);
  send(msg::PrintDocument{});
  send(msg::PrintDocument{});  // a second press finds nothing to print
  settle();
  ASSERT_TRUE(rig.workers->run("vimo-print-document"));
  EXPECT_FALSE(rig.workers->run("vimo-print-document"));
  EXPECT_EQ(rig.printing->calls().back(), "print " + doc("Travel itinerary.pdf") + " Office_laser-2 2 two-sided");
  settle();
  EXPECT_EQ(app->notice,
            (Notice{"Document sent to printer", "Travel itinerary.pdf was sent to Office laser 2.", true}));
}

// Choices made for one job never carry over: reopening the picker resets copies to 1 and two-sided
// to false.
TEST_F(PagoraTest, EveryPrintFlowStartsAtOneCopyOneSided) {
  load();
  pick_checked(doc("a.pdf"));
  app->print.copies->set(7.0);
  app->print.two_sided->set(true);
  send(msg::PrintDocument{});
  settle();
  ASSERT_TRUE(rig.workers->run("vimo-print-document"));
  EXPECT_EQ(rig.printing->calls().back(), "print " + doc("a.pdf") + " Office_laser-2 7 two-sided");
  settle();

  app->print.copies->set(7.0);
  app->print.two_sided->set(true);
  send(msg::ChooseDocument{});
  settle();
  EXPECT_EQ(app->print.copies->get(), 1.0);
  EXPECT_FALSE(app->print.two_sided->get());
}

// The worker first asks for the file's category, then for a 720-pixel picture; a thumbnailer error
// gives PreviewUnavailable, and the print screen still offers Print.
TEST_F(PagoraTest, ThePreviewWorkerAsksForTheCategoryThenA720PixelPicture) {
  load();
  rig.thumbnailer->results[doc("broken.pdf")] = std::unexpected("damaged");
  pick(doc("a.pdf"));
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));
  EXPECT_EQ(rig.thumbnailer->calls(),
            (std::vector<std::string>{"category " + doc("a.pdf"), "generate " + doc("a.pdf") + " pdf 720"}));
  settle();
  ASSERT_TRUE(std::holds_alternative<print::PreviewImage>(app->print.preview));

  pick(doc("broken.pdf"));
  EXPECT_TRUE(std::holds_alternative<print::PreviewLoading>(app->print.preview));
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));
  settle();
  EXPECT_TRUE(std::holds_alternative<print::PreviewUnavailable>(app->print.preview));
  EXPECT_EQ(screen(), "print");
  EXPECT_TRUE(has_text(*app->view, "Preview unavailable"));
  EXPECT_TRUE(has_text(*app->view, "Print"));  // printing stays possible
}

// Picking a second file while the first preview runs stops the first drawing twice; the first
// worker's late result is ignored (nothing handled, preview still loading) and only the second, 22
// pixels wide, is shown.
TEST_F(PagoraTest, ASecondDocumentReplacesThePreviewOfTheFirst) {
  load();
  rig.thumbnailer->results[doc("first.pdf")] = FakeThumbnailer::picture(11, 11);
  rig.thumbnailer->results[doc("second.pdf")] = FakeThumbnailer::picture(22, 22);
  pick(doc("first.pdf"));
  const int stops = rig.thumbnailer->stops;
  pick(doc("second.pdf"));  // while the first preview still runs
  // Its drawing is stopped when the picker opens and again when the second
  // preview starts: nothing draws for a document that is no longer shown.
  EXPECT_EQ(rig.thumbnailer->stops, stops + 2);
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));  // the first one, late
  EXPECT_EQ(settle(), 0);
  EXPECT_TRUE(std::holds_alternative<print::PreviewLoading>(app->print.preview));
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));
  EXPECT_EQ(settle(), 1);
  const auto* image = std::get_if<print::PreviewImage>(&app->print.preview);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 22u);
  EXPECT_EQ(app->print.document_path, doc("second.pdf"));
}

// With no printer flagged the target is the first queue; closing returns to the dashboard, stops
// the running preview once and clears the path, target, pending preview, preview, copies and
// sides, so the late preview result is dropped.
TEST_F(PagoraTest, ClosingThePrintFlowResetsEverything) {
  load({queue("First"), queue("Second")});
  pick(doc("a.pdf"));
  EXPECT_EQ(app->print.target, "First");  // nothing flagged: the first printer
  send(msg::ChoosePrintPrinter{"Second"});
  settle();
  EXPECT_EQ(app->print.target, "Second");
  app->print.copies->set(3.0);
  app->print.two_sided->set(true);
  const int stops = rig.thumbnailer->stops;
  send(msg::ClosePrintDocument{});
  settle();
  EXPECT_EQ(screen(), "dashboard");
  EXPECT_EQ(rig.thumbnailer->stops, stops + 1) << "the running preview's drawing is stopped";
  EXPECT_FALSE(app->print.document_path.has_value());
  EXPECT_FALSE(app->print.target.has_value());
  EXPECT_FALSE(app->print.pending_preview.has_value());
  EXPECT_TRUE(std::holds_alternative<print::PreviewUnavailable>(app->print.preview));
  EXPECT_EQ(app->print.copies->get(), 1.0);
  EXPECT_FALSE(app->print.two_sided->get());
  // The preview that was still running finds nobody waiting for it.
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));
  EXPECT_EQ(settle(), 0);
  EXPECT_EQ(screen(), "dashboard");
}

// With no printers the target stays empty; PrintDocument then starts no worker and clears the
// chosen document.
TEST_F(PagoraTest, PrintWithoutAPrinterSendsNothingAndForgetsTheDocument) {
  load({});
  send(msg::ChooseDocument{});
  settle();
  rig.portal->answer({vimo_ui::PickAnswer::Picked{doc("a.pdf")}});
  settle();
  EXPECT_FALSE(app->print.target.has_value());
  send(msg::PrintDocument{});
  settle();
  EXPECT_FALSE(app->print.document_path.has_value());
  EXPECT_FALSE(rig.workers->run("vimo-print-document"));
}

// Cancelling the picker keeps the current screen and sets no notice; a picker whose channel closes
// unanswered returns to the dashboard with a failure notice.
TEST_F(PagoraTest, DocumentPickerAnswers) {
  load();
  send(msg::ShowQueue{});
  send(msg::ChooseDocument{});
  settle();
  rig.portal->answer({vimo_ui::PickAnswer::Cancelled{}});
  settle();
  EXPECT_EQ(screen(), "queue");  // cancelling leaves the screen
  EXPECT_FALSE(app->notice.has_value());

  send(msg::ChooseDocument{});
  settle();
  rig.portal->answers.clear();  // the picker's channel goes away unanswered
  settle();
  EXPECT_EQ(screen(), "dashboard");
  EXPECT_EQ(app->notice,
            (Notice{"Could not open the file picker", "Try again, or print from the document's app.", false}));
}

// A file name that is not valid text is called "Document" in the success body instead of its own
// name.
TEST_F(PagoraTest, AnInvalidFileNameIsCalledDocumentInTheOutcome) {
  load();
  send(msg::ChooseDocument{});
  settle();
  rig.portal->answer({vimo_ui::PickAnswer::Picked{doc("bad\xff.pdf")}});
  settle();
  ASSERT_TRUE(rig.workers->run(service::kPreviewWorker));
  settle();
  send(msg::PrintDocument{});
  settle();
  ASSERT_TRUE(rig.workers->run("vimo-print-document"));
  settle();
  ASSERT_TRUE(app->notice.has_value());
  EXPECT_EQ(app->notice->body, "Document was sent to Office laser 2.");
}

// When workers are refused the cancel is dropped: no notice is set and nothing is started.
TEST_F(PagoraTest, WorkersThatCannotStartDropTheRequestSilently) {
  load();
  rig.workers->refuse = true;
  send(msg::CancelJob{"Office-7"});
  settle();
  EXPECT_FALSE(app->notice.has_value());
  EXPECT_TRUE(rig.workers->started.empty());
}

// Runs of underscores, hyphens and spaces, including the multi-byte separator in the last row,
// become one space; leading and trailing ones are dropped, other multi-byte letters pass through,
// and a name made only of separators becomes empty.
TEST(DisplayName, SeparatorsBecomeSingleSpaces) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"Studio_printer", "Studio printer"},
      {"__office--laser__", "office laser"},
      {"a_-_b", "a b"},
      {"-_-", ""},
      {"  Two   words ", "Two words"},
      {"Caf\xc3\xa9_Ecke", "Caf\xc3\xa9 Ecke"},
      {"no\xc2\xa0"
       "break",
       "no break"},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(printer_display_name(in), out) << in;
}

// Choose a document, press Back before its preview is ready: the preview has
// nowhere to go and the user stays where they went.
TEST_F(PagoraTest, APreviewArrivingAfterThePrintScreenWasLeftIsDropped) {
  load();
  pick(doc("a.pdf"));
  ASSERT_EQ(screen(), "print");
  send(msg::ShowDashboard{});
  settle();
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));
  settle();
  EXPECT_EQ(screen(), "dashboard");
  // The pending preview is cleared while the preview still reads loading, since no result replaced
  // it; a new pick starts over.
  EXPECT_FALSE(app->print.pending_preview);
  EXPECT_TRUE(std::holds_alternative<print::PreviewLoading>(app->print.preview));
  // Printing again starts afresh.
  pick(doc("b.pdf"));
  ASSERT_TRUE(rig.workers->run("vimo-print-preview"));
  settle();
  EXPECT_EQ(screen(), "print");
  EXPECT_TRUE(std::holds_alternative<print::PreviewImage>(app->print.preview));
}

// A page of two by two pixels, enough for the document's PDF.
ScanPage small_page() {
  ScanPage page;
  page.status = "No text was found on this page.";
  page.language = "English";
  // Four RGBA pixels need 16 bytes; every byte at 255 makes each pixel opaque white.
  const scanning::RgbaImage white{2, 2, std::vector<std::uint8_t>(16, 255)};
  page.encoded = std::make_shared<const std::vector<std::uint8_t>>(*scanning::encode_png(white));
  page.picture = {2, 2, std::make_shared<const std::vector<std::uint8_t>>(white.pixels)};
  page.width = page.height = 2;
  return page;
}

// Starts each test with two unsaved scanned pages and the queue shown; this dir hides the base
// fixture's dir, is created by mkdtemp and removed in TearDown.
struct QuitTest : PagoraTest {
  std::filesystem::path dir;
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "pagora-quit-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    load();
    send(msg::ShowScan{});
    // Each capture_result event adds one page, giving the two pages the quit question counts.
    for (int i = 0; i < 2; ++i) {
      send(capture_result(*app, small_page()));
      settle();
    }
    send(msg::ShowQueue{});
    settle();
    ASSERT_EQ(screen(), "queue");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void press(std::string_view id) {
    ASSERT_TRUE(vimo_ui::testing::press(*app->view, id)) << id;
    settle();
  }
  // Closing the window as Ctrl+Q, the close button or a stop signal do.
  bool close() {
    // may_close returns true when the window may close now; false means the quit question is shown
    // instead.
    const bool closed = app->may_close();
    settle();
    return closed;
  }
};

// Closing with unsaved pages shows "quit" and refuses; a second close keeps a single question;
// Cancel returns to the queue with both pages kept; a Refresh shows "loading", but its snapshot
// brings the question back rather than the dashboard.
TEST_F(QuitTest, ClosingWithUnsavedPagesAsksFirstAndCancelGoesBack) {
  EXPECT_FALSE(close());
  EXPECT_EQ(screen(), "quit");
  EXPECT_TRUE(has_text(*app->view, "2 scanned pages are not saved"));
  EXPECT_FALSE(app->take_close_request());
  EXPECT_FALSE(close());  // asked twice: still one question
  EXPECT_EQ(screen(), "quit");
  press("pagora.quit.cancel");
  EXPECT_EQ(screen(), "queue");
  EXPECT_EQ(app->scan.pages.size(), 2u);
  EXPECT_FALSE(app->take_close_request());
  // A refresh that arrives while the question is open leaves it open.
  EXPECT_FALSE(close());
  send(msg::Refresh{});
  settle();
  EXPECT_EQ(screen(), "loading");
  EXPECT_FALSE(close());
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  settle();
  EXPECT_EQ(screen(), "quit");
}

// Discard sets a close request that take_close_request consumes once; after that may_close lets
// the window close.
TEST_F(QuitTest, DiscardQuits) {
  EXPECT_FALSE(close());
  press("pagora.quit.discard");
  EXPECT_TRUE(app->take_close_request());
  EXPECT_FALSE(app->take_close_request());  // asked once
  EXPECT_TRUE(close());
}

// Save opens the scan screen and the save picker; a save into a missing directory fails, leaving
// no close request, a failure notice and the scan screen; a second save into an existing directory
// writes the file and then requests the close.
TEST_F(QuitTest, SaveQuitsOnceTheDocumentIsSavedAndStaysWhenTheSaveFails) {
  EXPECT_FALSE(close());
  press("pagora.quit.save");
  EXPECT_EQ(screen(), "scan");
  ASSERT_EQ(rig.portal->requests.size(), 1u);
  EXPECT_EQ(rig.portal->requests[0].title, "Save scanned document");
  rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / "missing" / "Trip.pdf").string()}});
  settle();
  ASSERT_TRUE(rig.workers->run(service::kSaveWorker));
  settle();
  EXPECT_FALSE(app->take_close_request());
  EXPECT_EQ(screen(), "scan");
  EXPECT_FALSE(app->notice->success);

  EXPECT_FALSE(close());
  press("pagora.quit.save");
  rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / "Trip.pdf").string()}});
  settle();
  ASSERT_TRUE(rig.workers->run(service::kSaveWorker));
  settle();
  EXPECT_TRUE(std::filesystem::exists(dir / "Trip.pdf"));
  EXPECT_TRUE(app->take_close_request());
  EXPECT_TRUE(close());
}

// A document saved through the ordinary scan save lets the window close without asking; rotating a
// page counts as a change, so closing asks again.
TEST_F(QuitTest, ADocumentSavedAndNotChangedSinceClosesWithoutAQuestion) {
  send(msg::ShowScan{});
  send(msg::SaveScannedDocument{});
  settle();
  rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / "Trip.pdf").string()}});
  settle();
  ASSERT_TRUE(rig.workers->run(service::kSaveWorker));
  settle();
  EXPECT_FALSE(app->take_close_request());  // saving alone never quits
  EXPECT_TRUE(close());
  send(msg::RotatePage{});
  settle();
  EXPECT_FALSE(close());
}

}  // namespace
}  // namespace pagora::testing
