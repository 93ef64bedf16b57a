// The scanning jobs as plain functions: the choice tables, the crop
// arithmetic, a page edit whose encoding fails, capture and recognition with
// a recogniser whose answers the test sets, and writing files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "ocr/page_fixtures.h"
#include "ocr/prepare.h"
#include "pages.h"
#include "scanning/image.h"
#include "scanning/notices.h"
#include "scanning/page_edit.h"
#include "scanning/settings.h"
#include "scanning/workers.h"
#include "support/fakes.h"

namespace pagora::testing {
namespace {

namespace fs = std::filesystem;
using scanning::CropRect;
using vimo_ui::CropSelection;

// Each of the first four choices indexes a table: the first gives the resolution (0, 1, 2 give
// 150, 300, 600 dpi), the second the colour mode, the third the paper source and the fourth the
// language; an index past its table's end takes that table's fallback instead of failing.
TEST(Choices, EachIndexAndTheFallbackOfEveryTable) {
  struct Case {
    scanning::SettingChoices choices;
    printing::ScanOptions options;
    std::string code, name;
  };
  using printing::ColourMode;
  using printing::PaperSource;
  // Index 1 for resolution with the first colour and source already equals this fallback, so the
  // out-of-range rows below can share it with a valid row.
  const printing::ScanOptions fallback{.resolution_dpi = 300};
  // The row {1, 0, 0, 3} reaches Spanish at language index 3 with fallback options, while {9, 3,
  // 3, 7} overshoots every table and gets 300 dpi and English. The maximum uint32 row shows that a
  // huge index does not wrap back into range.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, {.resolution_dpi = 150}, "eng", "English"},
      {{1, 1, 1, 1}, {300, ColourMode::Grayscale, PaperSource::Feeder}, "deu", "German"},
      {{2, 2, 2, 2}, {600, ColourMode::Text, PaperSource::TwoSided}, "fra", "French"},
      {{1, 0, 0, 3}, fallback, "spa", "Spanish"},
      {{9, 3, 3, 7}, fallback, "eng", "English"},
      {{std::numeric_limits<std::uint32_t>::max(), 256, 257, 4}, fallback, "eng", "English"},
  };
  // The scanner name "s" plays no part in the options, so only the choices decide each result; the
  // language code is streamed as the failure label.
  for (const auto& c : cases) {
    const auto r = scanning::scan_request("s", c.choices);
    EXPECT_EQ(r.options, c.options) << c.code;
    EXPECT_EQ(r.language_code, c.code);
    EXPECT_EQ(r.language_name, c.name);
  }
  // language_code matches only the English display names in the table; any other name, including a
  // native spelling such as "Deutsch" or an empty name, falls back to "eng".
  for (auto [name, code] : {std::pair{"English", "eng"},
                            {"German", "deu"},
                            {"French", "fra"},
                            {"Spanish", "spa"},
                            {"Deutsch", "eng"},
                            {"", "eng"}}) {
    EXPECT_EQ(scanning::language_code(name), code) << name;
  }
  // Straightening is off unless its second choice is made.
  for (const auto& [index, on] : {std::pair{0u, false}, {1u, true}, {2u, false}, {99u, false}}) {
    // The sixth choice switches straightening, and only index 1 turns it on: 0, 2 and the
    // out-of-range 99 all leave it off.
    EXPECT_EQ(scanning::scan_request("s", {0, 0, 0, 0, 0, index}).straighten, on) << index;
  }
}

// crop_rect turns a fractional frame into a pixel rectangle {x, y, width, height}, flooring the
// left and top edges and ceiling the right and bottom ones. For example, 0.101 and 0.999 on a
// 1000-pixel width give 101 and 999, so the width is 898.
TEST(CropArithmetic, FramesBecomePixelRectanglesInsideThePage) {
  struct Case {
    const char* what;
    CropSelection s;
    std::uint32_t w, h;
    CropRect rect;
  };
  // Traced cases: 0.95 of 10 floors to 9 and 1.0 gives 10, one pixel wide. On a 3-pixel page, 0.5
  // floors to 1 and 0.55 × 3 = 1.65 ceils to 2, so the width is 1. On a 1-pixel page, 0.2 floors
  // to 0 and 0.8 ceils to 1.
  const std::vector<Case> cases = {
      {"the example", {0.1, 0.2, 0.55, 0.7}, 1000, 1000, {100, 200, 450, 500}},
      {"edges round outwards", {0.101, 0.0, 0.999, 0.5}, 1000, 10, {101, 0, 898, 5}},
      {"a sliver near the far edge keeps one pixel", {0.95, 0.95, 1, 1}, 10, 10, {9, 9, 1, 1}},
      {"the smallest frame on a tiny page", {0.5, 0.5, 0.55, 0.55}, 3, 3, {1, 1, 1, 1}},
      {"a one-pixel page", {0.2, 0.2, 0.8, 0.8}, 1, 1, {0, 0, 1, 1}},
      {"the whole page", {0, 0, 1, 1}, 7, 5, {0, 0, 7, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanning::crop_rect(c.s, c.w, c.h), c.rect) << c.what;
  }
  // Infinity and NaN are built here so the refusal cases can show that non-finite edges are
  // rejected rather than carried into pixel arithmetic.
  const double inf = std::numeric_limits<double>::infinity();
  // Spans of 0.04 and 0.0499 are refused, while the 0.05 span in the tiny-page case is accepted.
  // Edges below 0 or above 1, non-finite edges and a left edge past the right edge all give the
  // same single message.
  for (const CropSelection bad :
       {CropSelection{0.2, 0.2, 0.24, 0.9}, CropSelection{0.2, 0.2, 0.9, 0.2499}, CropSelection{-0.01, 0, 1, 1},
        CropSelection{0, -1e-9, 1, 1}, CropSelection{0, 0, 1.0000001, 1}, CropSelection{0, 0, 1, 2},
        CropSelection{0, 0, inf, 1}, CropSelection{0, 0, 1, std::nan("")}, CropSelection{0.9, 0, 0.1, 1}}) {
    EXPECT_EQ(scanning::crop_rect(bad, 100, 100), std::unexpected(std::string("crop selection was invalid")))
        << bad.left << " " << bad.top << " " << bad.right << " " << bad.bottom;
  }
}

// A page edit takes the page's whole pixels and, done, answers the edited
// whole pixels, stores a PNG of them and a picture for the screen.
TEST(PageEdit, TheEditedPageIsItsNewFileAndPicture) {
  // Traced pixels carry their own coordinates, red = x and green = y, with the last argument in
  // blue, so a moved pixel tells where it came from. The test compares them again through
  // pixel_at.
  ScanPage page = traced_page(6, 4, 1);
  const auto whole = traced_pixels(6, 4, 1);
  // rotate_right edits the page in place, changing its size, file and picture, and also returns
  // the turned image so the test can compare the two.
  auto turned = scanning::rotate_right(page, whole);
  ASSERT_TRUE(turned) << turned.error();
  EXPECT_EQ(page.width, 4u);
  EXPECT_EQ(page.height, 6u);
  // Output (3, 5) takes input (5, 4 − 1 − 3) = (5, 0), which gives {5, 0, 1, 255} on the next
  // line.
  EXPECT_EQ(pixel_at(page, 0, 0), (Rgba{0, 3, 1, 255}));  // output (x, y) = input (y, height − 1 − x)
  EXPECT_EQ(pixel_at(page, 3, 5), (Rgba{5, 0, 1, 255}));
  // Decoding the page's new file must give back exactly the turned pixels, which proves that the
  // stored file was re-encoded from the edit.
  const auto decoded = scanning::decode_rgba(*page.encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, turned->pixels);
  EXPECT_EQ(*page.picture.rgba, turned->pixels);  // small enough to be its own picture
  // A turned page keeps no recognised text; it is marked stale so that recognition is run again.
  EXPECT_TRUE(page.text_stale);
  EXPECT_FALSE(page.text);

  // A page larger than a screen gets a picture that fits one.
  ScanPage large = traced_page(3000, 2000, 2);
  // Keeping the full width and 0.9 of the 2000-pixel height leaves 3000 × 1800. The picture is a
  // third of that in each axis, 1000 × 600, so it keeps the page's proportions.
  const auto cut = scanning::crop(large, CropSelection{0, 0, 1, 0.9}, traced_pixels(3000, 2000, 2));
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_EQ(large.height, 1800u);
  EXPECT_EQ(large.picture.width, 1000u);
  EXPECT_EQ(large.picture.height, 600u);
}

// Each turn against the pixel rule it states, on a page that crosses the
// tiles the quarter turns walk in; every turn marks the text stale alike.
TEST(PageEdit, EveryTurnMovesEachPixelWhereItsRuleSays) {
  // Both sides are below 256, so the uint8 casts in the expected pixels keep x and y exactly. The
  // sizes are also uneven, so a width and height swapped by mistake would show.
  constexpr std::uint32_t w = 130, h = 70;
  const auto whole = traced_pixels(w, h, 4);
  struct Case {
    scanning::Turn turn;
    std::uint32_t out_w, out_h;
    // The input pixel that output pixel (x, y) takes.
    std::pair<std::uint32_t, std::uint32_t> (*source)(std::uint32_t, std::uint32_t);
  };
  // Each rule gives the input pixel for output (x, y). For instance, Left sends output (0, 0) to
  // input (129, 0), the top-right corner of the 130-wide page.
  const Case cases[] = {
      {scanning::Turn::Right, h, w,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{y, h - 1 - x};
       }},
      {scanning::Turn::Left, h, w,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{w - 1 - y, x};
       }},
      {scanning::Turn::Half, w, h,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{w - 1 - x, h - 1 - y};
       }},
  };
  for (const auto& c : cases) {
    // The turn's enum value labels every failure inside this case.
    SCOPED_TRACE(static_cast<int>(c.turn));
    // A fresh page is made for each case so that every turn starts from the same unturned 130 × 70
    // page.
    ScanPage page = traced_page(w, h, 4);
    const auto turned = scanning::rotate(page, whole, c.turn);
    ASSERT_TRUE(turned) << turned.error();
    ASSERT_EQ(turned->width, c.out_w);
    ASSERT_EQ(turned->height, c.out_h);
    EXPECT_EQ(page.width, c.out_w);
    EXPECT_EQ(page.height, c.out_h);
    for (std::uint32_t y = 0; y < c.out_h; ++y) {
      for (std::uint32_t x = 0; x < c.out_w; ++x) {
        const auto [sx, sy] = c.source(x, y);
        // The offset is computed in size_t: row y of out_w pixels, four bytes per pixel.
        const std::uint8_t* got = turned->pixels.data() + (std::size_t{y} * c.out_w + x) * 4;
        // ASSERT stops at the first wrong pixel instead of reporting thousands of them.
        ASSERT_EQ((Rgba{got[0], got[1], got[2], got[3]}),
                  (Rgba{static_cast<std::uint8_t>(sx), static_cast<std::uint8_t>(sy), 4, 255}))
            << x << "," << y;
      }
    }
    const auto decoded = scanning::decode_rgba(*page.encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, turned->pixels);
    EXPECT_FALSE(page.text);
    EXPECT_TRUE(page.text_stale);
    // All three turns must leave the same stale-text status, not just the right turn.
    EXPECT_EQ(page.status, "Text recognition needs updating after rotation.");
  }
}

