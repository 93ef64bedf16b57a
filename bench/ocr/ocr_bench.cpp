// Benchmarks of the recogniser: preparation of A4 pages at 300 dpi beside
// Leptonica's pixDeskew on the same grey pages (a sparse page turned by 2°,
// and full pages of prose turned by angles between the 0.5° steps of the
// coarse sweep), with the angle each found and its error; the three steps of
// preparation on the sparse page; the word-table reader on 250,000 words;
// and recognize end to end with the engine single-threaded or not.
#include "ocr/engine.h"
#include "ocr/ocr.h"
#include "ocr/prepare.h"
#include "rendered_page.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <QGuiApplication>

#include <cmath>
#include <iterator>
#include <map>
#include <string>

namespace {

// An A4 page at 300 dpi in pixels; page_turn is the sparse page's turn in degrees.
constexpr int a4_width = 2480;
constexpr int a4_height = 3508;
constexpr double page_turn = 2.0;

struct Pages {
  QImage rgba;
  QImage grey;  // the same page as 8-bit grey, given to both deskewers
};

// The grey copy is made once through Qt, so both deskewers measure identical bytes.
Pages make_pages(QImage rgba) {
  Pages made;
  made.rgba = std::move(rgba);
  made.grey = made.rgba.convertToFormat(QImage::Format_Grayscale8);
  return made;
}

// The pages both deskewers are compared on, by benchmark argument.
struct TurnedPage {
  const char* name;
  bool full;  // prose to the bottom margin, or the sparse page of lines
  double degrees;
};
// A benchmark argument is an index into this table. Index 0, the sparse page, is also the page for
// the step and engine benchmarks.
constexpr TurnedPage turned_pages[] = {
    {"sparse 2.0", false, page_turn}, {"full 0.7", true, 0.7}, {"full 1.3", true, 1.3},
    {"full 2.2", true, 2.2},          {"full 3.7", true, 3.7}, {"full -4.6", true, -4.6},
};

// Renders each page on first use and keeps it for the whole process, so rendering never falls
// inside a timed loop. std::map nodes do not move on insert, so returned references stay valid.
const Pages& turned_page(std::size_t index) {
  static std::map<std::size_t, Pages> made;
  auto found = made.find(index);
  if (found == made.end()) {
    const TurnedPage& t = turned_pages[index];
    QImage rgba = t.full ? ocr_test::rendered_article(a4_width, a4_height, t.degrees, true)
                         : ocr_test::rendered_page(a4_width, a4_height, t.degrees);
    found = made.emplace(index, make_pages(std::move(rgba))).first;
  }
  return found->second;
}

// The sparse page, which the steps and the engine runs use.
const Pages& pages() { return turned_page(0); }

// The page is turned clockwise on screen, which the deskewers measure as a
// negative angle.
void report_angle(benchmark::State& state, const TurnedPage& page, double found) {
  state.SetLabel(page.name);
  state.counters["angle"] = found;
  state.counters["error"] = std::fabs(found + page.degrees);
}

// The view borrows the QImage's pixels without copying, with the stride taken from bytesPerLine,
// since Qt rows may be padded. The image must outlive the view; the cached pages do.
ocr::ImageView view_of(const QImage& image, ocr::PixelFormat format) {
  return {static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), format,
          std::span<const std::uint8_t>(image.constBits(), static_cast<std::size_t>(image.sizeInBytes())),
          static_cast<std::size_t>(image.bytesPerLine())};
}

void BM_PrepareImage_GreyPage(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  const auto view = view_of(turned_page(index).grey, ocr::PixelFormat::Gray8);
  for (auto _ : state) benchmark::DoNotOptimize(ocr::prepare_image(view));
  // The angle is estimated once more after the timed loop, so reporting it adds nothing to the
  // measured time.
  const ocr::GrayImage contrasted = ocr::gray_with_contrast(view);
  report_angle(state, turned_pages[index], ocr::estimate_skew(contrasted).value_or(0.0));
}

void BM_PrepareImage_RgbaPage(benchmark::State& state) {
  const auto view = view_of(pages().rgba, ocr::PixelFormat::Rgba8);
  for (auto _ : state) benchmark::DoNotOptimize(ocr::prepare_image(view));
}

void BM_Step1_GreyAndContrast_FromRgba(benchmark::State& state) {
  const auto view = view_of(pages().rgba, ocr::PixelFormat::Rgba8);
  for (auto _ : state) benchmark::DoNotOptimize(ocr::gray_with_contrast(view));
}

void BM_Step1_Contrast_FromGrey(benchmark::State& state) {
  const auto view = view_of(pages().grey, ocr::PixelFormat::Gray8);
  for (auto _ : state) benchmark::DoNotOptimize(ocr::gray_with_contrast(view));
}

void BM_Step2_EstimateSkew(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  const ocr::GrayImage contrasted = ocr::gray_with_contrast(view_of(turned_page(index).grey, ocr::PixelFormat::Gray8));
  for (auto _ : state) benchmark::DoNotOptimize(ocr::estimate_skew(contrasted));
  report_angle(state, turned_pages[index], ocr::estimate_skew(contrasted).value_or(0.0));
}

