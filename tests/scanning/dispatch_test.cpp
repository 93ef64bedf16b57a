// The scanned document through the dispatcher: scanning, stepping through,
// reordering, removing, rotating, cropping, recognising and copying, with
// fakes for the service, the workers, the recogniser and the clipboard.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "../pdf/poppler_tools.h"
#include "fixtures/fixtures.h"
#include "pages.h"
#include "scanning/image.h"
#include "service/workers.h"
#include "support/fakes.h"
#include "vimo_ui/testing.h"

namespace pagora::testing {
namespace {

using vimo_ui::CropSelection;
using vimo_ui::testing::button_labels;
using vimo_ui::testing::has_text;

struct ScanFlow : ::testing::Test {
  Rig rig;
  std::unique_ptr<surface::Pagora> app = surface::Pagora::live(rig.collaborators());
  vimo_ui::UpdateContext cx;

  void SetUp() override {
    rig.printing->scanners_result =
        std::vector<printing::Scanner>{{"scanner0", "Studio scanner"}, {"scanner1", "Attic"}};
    ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
    settle();
    send(msg::ShowScan{});
  }
  void settle() {
    while (app->update(cx)) {
    }
  }
  void send(Event m) {
    app->sender.send(std::move(m));
    settle();
  }
  // Appends pages as finished captures do.
  void add_pages(std::initializer_list<ScanPage> pages) {
    for (const auto& p : pages) send(capture_result(*app, p));
  }
  void add_tagged(int count) {
    for (int i = 0; i < count; ++i) add_pages({traced_page(4, 3, static_cast<std::uint8_t>(i))});
  }
  // The tags of the pages in list order, and the selected one's.
  std::vector<int> order() const {
    std::vector<int> out;
    for (const auto& p : app->scan.pages) out.push_back(p.picture.rgba->at(2));
    return out;
  }
  int current_tag() const { return app->scan.current_page() ? app->scan.current_page()->picture.rgba->at(2) : -1; }
  bool shows(std::string_view text) const { return has_text(*app->view, text); }
  void dirty_crop() { app->scan.crop->set(CropSelection{0.1, 0.1, 0.9, 0.9}); }
};

TEST_F(ScanFlow, OpeningWithNoPagesShowsTheCaptureSettingsWithTheFirstScannerAndKeepsTheChoices) {
  EXPECT_EQ(app->scan.scanner, "scanner0");
  EXPECT_TRUE(shows("No pages captured yet"));
  send(msg::SelectScanner{"scanner1"});
  app->scan.settings[scanning::Setting::Language]->set(3);
  app->notice = Notice{"t", "b", true};
  send(msg::ShowDashboard{});
  send(msg::ShowScan{});
  EXPECT_EQ(app->scan.scanner, "scanner0");
  EXPECT_FALSE(app->scan.current_page());
  EXPECT_FALSE(app->notice);
  EXPECT_EQ(app->scan.settings[scanning::Setting::Language]->get(), 3u);

  rig.printing->scanners_result = std::vector<printing::Scanner>{};
  send(msg::Refresh{});
  ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
  settle();
  send(msg::ShowScan{});
  EXPECT_FALSE(app->scan.scanner);
  EXPECT_EQ(button_labels(*app->view), (std::vector<std::string>{"Pagora", "Cancel"}));
}

// Two pages scanned, Back, then "Start scanning" (the button, the desktop's
// action or the automation operation: all send ShowScan): the document comes
// back as it was, on the page that was selected, with the scanner chosen.
TEST_F(ScanFlow, OpeningAgainShowsThePagesHeldOnTheSelectedPage) {
  send(msg::SelectScanner{"scanner1"});
  add_tagged(2);
  send(msg::PreviousPage{});
  send(msg::ShowDashboard{});
  EXPECT_EQ(screen_name(*app->view), "dashboard");
  send(msg::ShowScan{});
  EXPECT_EQ(screen_name(*app->view), "scan");
  EXPECT_EQ(order(), (std::vector<int>{0, 1}));
  EXPECT_EQ(current_tag(), 0);
  EXPECT_TRUE(shows("Page 1 of 2"));
  EXPECT_EQ(app->scan.scanner, "scanner1");

  // From the capture settings too.
  send(msg::ScanAnotherPage{});
  send(msg::ShowDashboard{});
  send(msg::ShowScan{});
  EXPECT_TRUE(shows("Page 1 of 2"));
}

// Letting the pages go is the user's own choice, asked first.
TEST_F(ScanFlow, NewDocumentDiscardsThePagesOnlyAfterTheQuestionIsAnswered) {
  add_tagged(3);
  send(ev::NewDocument{});
  EXPECT_TRUE(shows("Discard 3 scanned pages?"));
  EXPECT_EQ(app->scan.pages.size(), 3u);
  send(ev::KeepPages{});
  EXPECT_FALSE(shows("Discard 3 scanned pages?"));
  EXPECT_EQ(app->scan.pages.size(), 3u);
  send(ev::DiscardPages{});  // no question open: nothing
  EXPECT_EQ(app->scan.pages.size(), 3u);

  send(ev::NewDocument{});
  send(msg::ShowDashboard{});  // leaving takes the question away
  send(msg::ShowScan{});
  EXPECT_FALSE(shows("Discard 3 scanned pages?"));
  send(ev::DiscardPages{});
  EXPECT_EQ(app->scan.pages.size(), 3u);

  send(ev::NewDocument{});
  send(ev::DiscardPages{});
  EXPECT_TRUE(app->scan.pages.empty());
  EXPECT_FALSE(app->scan.unsaved());
  EXPECT_TRUE(shows("No pages captured yet"));
}

TEST_F(ScanFlow, ScanReadsTheChoicesWhenItStartsAndAppendsTheCapturedPage) {
  rig.printing->scan_result = image_file(30, 20, "PNG");
  rig.recognizer->answer = words({"Hola", "mundo"});
  app->scan.settings[scanning::Setting::Resolution]->set(9);  // outside the table: 300 dpi
  app->scan.settings[scanning::Setting::Colour]->set(1);
  app->scan.settings[scanning::Setting::Source]->set(2);
  app->scan.settings[scanning::Setting::Language]->set(3);
  send(msg::SelectScanner{"scanner1"});
  send(msg::StartScan{});
  EXPECT_TRUE(app->scan.scanning());
  EXPECT_TRUE(shows("Scanning page…"));
  EXPECT_TRUE(vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.start").empty());
  ASSERT_EQ(rig.workers->names.back(), "vimo-scan-document");

  app->scan.settings[scanning::Setting::Language]->set(0);  // too late for the running scan
  dirty_crop();
  ASSERT_TRUE(rig.workers->run(service::kScanWorker));
  settle();
  EXPECT_EQ(rig.printing->calls().back(), "scan scanner1");
  EXPECT_EQ(rig.printing->last_scan_options, (printing::ScanOptions{.resolution_dpi = 300,
                                                                    .colour_mode = printing::ColourMode::Grayscale,
                                                                    .source = printing::PaperSource::TwoSided}));
  EXPECT_EQ(rig.recognizer->languages(), std::vector<std::string>{"spa"});
  EXPECT_FALSE(app->scan.scanning());
  ASSERT_EQ(app->scan.pages.size(), 1u);
  const ScanPage& page = app->scan.pages[0];
  EXPECT_EQ(page.language, "Spanish");
  EXPECT_EQ(page.status, "Recognized 2 words.");
  EXPECT_EQ(page.text, "Hola\nmundo");
  EXPECT_EQ(*page.encoded, image_file(30, 20, "PNG"));
  EXPECT_EQ(app->scan.current_page()->encoded, page.encoded);
  EXPECT_EQ(app->scan.crop->get(), CropSelection{});
  EXPECT_TRUE(shows("Page 1 of 1"));
  EXPECT_TRUE(shows("Reading text as Spanish"));
}

TEST_F(ScanFlow, ANoScannerOrAFailedScanAddsNothing) {
  send(msg::SelectScanner{"scanner0"});
  app->scan.scanner.reset();
  send(msg::StartScan{});
  EXPECT_FALSE(app->scan.scanning());
  EXPECT_EQ(rig.workers->started.size(), 0u);

  send(msg::SelectScanner{"scanner0"});
  send(msg::StartScan{});
  rig.printing->scan_result = std::unexpected("jammed");
  ASSERT_TRUE(rig.workers->run(service::kScanWorker));
  settle();
  EXPECT_FALSE(app->scan.scanning());
  EXPECT_TRUE(app->scan.pages.empty());
  EXPECT_EQ(app->notice,
            (Notice{"Could not scan this page",
                    "Check that the scanner is connected and the paper is positioned, then try again.", false}));
  EXPECT_TRUE(shows("Could not scan this page"));
  EXPECT_FALSE(shows("jammed"));
}

TEST_F(ScanFlow, SteppingAndMovingFollowTheSelectionAndAlwaysResetTheCrop) {
  add_tagged(3);
  struct Step {
    Message message;
    std::vector<int> order;
    std::size_t selected;
  };
  const std::vector<Step> steps = {
      {msg::NextPage{}, {0, 1, 2}, 2},                                                 // already the last page
      {msg::MovePageLater{}, {0, 1, 2}, 2},                                            // the last page stays last
      {msg::PreviousPage{}, {0, 1, 2}, 1},    {msg::MovePageEarlier{}, {1, 0, 2}, 0},  // the selection follows the page
      {msg::PreviousPage{}, {1, 0, 2}, 0},                                             // already the first page
      {msg::MovePageEarlier{}, {1, 0, 2}, 0}, {msg::MovePageLater{}, {0, 1, 2}, 1},   {msg::NextPage{}, {0, 1, 2}, 2},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    dirty_crop();
    send(steps[i].message);
    SCOPED_TRACE(i);
    EXPECT_EQ(order(), steps[i].order);
    EXPECT_EQ(app->scan.selected, steps[i].selected);
    EXPECT_EQ(current_tag(), steps[i].order[steps[i].selected]);
    EXPECT_EQ(app->scan.crop->get(), CropSelection{});
  }
}

TEST_F(ScanFlow, RemovingSelectsTheNewLastPageAndTheLastRemovalReturnsToCapture) {
  add_tagged(3);
  send(msg::RemovePage{});
  EXPECT_EQ(order(), (std::vector<int>{0, 1}));
  EXPECT_EQ(app->scan.selected, 1u);
  EXPECT_EQ(current_tag(), 1);
  send(msg::PreviousPage{});
  send(msg::RemovePage{});
  EXPECT_EQ(order(), (std::vector<int>{1}));
  EXPECT_EQ(app->scan.selected, 0u);
  dirty_crop();
  send(msg::RemovePage{});
  EXPECT_TRUE(app->scan.pages.empty());
  EXPECT_EQ(app->scan.selected, 0u);
  EXPECT_FALSE(app->scan.current_page());
  EXPECT_EQ(app->scan.crop->get(), CropSelection{});
  EXPECT_TRUE(shows("Choose the scanner and how this page should look"));
  send(msg::RemovePage{});  // nothing left to remove
  EXPECT_TRUE(app->scan.pages.empty());
}

TEST_F(ScanFlow, RotatingTurnsThePageMarksItsTextStaleAndKeepsTheFrame) {
  ScanPage read = traced_page(1000, 600, 7);
  read.words = std::make_shared<const words::PageWords>(words::PageWords{{"page", 1, 1, 10, 5, 0}});
  add_pages({read});
  app->notice = Notice{"old", "notice", false};
  dirty_crop();
  const auto before = app->scan.pages[0].encoded;
  send(msg::RotatePage{});
  const ScanPage& page = app->scan.pages[0];
  EXPECT_EQ(page.width, 600u);
  EXPECT_EQ(page.height, 1000u);
  // Output (x, y) comes from input (y, height − 1 − x).
  EXPECT_EQ(pixel_at(page, 0, 0), (Rgba{0, static_cast<std::uint8_t>(599), 7, 255}));
  EXPECT_EQ(pixel_at(page, 599, 999), (Rgba{static_cast<std::uint8_t>(999), 0, 7, 255}));
  EXPECT_NE(page.encoded, before);
  EXPECT_TRUE(is_png(*page.encoded));
  EXPECT_FALSE(page.text);
  EXPECT_FALSE(page.words);
  EXPECT_TRUE(page.text_stale);
  EXPECT_EQ(page.status, "Text recognition needs updating after rotation.");
  EXPECT_EQ(app->scan.current_page()->encoded, page.encoded);
  EXPECT_FALSE(app->notice);
  EXPECT_EQ(app->scan.crop->get(), (CropSelection{0.1, 0.1, 0.9, 0.9}));
  EXPECT_TRUE(shows("Portrait page"));
  EXPECT_TRUE(shows("Text recognition needs updating after rotation."));
  EXPECT_TRUE(vimo_ui::testing::press(*app->view, "pagora.scan.recognize"));
}

// A page whose file does not decode to its size: nothing can be edited.
TEST_F(ScanFlow, RotatingIncompletePixelsFailsAndLeavesThePage) {
  ScanPage broken = traced_page(10, 10, 1);
  broken.encoded = std::make_shared<const std::vector<std::uint8_t>>(traced_png(10, 9, 1));
  add_pages({broken});
  send(msg::RotatePage{});
  EXPECT_EQ(app->notice, (Notice{"Could not rotate this page", "scanned page pixels were incomplete", false}));
  EXPECT_EQ(app->scan.pages[0].width, 10u);
  EXPECT_EQ(app->scan.pages[0].text, "page 1");
}

TEST_F(ScanFlow, CroppingCutsTheFrameAndResetsIt) {
  add_pages({traced_page(1000, 1000, 3)});
  app->scan.crop->set(CropSelection{0.1, 0.2, 0.55, 0.7});
  send(msg::ApplyCrop{});
  const ScanPage& page = app->scan.pages[0];
  EXPECT_EQ(page.width, 450u);
  EXPECT_EQ(page.height, 500u);
  EXPECT_EQ(pixel_at(page, 0, 0), (Rgba{100, 200, 3, 255}));
  EXPECT_EQ(pixel_at(page, 449, 499), (Rgba{static_cast<std::uint8_t>(549), static_cast<std::uint8_t>(699), 3, 255}));
  EXPECT_TRUE(is_png(*page.encoded));
  EXPECT_EQ(page.status, "Text recognition needs updating after cropping.");
  EXPECT_TRUE(page.text_stale);
  EXPECT_EQ(app->scan.current_page()->width, 450u);
  EXPECT_EQ(app->scan.crop->get(), CropSelection{});
}

TEST_F(ScanFlow, InvalidFramesAreRefusedAndTheWholePageIsNoCropAtAll) {
  add_pages({traced_page(100, 100, 3)});
  for (const CropSelection bad :
       {CropSelection{0.2, 0.2, 0.24, 0.9}, CropSelection{-0.01, 0, 1, 1}, CropSelection{0, 0, 1, 1.01},
        CropSelection{0, 0.5, 1, 0.52}, CropSelection{std::nan(""), 0, 1, 1}}) {
    app->notice.reset();
    app->scan.crop->set(bad);
    send(msg::ApplyCrop{});
    EXPECT_EQ(app->notice, (Notice{"Could not crop this page", "crop selection was invalid", false}));
    EXPECT_EQ(app->scan.pages[0].width, 100u);
    // The user's frame stays for them to fix.
    EXPECT_EQ(app->scan.crop->get().top, bad.top);
  }
  app->scan.crop->set(CropSelection{});
  app->notice = Notice{"kept", "as it was", true};
  const vimo_ui::Widget* view = app->view.get();
  send(msg::ApplyCrop{});
  EXPECT_EQ(app->view.get(), view);  // not even a redraw
  EXPECT_EQ(app->notice->title, "kept");
}

TEST_F(ScanFlow, EditingWithNoPageOnlyShowsTheScreen) {
  for (Message m :
       std::vector<Message>{msg::RotatePage{}, msg::RecognizeText{}, msg::CopyRecognizedText{}, msg::PreviousPage{},
                            msg::NextPage{}, msg::MovePageEarlier{}, msg::MovePageLater{}}) {
    send(std::move(m));
  }
  app->scan.crop->set(CropSelection{0.1, 0.1, 0.9, 0.9});
  send(msg::ApplyCrop{});
  EXPECT_TRUE(app->scan.pages.empty());
  EXPECT_FALSE(app->notice);
  EXPECT_TRUE(rig.workers->started.empty());
  EXPECT_TRUE(shows("Choose the scanner and how this page should look"));
}

TEST_F(ScanFlow, RecognitionUsesThePagesOwnLanguageAndUpdatesItsText) {
  add_pages({traced_page(40, 30, 1, "Spanish")});
  send(msg::RotatePage{});
  app->scan.settings[scanning::Setting::Language]->set(1);
  send(msg::RecognizeText{});
  EXPECT_TRUE(app->scan.pages[0].recognizing);
  EXPECT_TRUE(shows("Updating recognized text…"));
  EXPECT_TRUE(vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.recognize").empty());
  send(msg::RecognizeText{});  // already running: no second run
  ASSERT_EQ(rig.workers->started.size(), 1u);
  EXPECT_EQ(rig.workers->started[0].name, "vimo-recognize-scanned-page");

  rig.recognizer->answer = words({"Buenos", "días"});
  ASSERT_TRUE(rig.workers->run(service::kRecognizeWorker));
  settle();
  EXPECT_EQ(rig.recognizer->languages().back(), "spa");
  const ScanPage& page = app->scan.pages[0];
  EXPECT_EQ(page.text, "Buenos\ndías");
  ASSERT_TRUE(page.words);
  EXPECT_EQ(page.words->size(), 2u);
  EXPECT_EQ(page.words->at(1).text, "días");
  EXPECT_EQ(page.status, "Recognized 2 words.");
  EXPECT_FALSE(page.text_stale);
  EXPECT_FALSE(page.recognizing);
  EXPECT_EQ(app->scan.current_page()->text, page.text);
  EXPECT_TRUE(shows("Buenos\ndías"));
}

TEST_F(ScanFlow, AResultForAnEditedPageIsDroppedAndTheTextStaysStale) {
  add_pages({traced_page(40, 30, 1)});
  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  send(msg::RotatePage{});  // a new identity before the result is in
  rig.recognizer->answer = words({"late"});
  ASSERT_TRUE(rig.workers->run(service::kRecognizeWorker));
  const vimo_ui::Widget* view = app->view.get();
  settle();
  EXPECT_EQ(app->view.get(), view);
  EXPECT_FALSE(app->scan.pages[0].text);
  EXPECT_TRUE(app->scan.pages[0].text_stale);
  EXPECT_FALSE(app->scan.pages[0].recognizing);
}

TEST_F(ScanFlow, AResultForAnotherPageUpdatesItWithoutTouchingTheShownPage) {
  add_tagged(2);
  send(msg::PreviousPage{});
  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  send(msg::NextPage{});
  rig.recognizer->answer = words({"first"});
  ASSERT_TRUE(rig.workers->run(service::kRecognizeWorker));
  settle();
  EXPECT_EQ(app->scan.pages[0].text, "first");
  EXPECT_EQ(current_tag(), 1);
  EXPECT_EQ(app->scan.current_page()->text, "page 1");
}

TEST_F(ScanFlow, AFailedRecognitionKeepsTheTextAndSaysWhy) {
  add_pages({traced_page(40, 30, 1)});
  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  rig.recognizer->answer = std::unexpected(ocr::OcrError::engine_missing());
  ASSERT_TRUE(rig.workers->run(service::kRecognizeWorker));
  settle();
  EXPECT_EQ(app->notice, (Notice{"Text was not updated", "Text could not be recognized on this page.", false}));
  const ScanPage& page = app->scan.pages[0];
  EXPECT_FALSE(page.recognizing);
  EXPECT_TRUE(page.text_stale);
  EXPECT_EQ(page.status, "Text recognition needs updating after rotation.");
  EXPECT_TRUE(vimo_ui::testing::press(*app->view, "pagora.scan.recognize"));
}

TEST_F(ScanFlow, CopyPutsTheWholeUntrimmedTextOnTheClipboard) {
  ScanPage long_page = traced_page(4, 3, 1);
  long_page.text = "  " + std::string(498, 'x');
  add_pages({long_page});
  send(msg::CopyRecognizedText{});
  ASSERT_EQ(rig.clipboard->copied.size(), 1u);
  EXPECT_EQ(rig.clipboard->copied[0], *long_page.text);
  EXPECT_EQ(app->notice, (Notice{"Text copied", "Paste the recognized text into any app.", true}));

  ScanPage blank = traced_page(4, 3, 2);
  blank.text = " \n\t ";
  add_pages({blank});
  app->notice.reset();
  send(msg::CopyRecognizedText{});
  EXPECT_EQ(rig.clipboard->copied.size(), 1u);
  EXPECT_FALSE(app->notice);
}

TEST_F(ScanFlow, ScanAnotherPageReturnsToCaptureKeepingThePages) {
  add_tagged(2);
  app->notice = Notice{"t", "b", true};
  send(msg::ScanAnotherPage{});
  EXPECT_FALSE(app->scan.current_page());
  EXPECT_FALSE(app->notice);
  EXPECT_EQ(app->scan.pages.size(), 2u);
  EXPECT_TRUE(shows("2 pages captured — new scans will be added"));
  send(msg::ShowDashboard{});
  EXPECT_EQ(app->scan.pages.size(), 2u);
  EXPECT_EQ(screen_name(*app->view), "dashboard");
}

// Back while a page scans: the scan goes on, and its page joins the document
// without pulling the user back to the scan screen.
TEST_F(ScanFlow, ACaptureFinishingElsewhereJoinsTheDocumentWithoutMovingTheUser) {
  add_tagged(1);
  send(msg::ScanAnotherPage{});
  send(msg::StartScan{});
  send(msg::ShowDashboard{});
  EXPECT_TRUE(app->scan.scanning());
  rig.printing->scan_result = image_file(8, 8, "PNG");
  ASSERT_TRUE(rig.workers->run(service::kScanWorker));
  settle();
  EXPECT_EQ(screen_name(*app->view), "dashboard");
  EXPECT_FALSE(app->scan.scanning());
  ASSERT_EQ(app->scan.pages.size(), 2u);
  send(msg::ShowScan{});
  EXPECT_TRUE(shows("Page 2 of 2"));
}

// Cancel while a page scans stops that scan; the screen stays, and what the
// capture still sends adds nothing and moves nobody.
TEST_F(ScanFlow, CancelWhileAPageScansStopsItAndKeepsTheScreen) {
  add_tagged(1);
  send(msg::ScanAnotherPage{});
  send(msg::StartScan{});
  EXPECT_TRUE(shows("Scanning page…"));
  ASSERT_EQ(vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.cancel").size(), 1u);
  vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.cancel")[0]->press();
  settle();
  EXPECT_EQ(screen_name(*app->view), "scan");
  EXPECT_FALSE(app->scan.scanning());
  EXPECT_EQ(button_labels(*app->view).back(), "Scan page");
  rig.printing->scan_result = image_file(8, 8, "PNG");
  ASSERT_TRUE(rig.workers->run(service::kScanWorker));
  settle();
  EXPECT_EQ(app->scan.pages.size(), 1u);
  EXPECT_TRUE(rig.printing->stop_seen);              // the scanner was asked to stop
  EXPECT_TRUE(rig.recognizer->languages().empty());  // the stopped capture read no text
  EXPECT_FALSE(app->scan.current_page());
  EXPECT_FALSE(app->notice);

  // A new scan right after: only its own page is taken, whatever the stopped
  // one sends late.
  send(msg::StartScan{});
  const auto fresh = app->scan.running->id;
  send(Message{msg::ScanFinished{traced_page(4, 3, 9), fresh - 1}});
  EXPECT_EQ(app->scan.pages.size(), 1u);
  EXPECT_TRUE(app->scan.scanning());
  send(Message{msg::ScanFinished{traced_page(4, 3, 7), fresh}});
  EXPECT_EQ(order(), (std::vector<int>{0, 7}));
}

// A failed scan keeps the pages already scanned in view, to review and save.
TEST_F(ScanFlow, AFailedScanLeavesTheDocumentReviewable) {
  add_tagged(2);
  send(msg::ScanAnotherPage{});
  rig.printing->scan_result = std::unexpected("jammed");
  send(msg::StartScan{});
  ASSERT_TRUE(rig.workers->run(service::kScanWorker));
  settle();
  EXPECT_EQ(app->notice->title, "Could not scan this page");
  EXPECT_TRUE(shows("Page 2 of 2"));
  EXPECT_EQ(vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.save-document").size(), 1u);
}

// ---- Saving ----

namespace fs = std::filesystem;

struct SaveFlow : ScanFlow {
  fs::path dir;
  void SetUp() override {
    ScanFlow::SetUp();
    std::string templ = (fs::temp_directory_path() / "pagora-saving-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Answers the open save picker and runs the save worker, if one started.
  void pick(const fs::path& path) {
    ASSERT_EQ(rig.portal->answers.size(), 1u);
    rig.portal->answer({vimo_ui::PickAnswer::Picked{path.string()}});
    settle();
    if (rig.workers->run(service::kSaveWorker)) settle();
  }
  std::vector<std::uint8_t> read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A page captured from these file bytes.
  void capture(std::vector<std::uint8_t> file) {
    rig.printing->scan_result = std::move(file);
    send(msg::StartScan{});
    ASSERT_TRUE(rig.workers->run(service::kScanWorker));
    settle();
  }
};

TEST_F(SaveFlow, AnUneditedJpegPageIsExportedAsItsOwnBytesWhateverTheName) {
  const auto jpeg = image_file(40, 30, "JPG");
  capture(jpeg);
  send(msg::SaveScannedPage{});
  ASSERT_EQ(rig.portal->requests.size(), 1u);
  const auto& request = rig.portal->requests[0];
  EXPECT_EQ(request.kind, vimo_ui::PickRequest::Kind::Save);
  EXPECT_EQ(request.title, "Save scanned page");
  EXPECT_EQ(request.accept_label, "Save");
  EXPECT_EQ(request.suggested_name, "Scanned page.png");
  EXPECT_EQ(request.thread_name, "pagora-scan-save-picker");
  send(msg::SaveScannedPage{});  // one picker at a time
  EXPECT_EQ(rig.portal->requests.size(), 1u);

  pick(dir / "receipt");
  EXPECT_EQ(read(dir / "receipt.png"), jpeg);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "receipt.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(app->notice, (Notice{"Scanned page saved", "Saved receipt.png.", true}));
  EXPECT_TRUE(shows("Saved receipt.png."));
  EXPECT_FALSE(app->pending_refresh);  // a page is shown: no refresh

  send(msg::SaveScannedPage{});
  pick(dir / "receipt.jpeg");  // an extension of its own is kept
  EXPECT_EQ(read(dir / "receipt.jpeg"), jpeg);
}

TEST_F(SaveFlow, ARotatedPageIsExportedAsPng) {
  capture(image_file(40, 30, "JPG"));
  send(msg::RotatePage{});
  send(msg::SaveScannedPage{});
  pick(dir / "turned");
  const auto written = read(dir / "turned.png");
  EXPECT_TRUE(is_png(written));
  EXPECT_EQ(written, *app->scan.pages[0].encoded);
  const auto decoded = scanning::decode_rgba(written);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 30u);
  EXPECT_EQ(decoded->height, 40u);
}

TEST_F(SaveFlow, ThePageWithNoBytesOrNoPageShownWritesNothing) {
  add_pages({fixtures::sample_scanned_page()});  // its encoded bytes are empty
  send(msg::SaveScannedPage{});
  pick(dir / "nothing");
  EXPECT_FALSE(fs::exists(dir / "nothing.png"));
  EXPECT_TRUE(rig.workers->names.back() != service::kSaveWorker);

  add_pages({traced_page(4, 3, 2)});
  send(msg::SaveScannedPage{});
  send(msg::ScanAnotherPage{});  // the page is no longer shown when the answer comes
  pick(dir / "gone");
  EXPECT_FALSE(fs::exists(dir / "gone.png"));
  EXPECT_FALSE(app->notice);

  send(msg::SaveScannedPage{});  // capture mode: nothing to export
  EXPECT_TRUE(rig.portal->answers.empty());
}

TEST_F(SaveFlow, PickerFailuresCancellationsAndFailedWrites) {
  add_tagged(1);
  send(msg::SaveScannedDocument{});
  ASSERT_EQ(rig.portal->requests.size(), 1u);
  EXPECT_EQ(rig.portal->requests[0].title, "Save scanned document");
  EXPECT_EQ(rig.portal->requests[0].suggested_name, "Scanned document.pdf");
  EXPECT_EQ(rig.portal->requests[0].thread_name, "pagora-scan-document-save-picker");
  rig.portal->answer({vimo_ui::PickAnswer::Cancelled{}});
  settle();
  EXPECT_FALSE(app->notice);
  EXPECT_EQ(app->scan.save_request.kind, SaveKind::Page);

  send(msg::SaveScannedDocument{});
  rig.portal->answers.pop_front();  // the picker went away without answering
  settle();
  EXPECT_EQ(app->notice, (Notice{"Could not open the file picker", "Try saving the scanned page again.", false}));
  EXPECT_TRUE(shows("Try saving the scanned page again."));

  fs::create_directory(dir / "folder.pdf");
  const std::string folder = "That name belongs to a folder. Choose another name.";
  const std::string missing = "That folder is no longer there. Choose another location.";
  for (const auto& [unwritable, body] :
       std::vector<std::pair<fs::path, std::string>>{{dir / "folder.pdf", folder},
                                                     {fs::path("/"), folder},
                                                     {dir / "..", folder},
                                                     {dir / "no" / "such" / "folder", missing}}) {
    app->notice.reset();
    send(msg::SaveScannedDocument{});
    pick(unwritable);
    EXPECT_EQ(app->notice, (Notice{"Could not save scanned document", body, false})) << unwritable;
  }
  EXPECT_FALSE(fs::exists(dir / "...pdf"));
}

TEST_F(SaveFlow, ANameThatIsNotTextIsCalledThePage) {
  add_tagged(1);
  send(msg::SaveScannedDocument{});
  pick(dir / "\xff\xfe");
  EXPECT_TRUE(fs::exists(dir / "\xff\xfe.pdf"));
  EXPECT_EQ(app->notice, (Notice{"Scanned document saved", "Saved the page.", true}));
}

TEST_F(SaveFlow, TheDocumentGetsPdfAndItsNameInTheNotice) {
  add_tagged(2);
  send(msg::SaveScannedDocument{});
  pick(dir / "Trip");
  const auto pdf = read(dir / "Trip.pdf");
  ASSERT_GT(pdf.size(), 8u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 8), "%PDF-1.7");
  EXPECT_EQ(app->notice, (Notice{"Scanned document saved", "Saved Trip.pdf.", true}));

  std::ofstream(dir / "old.pdf") << std::string(pdf.size() * 3, 'z');
  send(msg::SaveScannedDocument{});
  pick(dir / "old.pdf");
  EXPECT_EQ(read(dir / "old.pdf"), pdf);  // the longer old file left no tail
}

// The save offers how to store the document, Lossless first; the answer is
// what is written, and the choice is offered again until it is changed.
TEST_F(SaveFlow, TheOutputChoiceIsOfferedWrittenAndRememberedWhileRunning) {
  add_tagged(1);
  const auto offered = [&] {
    const auto& choices = rig.portal->requests.back().choices;
    return choices.size() == 1 ? choices[0].selected : std::string("none");
  };
  const auto save_as = [&](const std::string& name, std::vector<std::pair<std::string, std::string>> choices) {
    send(msg::SaveScannedDocument{});
    rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / name).string(), std::move(choices)}});
    settle();
    EXPECT_TRUE(rig.workers->run(service::kSaveWorker));
    settle();
    const auto pdf = read(dir / (name + ".pdf"));
    return std::string(pdf.begin(), pdf.end());
  };
  // An A4 page with margins for Lossless; the scan's own size for Compact.
  const auto a4 = [](const std::string& pdf) { return pdf.find("/MediaBox [0 0 595") != std::string::npos; };

  const std::string first = save_as("first", {});
  ASSERT_EQ(rig.portal->requests.size(), 1u);
  const auto& choice = rig.portal->requests[0].choices.at(0);
  EXPECT_EQ(choice.id, "output");
  EXPECT_EQ(choice.options, (std::vector<std::pair<std::string, std::string>>{{"lossless", "Lossless (larger file)"},
                                                                              {"compact", "Compact (smaller file)"}}));
  EXPECT_EQ(choice.patterns, std::vector<std::string>{"*.pdf"});
  EXPECT_EQ(offered(), "lossless");
  EXPECT_TRUE(a4(first));

  const std::string compact = save_as("compact", {{"output", "compact"}});
  EXPECT_EQ(offered(), "lossless");
  EXPECT_FALSE(a4(compact));
  EXPECT_EQ(app->notice, (Notice{"Scanned document saved", "Saved compact.pdf.", true}));
  // Offered again, and kept when the picker answers no choice.
  const std::string again = save_as("again", {});
  EXPECT_EQ(offered(), "compact");
  EXPECT_FALSE(a4(again));
  const std::string lossless = save_as("lossless", {{"output", "lossless"}, {"other", "x"}});
  EXPECT_EQ(offered(), "compact");
  EXPECT_EQ(lossless, first);
  save_as("last", {{"output", "unknown"}});
  EXPECT_EQ(offered(), "lossless");
  send(msg::SaveScannedDocument{});
  EXPECT_EQ(offered(), "lossless");
}

// Pages edited since their text was read are read again by the save, which
// says so while it does; a page that cannot be read is saved without text,
// and the notice names it.
TEST_F(SaveFlow, TheSaveReadsOutOfDatePagesAgainAndNamesThoseItCouldNot) {
  add_tagged(4);
  for (const std::size_t i : {1u, 2u, 3u}) {
    app->scan.pages[i].text.reset();
    app->scan.pages[i].text_stale = true;
  }
  rig.recognizer->next_answers = {words({"again"}), std::unexpected(ocr::OcrError::image_too_large()),
                                  std::unexpected(ocr::OcrError::invalid_language())};
  send(msg::SaveScannedDocument{});
  rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / "Stack").string()}});
  settle();
  ASSERT_TRUE(rig.workers->run(service::kSaveWorker));
  // The worker's messages one at a time, as the window would take them.
  ASSERT_TRUE(app->update(cx));
  ASSERT_TRUE(app->scan.saving);
  EXPECT_EQ(app->scan.saving->status, "Recognizing page 2 of 4…");
  EXPECT_TRUE(shows("Recognizing page 2 of 4…"));
  ASSERT_TRUE(app->update(cx));
  EXPECT_TRUE(shows("Recognizing page 3 of 4…"));
  ASSERT_TRUE(app->update(cx));
  EXPECT_TRUE(shows("Recognizing page 4 of 4…"));
  ASSERT_TRUE(app->update(cx));
  EXPECT_FALSE(shows("Recognizing page 4 of 4…"));  // reading done, the file is being written
  settle();
  EXPECT_EQ(app->notice, (Notice{"Scanned document saved", "Saved; pages 3 and 4 have no searchable text.", true}));
  EXPECT_EQ(rig.recognizer->languages().size(), 3u);
  EXPECT_FALSE(app->scan.unsaved());

  const std::string saved = (dir / "Stack.pdf").string();
  EXPECT_NE(pdf::testing::extracted_text(saved, 1).find("page 0"), std::string::npos);
  EXPECT_NE(pdf::testing::extracted_text(saved, 2).find("again"), std::string::npos);
  for (const int page : {3, 4}) {
    EXPECT_EQ(pdf::testing::extracted_text(saved, page).find_first_not_of(" \n\f"), std::string::npos) << page;
  }

  // Every page up to date: nothing is read, nothing more is said.
  for (std::size_t i = 1; i < 4; ++i) {
    app->scan.pages[i].text = "fine";
    app->scan.pages[i].text_stale = false;
  }
  send(msg::SaveScannedDocument{});
  pick(dir / "Again");
  EXPECT_EQ(app->notice, (Notice{"Scanned document saved", "Saved Again.pdf.", true}));
  EXPECT_EQ(rig.recognizer->languages().size(), 3u);
}