// Unlike a half-edited page (turned pixels, the old file), a page whose new
// file could not be made stays whole as it was.
TEST(PageEdit, AFailedEncodeLeavesThePageAsItWas) {
  ScanPage page = traced_page(6, 4, 1);
  // The copy taken before the edits is the reference that every field is checked against after
  // both failed edits.
  const ScanPage before = page;
  // This encoder fails every time, so each edit gets as far as encoding and no further.
  const auto refuse = [](const scanning::RgbaImage&) -> std::expected<std::vector<std::uint8_t>, std::string> {
    return std::unexpected(std::string("disk on fire"));
  };
  const auto whole = traced_pixels(6, 4, 1);
  // The encoder's own message is kept after a fixed prefix, so the user sees why the update
  // failed.
  EXPECT_EQ(scanning::rotate_right(page, whole, refuse).error(), "could not update the scanned page: disk on fire");
  EXPECT_FALSE(scanning::crop(page, CropSelection{0, 0, 0.5, 1}, whole, refuse));
  EXPECT_EQ(page.width, before.width);
  EXPECT_EQ(page.height, before.height);
  // The file, the picture and the size are all compared, because a partial edit could have changed
  // any one of them.
  EXPECT_EQ(page.encoded, before.encoded);
  EXPECT_EQ(page.picture.rgba, before.picture.rgba);
  // The text set by traced_page survives, and text_stale stays false, so nothing about recognition
  // changes either.
  EXPECT_EQ(page.text, "page 1");
  EXPECT_FALSE(page.text_stale);
}

