// A searchable page end to end: an A4 page of about 300 words rendered at
// 300 dpi, recognised by the real engine, written with its words and read
// back by pdftotext. What pdftotext finds is measured against the
// recogniser's own words: how many it finds in reading order, whether it
// glues any two together, and how far each box lies from the word's box
// scaled to the page. The engine's own PDF of the same page is measured the
// same way as the reference.
//
// Set SEARCHABLE_PDF_OVERLAY to a folder to keep pictures of the text layer
// (drawn red) over the scans, straight.png and turned.png (2.2°).
#include "ocr/ocr.h"
#include "ocr/page_words.h"
#include "pdf/writer.h"
#include "poppler_tools.h"
#include "rendered_page.h"
#include "text_layer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ocr_test::view_of;
using pdf::testing::a4_height;
using pdf::testing::a4_width;
using pdf::testing::common_subsequence;
using pdf::testing::FoundWord;
using pdf::testing::Measure;
using pdf::testing::measure;
using pdf::testing::ours;
using pdf::testing::places_of;
using pdf::testing::split_words;
using pdf::testing::tolerance_points;

// The page as the save path hands it over: RGB without alpha, the joined
// text and the shared word list.
pdf::PdfPage pdf_page(const QImage& rgba, const ocr::OcrResult& result) {
  pdf::PdfPage page;
  page.width = static_cast<std::uint32_t>(rgba.width());
  page.height = static_cast<std::uint32_t>(rgba.height());
  page.rgb.reserve(std::size_t{page.width} * page.height * 3);
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* row = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x) page.rgb.insert(page.rgb.end(), row + 4 * x, row + 4 * x + 3);
  }
  page.text = ocr::recognized_text(result);
  page.words = std::make_shared<const words::PageWords>(ocr::page_words(result));
  return page;
}

class SearchablePdf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "searchable-pdf-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  static std::string save(const std::string& name, const std::vector<pdf::PdfPage>& pages, bool visible = false) {
    const auto bytes = pdf::write_searchable_pdf(pages, {pdf::zlib_level6(), 0, visible});
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The page rendered by pdftoppm, with the pixels that the visible text
  // layer changes drawn red, saved in the folder SEARCHABLE_PDF_OVERLAY
  // names, if it is set.
  static void keep_overlay(const std::vector<pdf::PdfPage>& pages, const std::string& hidden, const char* name) {
    const char* folder = std::getenv("SEARCHABLE_PDF_OVERLAY");
    if (folder == nullptr) return;
    const std::string visible = save("visible.pdf", pages, true);
    const auto render = [&](const std::string& pdf, const std::string& prefix) {
      const auto r = pdf::testing::run("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + prefix + "'");
      EXPECT_EQ(r.status, 0) << r.out;
      return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
    };
    const QImage scan = render(hidden, (folder_ / "scan").string());
    const QImage with_text = render(visible, (folder_ / "with-text").string());
    QImage picture = scan;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (with_text.pixel(x, y) != scan.pixel(x, y)) picture.setPixel(x, y, qRgb(230, 30, 30));
    EXPECT_TRUE(picture.save(QString::fromStdString((fs::path(folder) / name).string())));
  }

  static fs::path folder_;
};
fs::path SearchablePdf::folder_;