// "Save document", a file picked, then "Scan another page" while the PDF is
// written: the save's end leaves the user where they are, and the document
// counts as saved until it changes.
TEST_F(SaveFlow, ASaveEndingAfterTheUserMovedOnLeavesThemThere) {
  add_tagged(2);
  EXPECT_TRUE(app->scan.unsaved());
  send(msg::SaveScannedDocument{});
  rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / "Trip").string()}});
  settle();
  send(msg::ScanAnotherPage{});
  ASSERT_TRUE(rig.workers->run(service::kSaveWorker));
  settle();
  EXPECT_EQ(screen_name(*app->view), "scan");
  EXPECT_FALSE(app->scan.current_page());  // still the capture settings
  EXPECT_TRUE(shows("Saved Trip.pdf."));
  EXPECT_FALSE(app->pending_refresh);
  EXPECT_FALSE(app->scan.unsaved());
  send(msg::ShowDashboard{});
  send(msg::ShowScan{});
  EXPECT_TRUE(shows("Page 2 of 2"));
  send(msg::RotatePage{});
  EXPECT_TRUE(app->scan.unsaved());

  // Ended while the user was on another screen: the notice waits there.
  send(msg::SaveScannedDocument{});
  rig.portal->answer({vimo_ui::PickAnswer::Picked{(dir / "Trip").string()}});
  settle();
  send(msg::ShowDashboard{});
  send(msg::ShowHistory{});
  ASSERT_TRUE(rig.workers->run(service::kSaveWorker));
  settle();
  EXPECT_EQ(screen_name(*app->view), "history");
  EXPECT_FALSE(app->pending_refresh);
}