// The 16 real bytes must be refused against the claimed size even when that size's byte count
// cannot be computed without wrapping.
TEST(PageEdit, PixelsShorterThanTheSizeAreRefusedEvenWhenTheProductOverflows) {
  ScanPage page = traced_page(2, 2, 1);
  const auto whole = traced_pixels(2, 2, 1);
  page.width = 0x80000000u;
  // Because 2^31 × 2^31 × 4 is 2^64, a plain 64-bit byte count would come out as 0, and any buffer
  // would seem long enough.
  page.height = 0x80000000u;  // × 4 wraps to 0 in 64 bits
  EXPECT_FALSE(scanning::is_whole_page(whole, page));
  EXPECT_EQ(scanning::rotate_right(page, whole), std::unexpected(std::string("scanned page pixels were incomplete")));
  // A 3 × 3 page needs 36 bytes, but only the 16 of a 2 × 2 page are handed, so crop must refuse
  // too.
  page.width = page.height = 3;
  EXPECT_EQ(scanning::crop(page, CropSelection{0, 0, 0.5, 0.5}, whole),
            std::unexpected(std::string("scanned page pixels were incomplete")));
}

// ---- Capture ----

struct Capture : ::testing::Test {
  FakePrinting printing;
  FakeRecognizer recognizer;
  // The choices {1, 0, 0, 2} give 300 dpi and French, which is why captured pages say "French" and
  // the recogniser is asked for "fra".
  ScanRequest request = scanning::scan_request("scanner0", {1, 0, 0, 2});

