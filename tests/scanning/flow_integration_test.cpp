// Scanning end to end: SANE's test scanner in a private stack, the real
// "tesseract", worker threads, and the save picker answered by a fake portal;
// the saved PDF and page read back by real tools.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

#include "../os_actions/sandbox_fixture.h"
#include "live_scanning.h"
#include "pages.h"
#include "scanning/image.h"
#include "scanning/page_edit.h"

namespace pagora::testing {
namespace {

using pdf::testing::run;

// Scans a colour and a grey A4 page from SANE's "test:0", rotates the grey one, crops the colour
// one and recognises its text again, then saves both as a PDF and the cropped page as a PNG, read
// back by outside tools.
TEST_F(LiveScanning, TwoPagesScannedEditedAndSavedAsADocumentAndAPage) {
  ASSERT_TRUE(until([&] { return app->snapshot.has_value(); }));
  send(msg::ShowScan{});
  ASSERT_TRUE(app->scan.scanner);
  send(msg::SelectScanner{"test:0"});
  app->scan.settings[scanning::Setting::Resolution]->set(0);  // 150 dpi
  app->scan.settings[scanning::Setting::Colour]->set(0);
  ASSERT_TRUE(scan());
  app->scan.settings[scanning::Setting::Colour]->set(1);  // grey
  ASSERT_TRUE(scan());

  const ScanPage colour = app->scan.pages[0];
  const ScanPage grey = app->scan.pages[1];
  for (const ScanPage& page : {colour, grey}) {
    // A4 at 150 dpi; the test pictures hold no words, which the real engine says.
    EXPECT_NEAR(page.width, 1240, 1);
    // 8.27 in × 150 ≈ 1240 and 11.69 in × 150 ≈ 1754; the tolerance of one pixel allows for
    // rounding.
    EXPECT_NEAR(page.height, 1754, 1);
    EXPECT_EQ(page.status, "No text was found on this page.");
    EXPECT_TRUE(is_png(*page.encoded));
  }
  // True once any RGBA pixel has red, green and blue not all equal; alpha, every fourth byte, is
  // skipped.
  const auto has_colour = [](const ScanPage& page) {
    const auto& px = *page.picture.rgba;
    for (std::size_t i = 0; i < px.size(); i += 4) {
      if (px[i] != px[i + 1] || px[i] != px[i + 2]) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_colour(colour));
  EXPECT_FALSE(has_colour(grey));

  send(msg::RotatePage{});  // the grey page, shown last
  send(msg::PreviousPage{});
  const vimo_ui::CropSelection frame{0.1, 0.2, 0.6, 0.7};
  app->scan.crop->set(frame);
  send(msg::ApplyCrop{});
  ASSERT_FALSE(app->notice) << app->notice->body;
  // The expected crop comes from the program's own crop_rect, applied to the colour page's size as
  // scanned.
  const auto rect = scanning::crop_rect(frame, colour.width, colour.height);
  ASSERT_TRUE(rect);
  EXPECT_EQ(app->scan.pages[0].width, rect->width);
  // A quarter turn swaps the sides, so the grey page's new width is its old height.
  EXPECT_EQ(app->scan.pages[1].width, grey.height);

  // Update the cropped page's text with the real engine, on a worker thread.
  send(msg::RecognizeText{});
  // Recognition finishes on a worker thread, so poll until the page is no longer marked busy.
  ASSERT_TRUE(until([&] { return !app->scan.pages[0].recognizing; }));
  EXPECT_EQ(app->scan.pages[0].status, "No text was found on this page.");
  EXPECT_FALSE(app->scan.pages[0].text_stale);

  send(msg::SaveScannedDocument{});
  // The picked path has no extension; the notice below shows ".pdf" added.
  ASSERT_TRUE(save(dir.path / "scan", "Scanned document saved"));
  EXPECT_EQ(app->notice->body, "Saved scan.pdf.");
  const fs::path pdf = dir.path / "scan.pdf";
  const auto check = run("qpdf --check '" + pdf.string() + "'");
  EXPECT_EQ(check.status, 0) << check.out;
  // One image per page in page order: the cropped colour page, then the grey page with its sides
  // swapped.
  EXPECT_EQ(image_sizes(pdf), (std::vector<std::string>{fmt::format("{}x{}", rect->width, rect->height),
                                                        fmt::format("{}x{}", grey.height, grey.width)}));

  send(msg::SaveScannedPage{});
  ASSERT_TRUE(save(dir.path / "page", "Scanned page saved"));
  // The selected page is still the cropped colour page, so the export must equal its encoded file
  // byte for byte.
  const auto exported = read(dir.path / "page.png");
  EXPECT_EQ(exported, *app->scan.pages[0].encoded);
  const auto decoded = scanning::decode_rgba(exported);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, rect->width);
  EXPECT_EQ(decoded->height, rect->height);
  EXPECT_EQ(decoded->pixels, *app->scan.pages[0].picture.rgba);  // small enough to be its own picture
}

// Pages come in as capture results rather than from a scanner, so each page's text is known; the
// PDF's text layer is then read back page by page.
TEST_F(LiveScanning, TheSavedDocumentCarriesEachPagesTextForReaders) {
  ASSERT_TRUE(until([&] { return app->snapshot.has_value(); }));
  send(msg::ShowScan{});
  ScanPage first = traced_page(300, 400, 1);
  // Parentheses, a backslash and a non-ASCII letter are characters a PDF text string has to escape
  // or encode, and they must come back unchanged.
  first.text = "Travel receipt (café) \\ total";
  ScanPage second = traced_page(500, 200, 2);
  second.text = "Second page words";
  ScanPage third = traced_page(100, 100, 3);
  third.text.reset();
  send(capture_result(*app, first));
  send(capture_result(*app, second));
  send(capture_result(*app, third));
  send(msg::SaveScannedDocument{});
  ASSERT_TRUE(save(dir.path / "texts.pdf", "Scanned document saved"));
  const std::string pdf = (dir.path / "texts.pdf").string();
  const auto check = run("qpdf --check '" + pdf + "'");
  EXPECT_EQ(check.status, 0) << check.out;
  const std::vector<std::string> texts = {*first.text, *second.text, ""};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto text = pdf::testing::extracted_text(pdf, static_cast<int>(i + 1));
    // Trailing white space and form feeds left by extraction are dropped before comparing.
    const std::string found = std::regex_replace(text, std::regex(R"([\s\f]+$)"), "");
    EXPECT_EQ(found, texts[i]) << "page " << i + 1;
  }
  EXPECT_EQ(image_sizes(pdf), (std::vector<std::string>{"300x400", "500x200", "100x100"}));
}

}  // namespace
}  // namespace pagora::testing