void BM_Step2a_ReduceForSkew(benchmark::State& state) {
  const ocr::GrayImage contrasted = ocr::gray_with_contrast(view_of(pages().grey, ocr::PixelFormat::Gray8));
  // The width is scaled so the height becomes skew_working_side while the aspect ratio is kept.
  // The multiplication is done before the division, in 32-bit unsigned arithmetic.
  const std::uint32_t w = contrasted.width * ocr::skew_working_side / a4_height;
  for (auto _ : state) benchmark::DoNotOptimize(ocr::resize_triangle(contrasted, w, ocr::skew_working_side));
}

void BM_Step3_Rotate(benchmark::State& state) {
  const ocr::GrayImage contrasted = ocr::gray_with_contrast(view_of(pages().grey, ocr::PixelFormat::Gray8));
  // If no skew is found, page_turn is used, so a rotation is still timed.
  const double angle = ocr::estimate_skew(contrasted).value_or(page_turn);
  for (auto _ : state) benchmark::DoNotOptimize(ocr::rotate_gray(contrasted, angle));
}

// Copies the grey page into an 8-bit PIX one byte at a time. SET_DATA_BYTE accounts for Leptonica
// storing pixels in 32-bit words, and wpl is the count of such words per line. The caller owns the
// PIX.
PIX* leptonica_grey_page(const QImage& grey) {
  PIX* pix = pixCreate(grey.width(), grey.height(), 8);
  l_uint32* data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
    for (int x = 0; x < grey.width(); ++x) SET_DATA_BYTE(line, x, row[x]);
  }
  return pix;
}

void BM_Reference_LeptonicaPixDeskew(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  PIX* pix = leptonica_grey_page(turned_page(index).grey);
  for (auto _ : state) {
    // A reduction factor of 0 asks for Leptonica's default. Each result is destroyed inside the
    // loop, so memory does not grow over iterations.
    PIX* deskewed = pixDeskew(pix, 0);
    benchmark::DoNotOptimize(deskewed);
    pixDestroy(&deskewed);
  }
  // pixDeskew is pixDeskewGeneral with every parameter at its default; ask
  // the latter for the angle it found.
  l_float32 angle = 0.0f, confidence = 0.0f;
  PIX* deskewed = pixDeskewGeneral(pix, 0, 0.0f, 0.0f, 0, 0, &angle, &confidence);
  pixDestroy(&deskewed);
  report_angle(state, turned_pages[index], angle);
  pixDestroy(&pix);
}

std::string word_table(int words) {
  std::string table = "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
  // About 48 bytes are reserved per word, to avoid regrowth while building.
  table.reserve(static_cast<std::size_t>(words) * 48);
  for (int i = 0; i < words; ++i) {
    const int line = i / 12, word = i % 12;
    if (word == 0) table += "4\t1\t1\t1\t" + std::to_string(line) + "\t0\t100\t200\t2000\t40\t-1\t\n";
    table += "5\t1\t" + std::to_string(line / 40) + "\t1\t" + std::to_string(line) + "\t" + std::to_string(word) +
             "\t" + std::to_string(100 + word * 150) + "\t" + std::to_string(200 + (line % 80) * 40) + "\t140\t38\t" +
             std::to_string(60 + i % 40) + ".5\tword" + std::to_string(i % 997) + "\n";
  }
  return table;
}

void BM_ParseWordTable_250k(benchmark::State& state) {
  const std::string table = word_table(250'000);
  std::size_t count = 0;
  for (auto _ : state) {
    auto result = ocr::parse_word_table(table, "eng");
    // The count comes from the last iteration, and is 0 if parsing failed.
    count = result ? result->words.size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["words"] = static_cast<double>(count);
  state.counters["MB"] = static_cast<double>(table.size()) / 1e6;
}

void BM_Recognize(benchmark::State& state, bool single_threaded) {
  const auto view = view_of(pages().rgba, ocr::PixelFormat::Rgba8);
  ocr::detail::EngineSettings settings;
  settings.single_threaded = single_threaded;
  std::size_t words = 0;
  for (auto _ : state) {
    auto result = ocr::detail::recognize_with(view, "eng", settings);
    if (!result) {
      // An error stops the benchmark with the engine's message instead of timing failures.
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    words = result->words.size();
  }
  state.counters["words"] = static_cast<double>(words);
}

}  // namespace

// DenseRange covers every index of turned_pages, so both deskewers see all six pages.
BENCHMARK(BM_PrepareImage_GreyPage)->DenseRange(0, std::size(turned_pages) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_LeptonicaPixDeskew)->DenseRange(0, std::size(turned_pages) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareImage_RgbaPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step1_GreyAndContrast_FromRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step1_Contrast_FromGrey)->Unit(benchmark::kMillisecond);
// Arguments 0 and 3 are the sparse page and the full page turned 2.2°.
BENCHMARK(BM_Step2_EstimateSkew)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step2a_ReduceForSkew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step3_Rotate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWordTable_250k)->Unit(benchmark::kMillisecond);
// Real time is used because the engine may work on several threads. Three iterations bound the run
// time of full recognition.
BENCHMARK_CAPTURE(BM_Recognize, engine_single_threaded, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Recognize, engine_default_threads, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed to paint into images.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // An unrecognised command-line argument ends the run with status 1, before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