  // Each call sets the fake scanner's next result, then runs a full capture through the fixture's
  // recogniser.
  msg::ScanFinished capture(printing::Result<printing::ImageBytes> scanned) {
    printing.scan_result = std::move(scanned);
    return scanning::capture_page(printing, &recognizer, request);
  }
};

TEST_F(Capture, KeepsTheDeliveredBytesWhateverTheirFormat) {
  // The scanner's bytes are stored unchanged whatever their format; they are only decoded to get
  // the size and the picture.
  for (const char* format : {"PNG", "JPG", "PPM", "TIFF"}) {
    const auto file = image_file(31, 17, format);
    const auto done = capture(file);
    ASSERT_TRUE(done.result) << format << ": " << done.result.error();
    const ScanPage& page = *done.result;
    EXPECT_EQ(*page.encoded, file) << format;
    EXPECT_EQ(page.width, 31u);
    EXPECT_EQ(page.height, 17u);
    ASSERT_EQ(page.picture.rgba->size(), 31u * 17u * 4u);
    EXPECT_EQ(pixel_at(page, 30, 16).a, 255);
    // The tolerance of 3 lets formats that do not keep exact sample values still pass.
    EXPECT_NEAR(pixel_at(page, 30, 16).r, 200, 3) << format;
    EXPECT_EQ(page.language, "French");
    EXPECT_FALSE(page.text_stale);
    EXPECT_FALSE(page.recognizing);
  }
  // One recognition per capture, each in the request's language.
  EXPECT_EQ(recognizer.languages(), std::vector<std::string>(4, "fra"));
}

TEST_F(Capture, GarbageTruncatedOrFailedScansAreFailures) {
  auto truncated = image_file(64, 64, "PNG");
  truncated.resize(truncated.size() / 2);
  std::vector<std::uint8_t> random(4096);
  std::uint32_t state = 12345;
  // A fixed seed makes the "random" bytes the same on every run, so any failure can be repeated.
  for (auto& b : random) b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  // An empty delivery, bytes that are not an image, and half of a real PNG must each fail to
  // decode.
  for (const auto& bytes : {printing::ImageBytes{}, random, truncated}) {
    EXPECT_FALSE(capture(bytes).result) << bytes.size();
  }
  // The scanner's own error text passes through unchanged.
  EXPECT_EQ(capture(std::unexpected("paper jam")).result, std::unexpected(std::string("paper jam")));
  // A failed capture never reaches the recogniser.
  EXPECT_TRUE(recognizer.languages().empty());
}

