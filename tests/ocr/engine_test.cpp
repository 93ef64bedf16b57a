// The real engine on pages rendered here: words come back from a turned page,
// preparation turns it back, and doubtful pages are left as they are.
#include "ocr/engine.h"
#include "ocr/ocr.h"
#include "ocr/prepare.h"
#include "rendered_page.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using ocr_test::view_of;

// Each test gets its own fresh temporary folder for the engine's files, so folder_empty can check
// that a call cleaned up after itself.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ocr-engine-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place; a failed ASSERT here stops the test before the engine
    // runs.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    settings_.temporary_folder = folder_;
  }
  // This removes the folder and anything left in it, whatever the test's outcome.
  void TearDown() override { fs::remove_all(folder_); }
  bool folder_empty() const { return fs::directory_iterator(folder_) == fs::directory_iterator(); }

  fs::path folder_;
  ocr::detail::EngineSettings settings_;
};

TEST_F(EngineTest, TurnedPageIsStraightenedAndRead) {
  const QImage page = ocr_test::rendered_page(1240, 1754, 2.0);
  const ocr::GrayImage contrasted = ocr::gray_with_contrast(view_of(page));
  const auto angle = ocr::estimate_skew(contrasted);
  ASSERT_TRUE(angle.has_value());
  EXPECT_NEAR(*angle, -2.0, 0.1);

  const auto prepared = ocr::prepare_image(view_of(page));
  ASSERT_TRUE(prepared.has_value());
  // Once prepared, the page shows no skew left to measure.
  EXPECT_EQ(ocr::estimate_skew(*prepared), std::nullopt);

  const auto result = ocr::detail::recognize_with(view_of(page), "eng", settings_);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // The call must remove its temporary files before returning, on success as well.
  EXPECT_TRUE(folder_empty());
  std::set<std::string> found;
  for (const auto& w : result->words) found.insert(w.text);
  int missing = 0;
  for (const char* expected : {"quick", "brown", "fox", "jumps", "lazy", "Pagora", "scans", "printer", "queue",
                               "searchable", "document", "bright", "narrow", "harbour", "station"}) {
    // Every missing word is reported together with the full recognized text, so one run shows all
    // the misses at once.
    if (!found.contains(expected)) {
      ++missing;
      ADD_FAILURE() << "missing " << expected << " in: " << ocr::recognized_text(*result);
    }
  }
  EXPECT_EQ(missing, 0);
  // The boxes fit the page as scanned.
  for (const auto& w : result->words) {
    EXPECT_LE(w.left + w.width, 1240u);
    EXPECT_LE(w.top + w.height, 1754u);
  }
  // The result says how the engine's image was turned, for placing the words on the page.
  ASSERT_TRUE(result->deskew.has_value());
  // The recorded turn must equal estimate_skew's value exactly, not merely approximately.
  EXPECT_EQ(result->deskew->degrees, *angle);
  EXPECT_EQ(result->deskew->width, 1240u);
  EXPECT_EQ(result->deskew->height, 1754u);
}

TEST(RenderedPages, FullPagesTurnedBetweenTheCoarseStepsAreMeasuredWithinATenthOfADegree) {
  for (const double degrees : {0.7, 1.3, 2.2, 3.7, -4.6}) {
    const QImage page = ocr_test::rendered_article(2480, 3508, degrees, true);
    const auto angle = ocr::estimate_skew(ocr::gray_with_contrast(view_of(page)));
    ASSERT_TRUE(angle.has_value()) << degrees;
    // Turned clockwise on screen, measured as the turn that undoes it.
    EXPECT_NEAR(*angle, -degrees, 0.1);
  }
}

TEST_F(EngineTest, SlightAndBlankPagesAreLeftAlone) {
  QImage black(800, 1100, QImage::Format_RGBA8888);
  black.fill(Qt::black);
  QImage white(800, 1100, QImage::Format_RGBA8888);
  white.fill(Qt::white);
  const struct {
    const char* name;
    QImage page;
  } cases[] = {
      {"turned 0.2 degrees", ocr_test::rendered_page(1240, 1754, 0.2)},
      {"white", white},
      {"black", black},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each prepared page must equal its plain contrasted grey, so no rotation was applied: 0.2
    // degrees is too slight, and uniform pages give nothing to measure.
    const auto prepared = ocr::prepare_image(view_of(c.page));
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->pixels, ocr::gray_with_contrast(view_of(c.page)).pixels);
  }
  // A blank page is read successfully, with no words, rather than reported as an error.
  const auto blank = ocr::detail::recognize_with(view_of(white), "eng", settings_);
  ASSERT_TRUE(blank.has_value()) << blank.error().message;
  EXPECT_TRUE(blank->words.empty());
  EXPECT_TRUE(folder_empty());
}

TEST_F(EngineTest, UnknownLanguageIsTheEnginesOwnFailure) {
  QImage white(200, 100, QImage::Format_RGBA8888);
  white.fill(Qt::white);
  // An unknown language code must surface as the engine's failure, with a non-empty message of at
  // most 2000 bytes and no temporary files left behind.
  const auto result = ocr::detail::recognize_with(view_of(white), "xyzzy", settings_);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ocr::OcrError::Kind::EngineFailed);
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_LE(result.error().message.size(), 500u * 4);
  EXPECT_TRUE(folder_empty());
}

TEST_F(EngineTest, ShippedSettingsFindTheEngine) {
  const QImage page = ocr_test::rendered_page(620, 877, 0.0);
  // This uses the default settings rather than settings_, so it checks that the engine is found
  // without the test folder; a level page yields no deskew.
  const auto result = ocr::recognize(view_of(page), "eng");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_FALSE(result->words.empty());
  EXPECT_EQ(result->deskew, std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed to paint into images.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application must outlive every test, so it stays on main's stack until RUN_ALL_TESTS
  // returns.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
