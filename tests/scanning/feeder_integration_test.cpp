// "Scan all pages" end to end: the program with the system's scanning
// service, its scanner helper process, libsane, and the tests' own feeder
// backend (which can jam, run empty and hand over front and back), with
// worker threads as the program runs them. The text is read by a fake
// engine: what is tested here is the way from the scanner to the document.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "../os_actions/fake_scanner.h"
#include "os_actions/system_service.h"
#include "scanning/image.h"
#include "service/workers.h"
#include "support/fakes.h"
#include "surface/dispatch.h"
#include "vimo_ui/testing.h"

namespace pagora::testing {
namespace {

using namespace std::chrono_literals;
namespace fake = os_actions::printing::testing;
using vimo_ui::testing::buttons_with_id;
using vimo_ui::testing::has_text;

struct Feeder : ::testing::Test {
  std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
  std::unique_ptr<surface::Pagora> app;
  vimo_ui::UpdateContext cx;

  static void SetUpTestSuite() { fake::set_up_fake_scanner(); }
  static void TearDownTestSuite() { std::filesystem::remove_all(fake::fake_dir()); }

  void SetUp() override {
    ASSERT_FALSE(fake::fake_dir().empty());
    fake::set_mode("");
    recognizer->answer = words({"Dear", "Anna"});
    app = surface::Pagora::live({.printing = os_actions::printing::make_system_service(fake::fast_options()),
                                 .workers = std::make_shared<service::ThreadStarter>(),
                                 .portal = std::make_shared<FakePortal>(),
                                 .clipboard = std::make_shared<FakeClipboard>(),
                                 .thumbnailer = std::make_shared<FakeThumbnailer>(),
                                 .recognizer = recognizer});
    // The scanners are listed by the first refresh, through the helper.
    ASSERT_TRUE(until([&] { return app->snapshot.has_value(); }));
    send(msg::ShowScan{});
    send(msg::SelectScanner{"pagora:fake"});
    app->scan.settings[scanning::Setting::Resolution]->set(0);  // 150 dpi
    choose_source(1);                                           // Feeder
  }
  // The app and its workers end before the next test changes the backend.
  void TearDown() override { app.reset(); }