// Capture succeeds whatever the recogniser answers: a missing engine gets its own status, and
// every other error shares one "could not be recognized" status.
TEST_F(Capture, TheRecognisersOutcomeGivesTheStatusAndTextButNeverFailsTheCapture) {
  struct Case {
    std::expected<ocr::OcrResult, ocr::OcrError> answer;
    std::string status;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {std::unexpected(ocr::OcrError::engine_missing()),
       "Text recognition is not installed; the scanned page is still ready.", std::nullopt},
      {std::unexpected(ocr::OcrError::image_too_large()),
       "Text could not be recognized; the scanned page is still ready.", std::nullopt},
      {std::unexpected(ocr::OcrError::engine_failed("OCR engine timed out")),
       "Text could not be recognized; the scanned page is still ready.", std::nullopt},
      {ocr::OcrResult{}, "No text was found on this page.", std::nullopt},
      {words({"Total"}), "Recognized 1 words.", "Total"},
      {words({"Coffee", "12.40", "Monday"}), "Recognized 3 words.", "Coffee\n12.40\nMonday"},
  };
  // A 1 × 1 page is enough here, because the answers come from the fake rather than from the
  // pixels.
  const auto file = image_file(1, 1, "PNG");
  for (const auto& c : cases) {
    recognizer.answer = c.answer;
    const auto done = capture(file);
    ASSERT_TRUE(done.result);
    EXPECT_EQ(done.result->status, c.status);
    EXPECT_EQ(done.result->text, c.text);
    // The words come with the text and only with it.
    ASSERT_EQ(done.result->words != nullptr, c.text.has_value()) << c.status;
    if (c.text) {
      // Every word the recogniser returned is kept, not only the text joined with newlines.
      EXPECT_EQ(done.result->words->size(), c.answer->words.size());
    }
  }
}

TEST_F(Capture, PixelsHandedWithTheBytesAreTakenAsTheyAreAndChecked) {
  // The handed pixels differ from the file on purpose: seeing them in the
  // page shows that the file was not decoded, and its bytes are kept.
  const auto file = image_file(31, 17, "PNG");
  // The scanner hands 5 × 3 pixels beside a 31 × 17 file, so the page's size and picture show
  // which source was used.
  printing.scan_pixels = printing::RgbaPixels{5, 3, traced_pixels(5, 3, 9)};
  auto done = capture(file);
  ASSERT_TRUE(done.result) << done.result.error();
  EXPECT_EQ(*done.result->encoded, file);
  EXPECT_EQ(done.result->width, 5u);
  EXPECT_EQ(done.result->height, 3u);
  EXPECT_EQ(*done.result->picture.rgba, traced_pixels(5, 3, 9));
  // The recogniser also got the handed 5 × 3 pixels, not the decoded file.
  EXPECT_EQ(recognizer.sizes(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 3}}));

  // Too few pixels for the size they claim, or no size: no page.
  for (const auto& short_pixels :
       {printing::RgbaPixels{5, 3, std::vector<std::uint8_t>(5 * 3 * 4 - 1)}, printing::RgbaPixels{0, 3, {}}}) {
    printing.scan_pixels = short_pixels;
    EXPECT_FALSE(capture(file).result) << short_pixels.width << "x" << short_pixels.height;
  }
}

TEST_F(Capture, WithoutARecogniserThePageSaysRecognitionIsNotInstalled) {
  printing.scan_result = image_file(2, 2, "PNG");
  // A null recogniser is allowed; the page is still made, and only its status changes.
  const auto done = scanning::capture_page(printing, nullptr, request);
  ASSERT_TRUE(done.result);
  EXPECT_EQ(done.result->status, "Text recognition is not installed; the scanned page is still ready.");
}

TEST_F(Capture, APageBeyondTheRecognisersLimitsIsStillAdded) {
  // The real recogniser refuses it before any engine runs.
  scanning::EngineRecognizer engine;
  // This PNG is 10001 pixels wide, and the capture still keeps that size.
  printing.scan_result = image_file(10001, 4, "PNG");
  const auto done = scanning::capture_page(printing, &engine, request);
  ASSERT_TRUE(done.result);
  EXPECT_EQ(done.result->width, 10001u);
  // The status is the same one the other recogniser errors get, not the "not installed" one.
  EXPECT_EQ(done.result->status, "Text could not be recognized; the scanned page is still ready.");
  EXPECT_FALSE(done.result->text);
}