void expect_qpdf_accepts(const std::string& path) {
  const auto r = pdf::testing::run("qpdf --check '" + path + "'");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(SearchablePdf, OursFindsEveryWordWhereItStandsAtLeastAsWellAsTheEnginesOwn) {
  const QImage page = ocr_test::rendered_article(a4_width, a4_height, 0.0);
  const auto result = ocr::recognize(view_of(page), "eng");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_GE(result->words.size(), 280u) << "the engine should read most of the page's 304 words";

  const std::vector<pdf::PdfPage> pages{pdf_page(page, *result)};
  const std::string path = save("ours.pdf", pages);
  expect_qpdf_accepts(path);
  keep_overlay(pages, path, "straight.png");
  const Measure m = measure(path, places_of(*result), ours);
  std::cout << "this writer:       " << m << "\n";
  EXPECT_GE(m.found_share(), 0.99);
  EXPECT_EQ(m.glued, 0u);
  EXPECT_EQ(m.placed, m.compared);
  EXPECT_GE(m.compared * 100, m.recognised * 99) << "pdftotext -bbox found too few of the words";

  // The engine's own PDF of the same page.
  QImage png = page.convertToFormat(QImage::Format_RGB888);
  png.setDotsPerMeterX(11811);  // 300 dpi, so that the engine makes an A4 page
  png.setDotsPerMeterY(11811);
  const std::string png_path = (folder_ / "page.png").string();
  ASSERT_TRUE(png.save(QString::fromStdString(png_path)));
  const auto engine = pdf::testing::run("OMP_THREAD_LIMIT=1 tesseract '" + png_path + "' '" +
                                        (folder_ / "engine").string() + "' -l eng pdf");
  ASSERT_EQ(engine.status, 0) << engine.out;
  const Measure reference = measure((folder_ / "engine.pdf").string(), places_of(*result), pdf::testing::engines);
  std::cout << "the engine's own:  " << reference << "\n";
  EXPECT_GE(m.found_share(), reference.found_share());
  EXPECT_LE(m.glued, reference.glued);
  EXPECT_GE(m.placed_share(), reference.placed_share());
}

// Measures where a turned page's words are on the scan against where the
// page was painted: the recogniser read a deskewed copy, so its boxes must
// have been turned back.
TEST_F(SearchablePdf, WordsOfATurnedPageLieOverTheirInk) {
  constexpr double degrees = 2.2;
  QImage level(a4_width, a4_height, QImage::Format_RGBA8888);
  level.fill(Qt::white);
  std::vector<ocr_test::PaintedWord> painted;
  ocr_test::paint_article(level, false, &painted);
  const QImage page = ocr_test::turned(level, degrees);

  const auto result = ocr::recognize(view_of(page), "eng");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(result->deskew.has_value());
  const std::vector<pdf::PdfPage> pages{pdf_page(page, *result)};
  const std::string path = save("turned.pdf", pages);
  expect_qpdf_accepts(path);

  // Text and order as on the straight page.
  std::vector<std::string> recognised;
  for (const auto& w : result->words) recognised.push_back(w.text);
  const auto extracted = split_words(pdf::testing::extracted_text(path, 1));
  EXPECT_GE(common_subsequence(recognised, extracted).size(), recognised.size() * 99 / 100);

  // Each word's middle against the middle of its painted word, turned with
  // the page. A line is kept level, so vertically a word may stray by the
  // slope times its distance from the middle of its line. The engine's
  // boxes are not exact either (a short word now and then is several
  // pixels off on a deskewed copy), so a few words may miss; boxes not
  // turned back would miss by up to 13 points, nearly all of them.
  std::vector<std::string> painted_texts;
  for (const auto& p : painted) painted_texts.push_back(p.text.toStdString());
  const std::vector<FoundWord> found = pdf::testing::found_words(path, 1);
  std::vector<std::string> found_texts;
  for (const auto& f : found) found_texts.push_back(f.text);
  const auto found_of_painted = common_subsequence(painted_texts, found_texts);
  EXPECT_GE(found_of_painted.size(), painted.size() * 95 / 100);
  const auto line_middle = [&](std::size_t k) {
    double left = painted[k].box.left(), right = painted[k].box.right();
    for (const auto& p : painted) {
      if (p.box.top() != painted[k].box.top()) continue;
      left = std::min(left, p.box.left());
      right = std::max(right, p.box.right());
    }
    return (left + right) / 2;
  };
  const double slope = std::tan(degrees * 0.017453292519943295);
  std::size_t close = 0;
  for (const auto& [p, f] : found_of_painted) {
    const QPointF middle = ocr_test::turned_point(painted[p].box.center(), degrees, a4_width, a4_height);
    const double x = ours.x0 + middle.x() * ours.scale;
    const double y = ours.y0 + middle.y() * ours.scale;
    const double stray = slope * std::fabs(painted[p].box.center().x() - line_middle(p)) * ours.scale;
    const double found_x = (found[f].x_min + found[f].x_max) / 2;
    const double found_y = (found[f].y_min + found[f].y_max) / 2;
    if (std::fabs(found_x - x) <= tolerance_points && std::fabs(found_y - y) <= tolerance_points + stray) {
      ++close;
    } else {
      std::cout << found[f].text << " at " << found_x << ", " << found_y << " instead of " << x << ", " << y << "\n";
    }
  }
  std::cout << close << " of " << found_of_painted.size() << " words within " << tolerance_points
            << " pt of their ink\n";
  EXPECT_GE(close, found_of_painted.size() * 98 / 100);

  keep_overlay(pages, path, "turned.png");
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed to paint into images.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
