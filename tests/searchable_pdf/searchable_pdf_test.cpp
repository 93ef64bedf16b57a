// A searchable page end to end: an A4 page of about 300 words rendered at
// 300 dpi, recognised by the real engine, written with its words and read
// back by pdftotext. What pdftotext finds is measured against the
// recogniser's own words: how many it finds in reading order, whether it
// glues any two together, and how far each box lies from the word's box
// scaled to the page. The engine's own PDF of the same page is measured the
// same way as the reference.
//
// Set SEARCHABLE_PDF_OVERLAY to a folder to keep pictures of the text layer
// (drawn red) over the scans, straight.png and turned-3.png (3°).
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
#include <iomanip>
#include <iostream>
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

// Pages turned by up to 5° either way: the recogniser reads a deskewed copy
// and its boxes are turned back. Each word as pdftotext -bbox finds it is
// measured against the middle of the word as painted (its advance across,
// the font's ascent to descent up and down), turned with the page; and the
// text must read as on a straight page: in order, no word glued to the next,
// none broken into pieces. The table this prints is the text layer's own.
TEST_F(SearchablePdf, WordsOfTurnedPagesLieOverTheirInkAndReadInOrder) {
  struct Row {
    double degrees;
    Measure text;
    std::size_t fragments = 0;
    std::vector<double> distances;  // points
  };
  std::vector<Row> rows;
  double pitch = 0;
  for (const double degrees : {0.0, 1.5, -1.5, 3.0, -3.0, 5.0, -5.0}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    QImage level(a4_width, a4_height, QImage::Format_RGBA8888);
    level.fill(Qt::white);
    std::vector<ocr_test::PaintedWord> painted;
    ocr_test::paint_article(level, false, &painted);
    const QImage page = ocr_test::turned(level, degrees);
    for (std::size_t k = 1; k < painted.size() && pitch == 0; ++k)
      if (painted[k].box.top() > painted[k - 1].box.top())
        pitch = (painted[k].box.top() - painted[k - 1].box.top()) * ours.scale;

    const auto result = ocr::recognize(view_of(page), "eng");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->deskew.has_value(), degrees != 0.0);
    const std::vector<pdf::PdfPage> pages{pdf_page(page, *result)};
    const std::string path = save("turned.pdf", pages);
    expect_qpdf_accepts(path);
    if (degrees == 3.0) keep_overlay(pages, path, "turned-3.png");

    Row row{degrees, measure(path, places_of(*pages[0].words), ours), 0, {}};
    std::vector<std::string> recognised;
    for (const auto& w : result->words) recognised.push_back(w.text);
    const std::vector<FoundWord> found = pdf::testing::found_words(path, 1);
    for (const auto& f : found) {
      if (std::find(recognised.begin(), recognised.end(), f.text) != recognised.end()) continue;
      // A piece of a recognised word that the reader took for a word.
      if (std::any_of(recognised.begin(), recognised.end(), [&](const std::string& r) {
            return r.size() > f.text.size() && r.find(f.text) != std::string::npos;
          }))
        ++row.fragments;
    }
    std::vector<std::string> painted_texts, found_texts;
    for (const auto& p : painted) painted_texts.push_back(p.text.toStdString());
    for (const auto& f : found) found_texts.push_back(f.text);
    const auto pairs = common_subsequence(painted_texts, found_texts);
    EXPECT_GE(pairs.size(), painted.size() * 95 / 100);
    for (const auto& [p, f] : pairs) {
      const QPointF middle = ocr_test::turned_point(painted[p].box.center(), degrees, a4_width, a4_height);
      const double dx = (found[f].x_min + found[f].x_max) / 2 - (ours.x0 + middle.x() * ours.scale);
      const double dy = (found[f].y_min + found[f].y_max) / 2 - (ours.y0 + middle.y() * ours.scale);
      row.distances.push_back(std::hypot(dx, dy));
    }
    std::sort(row.distances.begin(), row.distances.end());

    // Read as a straight page reads, whatever the turn.
    EXPECT_GE(row.text.found_share(), 0.99);
    EXPECT_EQ(row.text.glued, 0u);
    EXPECT_EQ(row.fragments, 0u);
    rows.push_back(std::move(row));
  }

  const auto at = [](const std::vector<double>& sorted, double share) {
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(share * static_cast<double>(sorted.size())))];
  };
  std::cout << "line pitch " << pitch << " pt\n"
            << "  turn    found in order  glued  pieces   centre to ink: median    p95    max (pt)\n";
  for (const Row& r : rows) {
    std::cout << std::fixed << std::setprecision(1) << std::setw(6) << r.degrees << "°  " << std::setw(6)
              << 100 * r.text.found_share() << " %  " << std::setw(9) << r.text.glued << std::setw(7) << r.fragments
              << std::setprecision(2) << std::setw(22) << at(r.distances, 0.5) << std::setw(7) << at(r.distances, 0.95)
              << std::setw(7) << r.distances.back() << "\n";
    SCOPED_TRACE(testing::Message() << r.degrees << " degrees");
    // To 1.5° a line of the page stays within the band readers keep as one
    // line nearly from end to end: every word lies on its ink. Beyond, the
    // ends of long lines are held at the band's edges (see text_layer.cpp),
    // which the table shows.
    if (std::fabs(r.degrees) <= 1.5) {
      EXPECT_LE(at(r.distances, 0.5), 1.5);
      EXPECT_LE(at(r.distances, 0.95), 3.0);
      EXPECT_LT(r.distances.back(), pitch / 2);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed to paint into images.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