// A grey page as a PNG file made by Qt.
std::vector<std::uint8_t> grey_png(const ocr::GrayImage& page) {
  // The QImage wraps the grey bytes without copying, with one byte per pixel per row, so page must
  // outlive image. convertToFormat makes its own RGB copy before saving.
  QImage image(page.pixels.data(), static_cast<int>(page.width), static_cast<int>(page.height),
               static_cast<int>(page.width), QImage::Format_Grayscale8);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Saving into a QBuffer over bytes writes the PNG into memory rather than to disk.
  image.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

TEST_F(Capture, AnAskewPageIsStraightenedWhenAskedAndKeptAsScannedOtherwise) {
  // The askew page and the level page differ only in the third argument, 2.5 against 0.0, and both
  // are 1000 × 1400.
  const auto askew = grey_png(ocr_test::text_page(1000, 1400, 2.5));
  const auto level = grey_png(ocr_test::text_page(1000, 1400, 0.0));
  request.straighten = true;
  const auto done = capture(askew);
  ASSERT_TRUE(done.result) << done.result.error();
  const ScanPage& page = *done.result;
  // Straightening re-encodes the page, so the stored file is no longer the scanner's bytes.
  EXPECT_NE(*page.encoded, askew);
  // The test decodes the stored page itself, so it checks what was kept, not an intermediate
  // image.
  const auto pixels = scanning::page_pixels(page);
  ASSERT_TRUE(pixels) << pixels.error();
  const ocr::ImageView view{1000, 1400, ocr::PixelFormat::Rgba8, pixels->pixels, 0};
  // Level now: the recogniser finds nothing to turn, and its boxes need no mapping.
  EXPECT_EQ(ocr::page_skew(view), std::nullopt);
  // The corners the turn uncovered are the paper's grey, not white or black.
  for (const std::size_t at : {std::size_t{0}, std::size_t{999}, std::size_t{1000 * 1400 - 1}}) {
    EXPECT_EQ(pixels->pixels[4 * at], 235) << at;
    EXPECT_EQ(pixels->pixels[4 * at + 2], 235) << at;
  }
  // The single recognition call saw the straightened page at the original 1000 × 1400, so the turn
  // kept its size.
  EXPECT_EQ(recognizer.sizes(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1000, 1400}}));

  // A level page has nothing to straighten; and unasked, an askew page is kept as it came.
  EXPECT_EQ(*capture(level).result->encoded, level);
  request.straighten = false;
  EXPECT_EQ(*capture(askew).result->encoded, askew);
}

// ---- Recognition ----