// A save that fails keeps the user with the document, which stays unsaved.
TEST_F(SaveFlow, AFailedSaveLeavesTheDocumentReviewableAndUnsaved) {
  add_tagged(2);
  send(msg::SaveScannedDocument{});
  pick(dir / "no" / "such" / "folder" / "Trip.pdf");
  EXPECT_FALSE(app->notice->success);
  EXPECT_EQ(screen_name(*app->view), "scan");
  EXPECT_TRUE(shows("Page 2 of 2"));
  EXPECT_TRUE(app->scan.unsaved());
  send(msg::ShowDashboard{});
  send(msg::ShowScan{});
  EXPECT_EQ(app->scan.pages.size(), 2u);
}

// ---- Undo and redo ----

// What a document is, page by page: each page's file (by identity), its
// text and whether that is stale, and the selection.
struct DocumentState {
  std::vector<const void*> files;
  std::vector<std::optional<std::string>> texts;
  std::vector<bool> stale;
  std::size_t selected = 0;
  friend bool operator==(const DocumentState&, const DocumentState&) = default;
};

struct UndoFlow : SaveFlow {
  DocumentState state() const {
    DocumentState out;
    for (const auto& p : app->scan.pages) {
      out.files.push_back(p.encoded.get());
      out.texts.push_back(p.text);
      out.stale.push_back(p.text_stale);
    }
    out.selected = app->scan.selected;
    return out;
  }
  bool enabled(std::string_view id) const {
    const auto found = vimo_ui::testing::buttons_with_id(*app->view, id);
    return found.size() == 1 && found[0]->enabled;
  }
};

