// The searchable PDF as the program makes it: a rendered A4 page of about
// 300 words delivered by a scanner backend of the tests' own, recognised by
// the real engine in the capture worker, and saved through the save picker
// answered by a fake portal. Its text layer is measured against the page's
// own words; once the page is edited its text is out of date, and the save
// reads it again.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../scanning/live_scanning.h"
#include "rendered_page.h"
#include "scanning/image.h"
#include "text_layer.h"

namespace pagora::testing {
namespace {

using namespace pdf::testing;

// The page the fake scanner delivers, as RGBA.
std::vector<std::uint8_t> rendered;

// libsane reads its configuration once per process: one scanner for every
// test, whose page is the rendered article, written as a PPM file.
class ArticleScanner : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pagora-article-scan-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const QImage page = ocr_test::rendered_article(a4_width, a4_height, 0.0);
    ASSERT_EQ(page.format(), QImage::Format_RGBA8888);
    std::ofstream ppm(dir_ / "page.ppm", std::ios::binary);
    ppm << "P6\n" << a4_width << " " << a4_height << "\n255\n";
    for (int y = 0; y < page.height(); ++y) {
      const uchar* row = page.constScanLine(y);
      rendered.insert(rendered.end(), row, row + page.width() * 4);
      for (int x = 0; x < page.width(); ++x) ppm.write(reinterpret_cast<const char*>(row + x * 4), 3);
    }
    ASSERT_TRUE(ppm.flush());

    std::ofstream(dir_ / "dll.conf") << "pagora\n";
    setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
    // libsane's dll backend looks for backends along this path first.
    setenv("LD_LIBRARY_PATH", PAGORA_FAKE_SANE_DIR, 1);
    setenv("PAGORA_FAKE_SANE", "file", 1);
    setenv("PAGORA_FAKE_SANE_FILE", (dir_ / "page.ppm").c_str(), 1);
    // No print service: the root's refresh lists the scanner and fails
    // the print lists at once.
    setenv("CUPS_SERVER", (dir_ / "no-print-service").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

 private:
  fs::path dir_;
};

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new ArticleScanner);

TEST_F(LiveScanning, TheSavedPageHoldsItsWordsWhereTheyStandEvenAfterAnEdit) {
  ASSERT_TRUE(until([&] { return app->snapshot.has_value(); }));
  send(msg::ShowScan{});
  send(msg::SelectScanner{"pagora:fake"});
  ASSERT_TRUE(scan());
  const ScanPage page = app->scan.pages[0];
  ASSERT_EQ(page.width, std::uint32_t(a4_width));
  ASSERT_EQ(page.height, std::uint32_t(a4_height));
  const auto whole = scanning::page_pixels(page);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_TRUE(whole->pixels == rendered) << "the page's file holds the page delivered";
  ASSERT_TRUE(page.words) << page.status;
  EXPECT_GE(page.words->size(), 280u) << "the engine should read most of the page's 304 words";
  EXPECT_EQ(page.status, fmt::format("Recognized {} words.", page.words->size()));

  send(msg::SaveScannedDocument{});
  ASSERT_TRUE(save(dir.path / "scan", "Scanned document saved"));
  const std::string saved = (dir.path / "scan.pdf").string();
  const auto check = run("qpdf --check '" + saved + "'");
  EXPECT_EQ(check.status, 0) << check.out;
  const Measure m = measure(saved, places_of(*page.words), ours);
  std::cout << "saved page: " << m << "\n";
  EXPECT_GE(m.found_share(), 0.99);
  EXPECT_EQ(m.glued, 0u);
  EXPECT_EQ(m.placed, m.compared);
  EXPECT_GE(m.compared * 100, m.recognised * 99) << "pdftotext -bbox found too few of the words";

  // Turned all the way round, the page holds the very pixels it was scanned
  // with, but its text is out of date: the save reads it again, says so
  // while it does, and the file is as searchable as before.
  for (int turn = 0; turn < 4; ++turn) send(msg::RotatePage{});
  ASSERT_FALSE(app->notice) << app->notice->body;
  ASSERT_TRUE(app->scan.pages[0].text_stale);
  ASSERT_FALSE(app->scan.pages[0].text);
  send(msg::SaveScannedDocument{});
  ASSERT_EQ(portal->answers.size(), 1u);
  app->notice.reset();
  portal->answer({vimo_ui::PickAnswer::Picked{(dir.path / "turned").string()}});
  std::vector<std::string> said;
  ASSERT_TRUE(until([&] {
    if (app->scan.saving && (said.empty() || said.back() != app->scan.saving->status)) {
      said.push_back(app->scan.saving->status);
    }
    return app->notice.has_value();
  }));
  EXPECT_EQ(*app->notice, (Notice{"Scanned document saved", "Saved turned.pdf.", true}));
  EXPECT_NE(std::ranges::find(said, "Recognizing page 1 of 1…"), said.end()) << said.size();
  EXPECT_FALSE(app->scan.saving);
  const std::string turned = (dir.path / "turned.pdf").string();
  const auto turned_check = run("qpdf --check '" + turned + "'");
  EXPECT_EQ(turned_check.status, 0) << turned_check.out;
  EXPECT_EQ(image_sizes(turned), std::vector<std::string>{fmt::format("{}x{}", a4_width, a4_height)});
  const Measure again = measure(turned, places_of(*page.words), ours);
  std::cout << "saved again after four turns: " << again << "\n";
  EXPECT_GE(again.found_share(), 0.99);
  EXPECT_EQ(again.glued, 0u);
}

}  // namespace
}  // namespace pagora::testing

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed to paint into images.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