TEST(Recognition, ReadsThePageInItsLanguageAndCarriesItsIdentity) {
  // Unlike capture, recognising an existing page turns every recogniser error, a missing engine
  // included, into one failure message.
  FakeRecognizer recognizer;
  const ScanPage page = traced_page(5, 4, 1);
  struct Case {
    std::string language;
    std::expected<ocr::OcrResult, ocr::OcrError> answer;
    std::string code;
    std::expected<msg::Recognized, std::string> result;
  };
  const std::string failed = "Text could not be recognized on this page.";
  const std::vector<Case> cases = {
      {"Spanish", words({"Hola"}), "spa", msg::Recognized{.text = "Hola", .status = "Recognized 1 words."}},
      {"German", ocr::OcrResult{}, "deu",
       msg::Recognized{.text = std::nullopt, .status = "No text was found on this page."}},
      {"French", std::unexpected(ocr::OcrError::engine_missing()), "fra", std::unexpected(failed)},
      {"Klingon", std::unexpected(ocr::OcrError::engine_failed("exit 1")), "eng", std::unexpected(failed)},
  };
  for (const auto& c : cases) {
    recognizer.answer = c.answer;
    const auto done =
        scanning::recognize_page(&recognizer, {c.language, page.picture.rgba, page.width, page.height, page.encoded});
    // The result names the file it was made from, so the answer can be matched back to its page.
    EXPECT_EQ(done.image, page.encoded);
    EXPECT_EQ(recognizer.languages().back(), c.code);
    ASSERT_EQ(done.result.has_value(), c.result.has_value()) << c.language;
    if (c.result) {
      EXPECT_EQ(done.result->text, c.result->text);
      EXPECT_EQ(done.result->status, c.result->status);
    } else {
      EXPECT_EQ(done.result.error(), c.result.error());
    }
  }
  // Without its pixels at hand (or with too few), the page's file is decoded.
  recognizer.answer = words({"again"});
  // 79 bytes, one fewer than the 80 that a 5 × 4 page needs.
  const auto short_pixels = std::make_shared<const std::vector<std::uint8_t>>(5 * 4 * 4 - 1);
  // Both a null and a short pixel buffer fall back to decoding the page's file, which is 5 × 4, so
  // recognition still runs at that size.
  for (const SharedBytes& given : {SharedBytes{}, short_pixels}) {
    const auto done = scanning::recognize_page(&recognizer, {"English", given, 5, 4, page.encoded});
    ASSERT_TRUE(done.result) << done.result.error();
    EXPECT_EQ(recognizer.sizes().back(), (std::pair<std::uint32_t, std::uint32_t>{5, 4}));
  }
  // A file that is not the page's size: nothing to read.
  const auto done = scanning::recognize_page(&recognizer, {"English", nullptr, 6, 4, page.encoded});
  EXPECT_EQ(done.result, std::unexpected(std::string("The scanned page pixels were incomplete.")));
  // Four cases plus the two fallback reads; the mismatched file added no call.
  EXPECT_EQ(recognizer.languages().size(), cases.size() + 2);
}

// ---- Writing files ----

struct WriteFile : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so the string's own writable buffer is passed to
    // it.
    std::string templ = (fs::temp_directory_path() / "pagora-save-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override {
    // Permissions are restored before removal so that a test which narrowed them cannot stop the
    // clean-up.
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
  static unsigned mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // The mask keeps the permission bits, special bits included, and drops the file-type bits.
    return st.st_mode & 07777;
  }
};

TEST_F(WriteFile, ANewFileIsPrivateAndALongerOneLosesItsTail) {
  const auto target = dir / "page.png";
  ASSERT_TRUE(scanning::save_file(target, bytes("first version, rather long")));
  // A file created by save_file is readable and writable by its owner only.
  EXPECT_EQ(mode(target), 0600u);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(scanning::save_file(target, bytes("short")));
  EXPECT_EQ(read(target), "short");
  // Rewriting an existing file keeps the mode set on it, here 0640.
  EXPECT_EQ(mode(target), 0640u);  // an existing file keeps its mode
  // An empty write truncates the file to nothing rather than leaving it as it was.
  ASSERT_TRUE(scanning::save_file(target, {}));
  EXPECT_EQ(read(target), "");
}

TEST_F(WriteFile, ASymbolicLinksTargetIsReplacedAndWhatItCreatesIsPrivate) {
  const auto real = dir / "real.pdf";
  std::ofstream(real) << "old contents that are longer";
  fs::create_symlink(real, dir / "link.pdf");
  // Saving through a link writes to the file it points at; the link itself stays a link.
  ASSERT_TRUE(scanning::save_file(dir / "link.pdf", bytes("new")));
  EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
  EXPECT_EQ(read(real), "new");

  // The link points at a file that does not exist, so the save creates it through the link.
  fs::create_symlink(dir / "made-by-link.pdf", dir / "dangling.pdf");
  ASSERT_TRUE(scanning::save_file(dir / "dangling.pdf", bytes("x")));
  // A file created through a dangling link gets the same 0600 as any new file.
  EXPECT_EQ(mode(dir / "made-by-link.pdf"), 0600u);
}