  template <class Done>
  ::testing::AssertionResult until(Done done, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return ::testing::AssertionFailure() << "timed out";
      if (!app->update(cx)) std::this_thread::sleep_for(2ms);
    }
    return ::testing::AssertionSuccess();
  }
  void send(Event e) {
    app->sender.send(std::move(e));
    while (app->update(cx)) {
    }
  }
  std::vector<vimo_ui::ToggleGroup*> source_groups() const {
    std::vector<vimo_ui::ToggleGroup*> found;
    for (const auto* group : vimo_ui::testing::find_all<vimo_ui::ToggleGroup>(*app->view)) {
      if (group->control_id == "pagora.scan.source") found.push_back(const_cast<vimo_ui::ToggleGroup*>(group));
    }
    return found;
  }
  void choose_source(std::uint32_t index) {
    for (auto* group : source_groups()) group->select(index);
    while (app->update(cx)) {
    }
  }
  // Presses "Scan all pages" with the feeder the backend's mode describes,
  // and waits for the batch to end.
  ::testing::AssertionResult scan_all(const std::string& feeder) {
    fake::set_mode(feeder);
    if (buttons_with_id(*app->view, "pagora.scan.all").size() != 1)
      return ::testing::AssertionFailure() << "no Scan all pages";
    vimo_ui::testing::press(*app->view, "pagora.scan.all");
    while (app->update(cx)) {
    }
    if (!app->scan.scanning()) return ::testing::AssertionFailure() << "the batch did not start";
    return until([&] { return !app->scan.scanning(); });
  }
  bool shows(std::string_view t) const { return has_text(*app->view, t); }
};

TEST_F(Feeder, TenSheetsWithOnePressEachReadAndInOrder) {
  ASSERT_TRUE(scan_all("feeder:10"));
  ASSERT_EQ(app->scan.pages.size(), 10u);
  EXPECT_FALSE(app->notice);
  EXPECT_TRUE(shows("Page 10 of 10"));
  // Every page's text arrives, and the pages are the sheets in feeder order.
  ASSERT_TRUE(until([&] { return std::ranges::none_of(app->scan.pages, &ScanPage::recognizing); }));
  EXPECT_EQ(recognizer->languages().size(), 10u);
  for (std::size_t k = 0; k < app->scan.pages.size(); ++k) {
    const auto& page = app->scan.pages[k];
    EXPECT_EQ(page.status, "Recognized 2 words.");
    EXPECT_EQ(page.width, 16u);
    const auto pixels = scanning::page_pixels(page);
    ASSERT_TRUE(pixels) << "page " << k + 1;
    EXPECT_EQ(pixels->pixels[0], 10 + 10 * k) << "page " << k + 1;
  }
}

TEST_F(Feeder, AJamAtTheFourthSheetKeepsThreePagesAndSaysWhere) {
  ASSERT_TRUE(scan_all("feeder:10:jam=4"));
  EXPECT_EQ(app->scan.pages.size(), 3u);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Scanning stopped at page 4: the paper is jammed.");
  EXPECT_TRUE(shows("Page 3 of 3"));
}

TEST_F(Feeder, AnEmptyFeederSaysSoAndTheDocumentStaysAsItWas) {
  ASSERT_TRUE(scan_all("feeder:2"));
  ASSERT_EQ(app->scan.pages.size(), 2u);
  vimo_ui::testing::press(*app->view, "pagora.scan.again");
  while (app->update(cx)) {
  }
  ASSERT_TRUE(scan_all("feeder:0"));
  EXPECT_EQ(app->scan.pages.size(), 2u);
  EXPECT_EQ(app->notice, (Notice{"The feeder is empty", "Put the pages in the document feeder and try again.", false}));
}

TEST_F(Feeder, CancelAfterTheSecondSheetKeepsTwoAndStopsTheScanner) {
  fake::set_mode("feeder:10:delay=50");  // 0.8 s a sheet
  vimo_ui::testing::press(*app->view, "pagora.scan.all");
  ASSERT_TRUE(until([&] { return app->scan.pages.size() == 2; }));
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_EQ(buttons_with_id(*app->view, "pagora.scan.cancel").size(), 1u);
  vimo_ui::testing::press(*app->view, "pagora.scan.cancel");
  ASSERT_TRUE(until([&] { return !app->scan.scanning(); }));
  // The sheet under way was cancelled, not finished: the batch ends well
  // before the third page's 0.8 s.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 500ms);
  EXPECT_EQ(app->scan.pages.size(), 2u);
  EXPECT_FALSE(app->notice);
  EXPECT_GE(fake::calls("cancel"), 1);
}

TEST_F(Feeder, TwoSidedSheetsWithBlankBacksLoseThemWithOnePress) {
  choose_source(2);  // Two-sided
  ASSERT_TRUE(scan_all("feeder:3:duplex:printed-fronts"));
  ASSERT_EQ(app->scan.pages.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(app->scan.pages[k].blank, k % 2 == 1) << "page " << k + 1;
  ASSERT_EQ(buttons_with_id(*app->view, "pagora.scan.remove-blank").size(), 1u);
  EXPECT_EQ(buttons_with_id(*app->view, "pagora.scan.remove-blank")[0]->label, "Remove blank pages (3)");
  vimo_ui::testing::press(*app->view, "pagora.scan.remove-blank");
  while (app->update(cx)) {
  }
  ASSERT_EQ(app->scan.pages.size(), 3u);
  // The fronts stay, in order: their blocks are the 1st, 3rd and 5th pages' values.
  for (std::size_t k = 0; k < 3; ++k) {
    const auto pixels = scanning::page_pixels(app->scan.pages[k]);
    ASSERT_TRUE(pixels);
    const std::size_t middle = (120u * 240u + 120u) * 4u;
    EXPECT_EQ(pixels->pixels[middle], 10 + 20 * k) << "front " << k + 1;
  }
}

}  // namespace
}  // namespace pagora::testing

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
