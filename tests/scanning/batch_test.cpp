// "Scan all pages": a stack of sheets from the feeder with one press, each
// page shown as it arrives while its text is read beside the scanner, the
// batch's end said in words, and blank pages caught. Through the dispatcher,
// with a fake feeder and workers run when the test says.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include "pages.h"
#include "scanning/recognition_queue.h"
#include "service/workers.h"
#include "support/fakes.h"
#include "surface/dispatch.h"
#include "vimo_ui/testing.h"

namespace pagora::testing {
namespace {

using printing::BatchEnd;
using vimo_ui::testing::buttons_with_id;
using vimo_ui::testing::has_text;

// An A5 sheet at 150 dpi (the quality the tests choose): blank paper, or
// paper with a line of text.
std::vector<std::uint8_t> sheet(bool with_text, int number = 0) {
  QImage image(874, 1240, QImage::Format_RGB888);
  image.fill(QColor(245, 244, 240));
  if (with_text) {
    QPainter p(&image);
    QFont f("DejaVu Sans");
    f.setPixelSize(30);
    p.setFont(f);
    p.setPen(QColor(20, 20, 20));
    p.drawText(QPointF(150, 250), QString("Page %1 of the letter").arg(number));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

struct Batch : ::testing::Test {
  Rig rig;
  std::unique_ptr<surface::Pagora> app = surface::Pagora::live(rig.collaborators());
  vimo_ui::UpdateContext cx;

  void SetUp() override {
    rig.printing->scanners_result = std::vector<printing::Scanner>{{"scanner0", "Feeder scanner"}};
    rig.recognizer->answer = words({"Dear", "Anna"});
    ASSERT_TRUE(rig.workers->run(service::kRefreshWorker));
    settle();
    send(msg::ShowScan{});
    app->scan.settings[scanning::Setting::Resolution]->set(0);  // 150 dpi
    choose_source(1);                                           // Feeder
  }
  void settle() {
    while (app->update(cx)) {
    }
  }
  void send(Event e) {
    app->sender.send(std::move(e));
    settle();
  }
  // As the user picks a paper source: through the segmented control.
  void choose_source(std::uint32_t index) {
    for (const auto* group : vimo_ui::testing::find_all<vimo_ui::ToggleGroup>(*app->view)) {
      if (group->control_id == "pagora.scan.source") const_cast<vimo_ui::ToggleGroup*>(group)->select(index);
    }
    settle();
  }
  void stack(std::vector<std::variant<printing::ImageBytes, BatchEnd>> sheets) {
    rig.printing->sheets = std::move(sheets);
  }
  // Presses "Scan all pages" and runs the batch worker.
  void scan_all() {
    ASSERT_EQ(buttons_with_id(*app->view, "pagora.scan.all").size(), 1u);
    vimo_ui::testing::press(*app->view, "pagora.scan.all");
    settle();
    ASSERT_TRUE(rig.workers->run(service::kScanWorker));
    settle();
  }
  std::size_t recognizing() const {
    return static_cast<std::size_t>(std::ranges::count_if(app->scan.pages, &ScanPage::recognizing));
  }
  bool shows(std::string_view t) const { return has_text(*app->view, t); }
};

TEST_F(Batch, OnlyTheFeederOffersScanAllPages) {
  EXPECT_EQ(buttons_with_id(*app->view, "pagora.scan.all").size(), 1u);
  choose_source(0);  // Flatbed: one page at a time
  EXPECT_TRUE(buttons_with_id(*app->view, "pagora.scan.all").empty());
  EXPECT_EQ(buttons_with_id(*app->view, "pagora.scan.start").size(), 1u);
  choose_source(2);  // Two-sided
  EXPECT_EQ(buttons_with_id(*app->view, "pagora.scan.all").size(), 1u);
}

TEST_F(Batch, TenSheetsWithOnePressTheirTextReadBesideTheScanner) {
  std::vector<std::variant<printing::ImageBytes, BatchEnd>> sheets;
  for (int i = 1; i <= 10; ++i) sheets.emplace_back(sheet(true, i));
  stack(std::move(sheets));
  scan_all();
  EXPECT_EQ(rig.printing->last_max_pages, 0u);  // until the feeder is empty
  ASSERT_EQ(app->scan.pages.size(), 10u);
  EXPECT_FALSE(app->scan.scanning());
  EXPECT_TRUE(shows("Page 10 of 10"));  // the newest page shown
  EXPECT_EQ(recognizing(), 10u);
  EXPECT_TRUE(shows("Recognizing text…"));
  EXPECT_FALSE(app->notice);
  // At most one engine per core; every page waits in one queue, and only two
  // of them with their pixels.
  const auto engines = static_cast<std::size_t>(
      std::count(rig.workers->names.begin(), rig.workers->names.end(), "vimo-recognize-queued-page"));
  EXPECT_LE(engines, std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_LE(app->scan.recognition->waiting_with_pixels(), scanning::RecognitionQueue::kPixelsWaiting);
  rig.workers->run_all();
  settle();
  EXPECT_EQ(recognizing(), 0u);
  EXPECT_EQ(rig.recognizer->languages().size(), 10u);
  for (const auto& page : app->scan.pages) EXPECT_EQ(page.status, "Recognized 2 words.");
  // Each was read at its own size, those without pixels decoded from their file.
  for (const auto& size : rig.recognizer->sizes())
    EXPECT_EQ(size, (std::pair<std::uint32_t, std::uint32_t>{874, 1240}));
  EXPECT_TRUE(shows("Recognized 2 words."));
}

TEST_F(Batch, AJamKeepsThePagesBeforeItAndSaysWhichPageStopped) {
  stack({sheet(true, 1), sheet(true, 2), sheet(true, 3), BatchEnd::Jammed});
  scan_all();
  EXPECT_EQ(app->scan.pages.size(), 3u);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Scanning stopped at page 4: the paper is jammed.");
  EXPECT_FALSE(app->notice->success);
  EXPECT_TRUE(shows("Scanning stopped at page 4: the paper is jammed."));
  EXPECT_TRUE(shows("Page 3 of 3"));
}

TEST_F(Batch, AnEmptyFeederSaysSo) {
  stack({});
  scan_all();
  EXPECT_TRUE(app->scan.pages.empty());
  EXPECT_EQ(app->notice, (Notice{"The feeder is empty", "Put the pages in the document feeder and try again.", false}));
  EXPECT_TRUE(shows("Put the pages in the document feeder and try again."));
}

TEST_F(Batch, CancelStopsAfterTheSheetUnderWayAndKeepsThePagesDone) {
  stack({sheet(true, 1), sheet(true, 2), sheet(true, 3), sheet(true, 4)});
  rig.printing->after_sheet = [this](std::uint32_t done) {
    if (done == 2) surface::dispatch(*app, ev::CancelScan{});  // the user's Cancel, while sheet 3 is scanned
  };
  scan_all();
  EXPECT_EQ(app->scan.pages.size(), 2u);
  EXPECT_FALSE(app->scan.scanning());
  EXPECT_FALSE(app->notice);
  EXPECT_TRUE(shows("Page 2 of 2"));
}

TEST_F(Batch, TheBlankBacksOfTwoSidedSheetsAreMarkedAndRemovedWithOnePress) {
  choose_source(2);
  stack({sheet(true, 1), sheet(false), sheet(true, 2), sheet(false), sheet(true, 3), sheet(false)});
  scan_all();
  ASSERT_EQ(app->scan.pages.size(), 6u);
  EXPECT_EQ(std::ranges::count_if(app->scan.pages, &ScanPage::blank), 3);
  EXPECT_TRUE(shows("Blank page"));  // the newest, a back, is shown
  ASSERT_EQ(buttons_with_id(*app->view, "pagora.scan.remove-blank").size(), 1u);
  EXPECT_EQ(buttons_with_id(*app->view, "pagora.scan.remove-blank")[0]->label, "Remove blank pages (3)");
  vimo_ui::testing::press(*app->view, "pagora.scan.remove-blank");
  settle();
  ASSERT_EQ(app->scan.pages.size(), 3u);
  EXPECT_TRUE(std::ranges::none_of(app->scan.pages, &ScanPage::blank));
  EXPECT_TRUE(buttons_with_id(*app->view, "pagora.scan.remove-blank").empty());
  // The pages' own results still find them.
  rig.workers->run_all();
  settle();
  EXPECT_EQ(recognizing(), 0u);
}

TEST_F(Batch, SkipBlankPagesDropsThemAsTheyArriveAndSaysHowMany) {
  app->scan.settings[scanning::Setting::BlankPages]->set(1);
  stack({sheet(true, 1), sheet(false), sheet(true, 2), sheet(false)});
  scan_all();
  EXPECT_EQ(app->scan.pages.size(), 2u);
  EXPECT_EQ(app->notice, (Notice{"Scanned 2 pages", "2 blank pages were left out.", true}));
  // Only the kept pages are read.
  rig.workers->run_all();
  settle();
  EXPECT_EQ(rig.recognizer->languages().size(), 2u);
}

// While a batch runs, the sheet it has reached and its progress show, with
// Cancel, whichever mode the scan screen is in.
TEST_F(Batch, TheScreenFollowsTheBatch) {
  vimo_ui::testing::press(*app->view, "pagora.scan.all");
  settle();
  EXPECT_TRUE(shows("Scanning page 1…"));
  const auto run = app->scan.running->id;
  send(ev::BatchProgress{run, {2, 0.4}});
  EXPECT_TRUE(shows("Scanning page 2…"));
  const auto bars = vimo_ui::testing::find_all<vimo_ui::ProgressBar>(*app->view);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]->value, 0.4);
  // A page arriving is shown at once, the batch still under way above it.
  ScanPage first = traced_page(8, 8, 1);
  send(ev::BatchPage{run, first, std::make_shared<const std::vector<std::uint8_t>>(traced_pixels(8, 8, 1))});
  EXPECT_TRUE(shows("Page 1 of 1"));
  EXPECT_TRUE(shows("Scanning page 2…"));
  EXPECT_EQ(buttons_with_id(*app->view, "pagora.scan.cancel").size(), 1u);
  // Results of another run move nothing.
  send(ev::BatchPage{run + 1, traced_page(8, 8, 2), nullptr});
  send(ev::BatchFinished{run + 1, {BatchEnd::Jammed, 0, {}}});
  EXPECT_EQ(app->scan.pages.size(), 1u);
  EXPECT_TRUE(app->scan.scanning());
  // Back: the batch goes on, and its end moves nobody.
  send(msg::ShowDashboard{});
  send(ev::BatchFinished{run, {BatchEnd::Done, 1, {}}});
  EXPECT_EQ(screen_name(*app->view), "dashboard");
  EXPECT_FALSE(app->scan.scanning());
}

}  // namespace
}  // namespace pagora::testing

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts for the sheets' text
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