// Each failure the user can act on gets its own words; the old file stays
// and nothing is left beside it. (A full disk and a read-only folder are
// made for real in the file module's own tests.)
TEST_F(WriteFile, FailuresSayWhyAndLeaveTheOldFile) {
  // An existing document, a directory and a FIFO give paths that are respectively valid, a folder,
  // and not an ordinary file.
  std::ofstream(dir / "old.pdf") << "the old document";
  fs::create_directory(dir / "folder.pdf");
  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::string body;
  };
  const std::vector<Case> cases = {
      {dir / "folder.pdf", "That name belongs to a folder. Choose another name."},
      {dir / "missing" / "a.pdf", "That folder is no longer there. Choose another location."},
      {dir / "old.pdf" / "a.pdf", "That folder is no longer there. Choose another location."},
      {dir / "pipe.pdf", "That name is not an ordinary file. Choose another name."},  // never blocks
      {"/dev/full", "That name is not an ordinary file. Choose another name."},
  };
  const auto texts = scanning::notices::save_document("a.pdf");
  for (const auto& c : cases) {
    const auto done = scanning::save_file(c.path, bytes("new"));
    ASSERT_FALSE(done) << c.path;
    EXPECT_EQ(scanning::notices::save_outcome(texts, done), (Notice{"Could not save scanned document", c.body, false}))
        << c.path;
  }
  // Only the three entries made above may remain: the old document is untouched, and no temporary
  // file is left behind.
  EXPECT_EQ(read(dir / "old.pdf"), "the old document");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"folder.pdf", "old.pdf", "pipe.pdf"}));
}

TEST(SaveNotices, EveryReasonHasWordsTheUserCanActOn) {
  using posix_file::SaveReason;
  const auto texts = scanning::notices::save_page("a.png");
  // Every SaveReason needs its own row; Other gets a general line rather than a specific cause.
  const std::vector<std::pair<SaveReason, std::string>> table = {
      {SaveReason::DiskFull, "The disk is full. Free some space or choose another location."},
      {SaveReason::NoPermission, "Pagora may not save there. Choose another location."},
      {SaveReason::FolderMissing, "That folder is no longer there. Choose another location."},
      {SaveReason::IsFolder, "That name belongs to a folder. Choose another name."},
      {SaveReason::NotRegularFile, "That name is not an ordinary file. Choose another name."},
      {SaveReason::Other, "Choose another location and try again."},
  };
  for (const auto& [reason, body] : table) {
    // Only the reason matters to the wording, so the second field is left empty and the step is
    // fixed at Write.
    const std::expected<void, posix_file::SaveError> failed =
        std::unexpected(posix_file::SaveError{reason, {}, posix_file::SaveStep::Write});
    EXPECT_EQ(scanning::notices::save_outcome(texts, failed), (Notice{"Could not save scanned page", body, false}));
  }
  // A success carries the saved file's name and a true flag; failures carry false.
  EXPECT_EQ(scanning::notices::save_outcome(texts, {}), (Notice{"Scanned page saved", "Saved a.png.", true}));
}

TEST(SaveNotices, ASavedDocumentNamesItsPagesWithoutText) {
  const auto texts = scanning::notices::save_document("a.pdf");
  // Page indices are zero-based and shown one-based, joined with commas and a final "and": {0, 1,
  // 9} becomes "pages 1, 2 and 10".
  const std::vector<std::pair<std::vector<std::size_t>, std::string>> table = {
      {{}, "Saved a.pdf."},
      {{2}, "Saved; page 3 has no searchable text."},
      {{2, 4}, "Saved; pages 3 and 5 have no searchable text."},
      {{0, 1, 9}, "Saved; pages 1, 2 and 10 have no searchable text."},
  };
  for (const auto& [pages, body] : table) {
    EXPECT_EQ(scanning::notices::document_saved(texts, {}, pages), (Notice{"Scanned document saved", body, true}));
  }
  // A failed save says why it failed, whatever the pages.
  const std::expected<void, posix_file::SaveError> failed =
      std::unexpected(posix_file::SaveError{posix_file::SaveReason::DiskFull, {}, posix_file::SaveStep::Write});
  // When the save itself failed, its reason replaces the list of pages without text.
  EXPECT_EQ(scanning::notices::document_saved(texts, failed, std::vector<std::size_t>{2}),
            (Notice{"Could not save scanned document", "The disk is full. Free some space or choose another location.",
                    false}));
  // The page index is zero-based and the total is given as is: index 2 of 7 is shown as "page 3 of
  // 7".
  EXPECT_EQ(scanning::notices::recognizing_page(2, 7), "Recognizing page 3 of 7…");
}

}  // namespace
}  // namespace pagora::testing