// Every page operation, taken back and done again, from the second of four
// pages (the last one blank): the document comes back exactly, the same
// files (no page re-made) with their texts, and the page concerned selected.
TEST_F(UndoFlow, EveryPageOperationIsTakenBackAndDoneAgainExactly) {
  struct Case {
    const char* what;
    Event event;
  };
  const std::vector<Case> cases = {
      {"rotate right", msg::RotatePage{}},
      {"rotate left", ev::RotatePageLeft{}},
      {"rotate 180", ev::RotatePageHalf{}},
      {"crop", msg::ApplyCrop{}},
      {"move earlier", msg::MovePageEarlier{}},
      {"move later", msg::MovePageLater{}},
      {"remove", msg::RemovePage{}},
      {"remove blank pages", ev::RemoveBlankPages{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    send(ev::NewDocument{});
    send(ev::DiscardPages{});
    add_tagged(3);
    ScanPage blank = traced_page(4, 3, 9);
    blank.blank = true;
    add_pages({blank});
    send(msg::PreviousPage{});
    send(msg::PreviousPage{});
    EXPECT_FALSE(enabled("pagora.scan.undo"));
    EXPECT_FALSE(enabled("pagora.scan.redo"));
    app->scan.crop->set(CropSelection{0.2, 0.2, 0.8, 0.8});
    const DocumentState before = state();

    send(c.event);
    const DocumentState after = state();
    ASSERT_NE(after, before);
    EXPECT_TRUE(enabled("pagora.scan.undo"));
    send(msg::NextPage{});  // the user moves on before undoing

    send(ev::UndoPageStep{});
    EXPECT_EQ(state(), before);
    EXPECT_EQ(app->scan.current_page()->encoded.get(), before.files[before.selected]);
    EXPECT_TRUE(shows("Page 2 of 4"));
    EXPECT_TRUE(enabled("pagora.scan.redo"));
    EXPECT_TRUE(app->scan.unsaved());

    send(ev::RedoPageStep{});
    EXPECT_EQ(state(), after);
    EXPECT_FALSE(enabled("pagora.scan.redo"));
    send(ev::UndoPageStep{});
    EXPECT_EQ(state(), before);
    // A new operation leaves nothing to redo.
    send(msg::MovePageLater{});
    EXPECT_FALSE(enabled("pagora.scan.redo"));
    const vimo_ui::Widget* view = app->view.get();
    send(ev::RedoPageStep{});
    EXPECT_EQ(app->view.get(), view);  // nothing to redo: not even a redraw
  }
}

// Twenty turns and crops back and twenty forward: each step holds the pages
// it concerns as they were, sharing their files and pictures.
TEST_F(UndoFlow, TwentyStepsShareThePagesBuffers) {
  add_tagged(2);
  std::vector<std::pair<const void*, const void*>> versions;  // file, picture
  const auto version = [&] {
    const ScanPage& p = app->scan.pages[app->scan.selected];
    return std::pair<const void*, const void*>{p.encoded.get(), p.picture.rgba.get()};
  };
  versions.push_back(version());
  for (int i = 0; i < 20; ++i) {
    if (i % 2 == 0) {
      send(msg::RotatePage{});
    } else {
      app->scan.crop->set(CropSelection{0, 0, 1, 0.9});
      send(msg::ApplyCrop{});
    }
    versions.push_back(version());
  }
  for (int i = 19; i >= 0; --i) {
    send(ev::UndoPageStep{});
    EXPECT_EQ(version(), versions[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_FALSE(enabled("pagora.scan.undo"));
  EXPECT_EQ(app->scan.pages[1].text, "page 1");
  for (int i = 1; i <= 20; ++i) {
    send(ev::RedoPageStep{});
    EXPECT_EQ(version(), versions[static_cast<std::size_t>(i)]) << i;
  }
  // The oldest steps go past the limit; the newest stay.
  for (std::size_t i = 0; i < scanning::kUndoSteps + 5; ++i) send(msg::RotatePage{});
  std::size_t undone = 0;
  while (app->scan.history.can_undo()) {
    send(ev::UndoPageStep{});
    ++undone;
  }
  EXPECT_EQ(undone, scanning::kUndoSteps);
}

// Twenty pages, each turned and cropped twenty times over: what the program
// holds beyond the page versions it keeps (in the list and for undo) stays
// under a tenth of them. Steps that copied pages' buffers would hold many
// times more. The heap is read from the C library, which sanitizers replace.
TEST_F(UndoFlow, TwentyPagesOfEditsHoldLittleMoreThanTheirPageVersions) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator does not report to the C library";
#else
  const auto heap = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  const std::size_t start = heap();
  for (int i = 0; i < 20; ++i) add_pages({traced_page(300, 420, static_cast<std::uint8_t>(i))});
  for (std::size_t page = 0; page < 20; ++page) {
    app->scan.selected = page;
    for (int step = 0; step < 20; ++step) {
      if (step % 2 == 0) {
        send(msg::RotatePage{});
      } else {
        app->scan.crop->set(CropSelection{0.01, 0.01, 0.99, 0.99});
        send(msg::ApplyCrop{});
      }
    }
  }
  const std::size_t grown = heap() - start;
  // Every buffer of every page version kept, each counted once.
  std::unordered_set<const void*> seen;
  std::size_t versions = 0;
  const auto count = [&](const SharedBytes& b) {
    if (b && seen.insert(b.get()).second) versions += b->size();
  };
  const auto count_page = [&](ScanPage& p) {
    count(p.encoded);
    count(p.picture.rgba);
  };
  for (auto& p : app->scan.pages) count_page(p);
  app->scan.history.for_each_page(count_page);
  count(app->scan.whole.rgba);
  std::printf("20 pages, 400 edits, %zu steps kept: heap grew %.2f MiB for %.2f MiB of page versions (%.1f %%)\n",
              scanning::kUndoSteps, static_cast<double>(grown) / (1 << 20), static_cast<double>(versions) / (1 << 20),
              100.0 * static_cast<double>(grown) / static_cast<double>(versions));
  EXPECT_LE(static_cast<double>(grown), 1.10 * static_cast<double>(versions));
#endif
}

// Text read from a page belongs to that page's file: it lands on the page
// holding it, in the list or held for undo, and never on another.
TEST_F(UndoFlow, RecognisedTextFollowsItsPageThroughUndoAndRedo) {
  add_tagged(2);
  send(msg::PreviousPage{});
  const auto answer = [&](std::vector<std::string> text) {
    rig.recognizer->answer = words(std::move(text));
    ASSERT_TRUE(rig.workers->run(service::kRecognizeWorker));
    settle();
  };

  // A result after the edit: undo brings the old text back, redo the new one.
  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  answer({"turned"});
  EXPECT_EQ(app->scan.pages[0].text, "turned");
  send(ev::UndoPageStep{});
  EXPECT_EQ(app->scan.pages[0].text, "page 0");
  EXPECT_FALSE(app->scan.pages[0].text_stale);
  send(ev::RedoPageStep{});
  EXPECT_EQ(app->scan.pages[0].text, "turned");
  EXPECT_FALSE(app->scan.pages[0].text_stale);
  EXPECT_TRUE(shows("turned"));

  // A result arriving after the page was turned again belongs to the page
  // as it was: the turned page stays stale, and undo brings that text.
  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  send(msg::RotatePage{});
  answer({"late"});
  EXPECT_FALSE(app->scan.pages[0].text);
  EXPECT_TRUE(app->scan.pages[0].text_stale);
  EXPECT_FALSE(app->scan.pages[0].recognizing);
  send(ev::UndoPageStep{});
  EXPECT_EQ(app->scan.pages[0].text, "late");
  EXPECT_FALSE(app->scan.pages[0].recognizing);
  EXPECT_EQ(app->scan.pages[1].text, "page 1");

  // A result for a removed page lands on it only once it is back; a page
  // moved meanwhile gets its own text at its new place.
  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  const auto reading = app->scan.pages[0].encoded;
  send(msg::RemovePage{});
  answer({"removed"});
  ASSERT_EQ(app->scan.pages.size(), 1u);
  EXPECT_EQ(app->scan.pages[0].text, "page 1");
  send(ev::UndoPageStep{});
  EXPECT_EQ(app->scan.pages[0].encoded, reading);
  EXPECT_EQ(app->scan.pages[0].text, "removed");

  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  send(msg::MovePageLater{});
  answer({"moved"});
  EXPECT_EQ(app->scan.pages[1].text, "moved");
  EXPECT_EQ(app->scan.pages[0].text, "page 1");
  send(ev::UndoPageStep{});
  EXPECT_EQ(app->scan.pages[0].text, "moved");
  EXPECT_EQ(app->scan.pages[1].text, "page 1");
}

// A page still being read when it comes back says so, and is not read twice.
TEST_F(UndoFlow, APageComingBackWhileItIsReadStillWaitsForItsText) {
  add_tagged(1);
  send(msg::RotatePage{});
  send(msg::RecognizeText{});
  send(msg::RotatePage{});
  send(ev::UndoPageStep{});
  EXPECT_TRUE(app->scan.pages[0].recognizing);
  EXPECT_TRUE(shows("Updating recognized text…"));
  send(msg::RecognizeText{});
  EXPECT_EQ(rig.workers->started.size(), 1u);
  rig.recognizer->answer = words({"back"});
  ASSERT_TRUE(rig.workers->run(service::kRecognizeWorker));
  settle();
  EXPECT_EQ(app->scan.pages[0].text, "back");
  EXPECT_FALSE(app->scan.pages[0].recognizing);
}

TEST_F(UndoFlow, ARemovalSaysWhichPageWentAndOffersToBringItBack) {
  add_tagged(3);
  send(msg::RemovePage{});
  EXPECT_EQ(app->notice, (Notice{"Page 3 removed", "Undo brings it back where it was.", true}));
  EXPECT_TRUE(shows("Page 3 removed"));
  ASSERT_TRUE(vimo_ui::testing::press(*app->view, "pagora.scan.undo-remove"));
  settle();
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(app->scan.selected, 2u);
  EXPECT_FALSE(app->notice);
  EXPECT_TRUE(vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.undo-remove").empty());

  // Any other change takes the offer away with the notice.
  send(msg::RemovePage{});
  send(msg::RotatePage{});
  EXPECT_TRUE(vimo_ui::testing::buttons_with_id(*app->view, "pagora.scan.undo-remove").empty());

  // The last page removed leaves the capture settings, where the notice
  // still brings it back.
  send(ev::NewDocument{});
  send(ev::DiscardPages{});
  add_tagged(1);
  send(msg::RemovePage{});
  EXPECT_FALSE(app->scan.current_page());
  EXPECT_TRUE(shows("Page 1 removed"));
  ASSERT_TRUE(vimo_ui::testing::press(*app->view, "pagora.scan.undo-remove"));
  settle();
  EXPECT_TRUE(shows("Page 1 of 1"));
  EXPECT_EQ(order(), (std::vector<int>{0}));
}

// A new document starts with nothing to take back; pages scanned after a
// step leave it in place.
TEST_F(UndoFlow, StepsSurviveNewScansButNotANewDocument) {
  add_tagged(2);
  send(msg::PreviousPage{});
  send(msg::RemovePage{});
  add_tagged(1);  // joins at the end
  send(ev::UndoPageStep{});
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(app->scan.selected, 0u);
  send(ev::NewDocument{});
  send(ev::DiscardPages{});
  add_tagged(1);
  EXPECT_FALSE(app->scan.history.can_undo());
  EXPECT_FALSE(app->scan.history.can_redo());
}

// A saved document taken back is unsaved, and the save had the pages as they were.
TEST_F(UndoFlow, UndoAfterASaveMakesTheDocumentUnsaved) {
  add_tagged(2);
  send(msg::RotatePage{});
  send(msg::SaveScannedDocument{});
  pick(dir / "Trip.pdf");
  ASSERT_TRUE(app->notice && app->notice->success);
  EXPECT_FALSE(app->scan.unsaved());
  const auto saved = read(dir / "Trip.pdf");
  send(ev::UndoPageStep{});
  EXPECT_TRUE(app->scan.unsaved());
  EXPECT_EQ(read(dir / "Trip.pdf"), saved);
  EXPECT_EQ(app->scan.pages[1].text, "page 1");
  send(ev::RedoPageStep{});
  EXPECT_TRUE(app->scan.unsaved());
  send(msg::SaveScannedDocument{});
  pick(dir / "Trip.pdf");
  EXPECT_FALSE(app->scan.unsaved());
}

}  // namespace
}  // namespace pagora::testing
