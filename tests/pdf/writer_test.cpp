// The writer's file layout, byte for byte for small cases and structurally
// (through the cross-reference table) for the rest.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/writer.h"
#include "pdf_reading.h"

namespace pdf {
namespace {

using testing::as_string;
using testing::Layout;
using testing::object;
using testing::read_layout;
using testing::stream;

// Copies its input unchanged, so golden files show the pixels as written.
Compressor copying_compressor() {
  // The bound is the input size and the copy returns every byte. The image dictionary still names
  // /FlateDecode, so these files are byte-exact goldens, not viewable images.
  return {[](std::size_t n) { return n; },
          [](std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            std::copy(in.begin(), in.end(), out.begin());
            return in.size();
          }};
}

PdfPage solid_page(std::uint32_t width, std::uint32_t height, std::string text = {}, std::uint8_t value = 0xFF) {
  // Pages are white (0xFF) unless a value is given.
  return PdfPage{std::vector<std::uint8_t>(std::size_t{width} * height * 3, value), width, height, std::move(text)};
}

// Pixels with structure, so that pages compress to different sizes.
PdfPage patterned_page(std::uint32_t width, std::uint32_t height, unsigned seed) {
  // The state is a 32-bit linear congruential generator. Each byte is the column times the seed
  // plus the state's top three bits (0..7), so rows repeat loosely and pages of different seeds
  // compress differently.
  PdfPage p = solid_page(width, height);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < p.rgb.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    p.rgb[i] = static_cast<std::uint8_t>((i / 3 % width) * seed + (state >> 29));
  }
  // Gives each page distinct text, so a content stream shows which page it belongs to.
  p.text = "page " + std::to_string(seed);
  return p;
}

// Default options throughout: real compression and the writer's own choice of threads.
std::string write(const std::vector<PdfPage>& pages) { return as_string(write_searchable_pdf(pages)); }

// Objects are numbered 1 font, 2 page tree, then image, content and page for each page in turn, so
// object 4 is always the first page's content stream.
std::string content_of_first_page(const std::string& file) {
  const Layout l = read_layout(file);
  return stream(object(file, l, 4)).data;
}

TEST(WriterGolden, EmptyDocumentHasFontPageTreeAndCatalog) {
  // Offsets are byte positions. The header is 9 + 6 bytes, so object 1 starts at 15. Object 2 is
  // 52 bytes, taking 112 to 164. startxref 213 points at the "xref" keyword.
  const std::string expected =
      "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
      "1 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Count 0 /Kids [] >>\nendobj\n"
      "3 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "xref\n0 4\n"
      "0000000000 65535 f \n"
      "0000000015 00000 n \n"
      "0000000112 00000 n \n"
      "0000000164 00000 n \n"
      "trailer\n<< /Size 4 /Root 3 0 R >>\nstartxref\n213\n%%EOF\n";
  EXPECT_EQ(write({}), expected);
}

TEST(WriterGolden, OnePageWithoutText) {
  // Six bytes make one 2 × 1 RGB image, and the copying compressor keeps them visible as ABCDEF in
  // the stream.
  const PdfPage page{{'A', 'B', 'C', 'D', 'E', 'F'}, 2, 1, ""};
  const std::string expected =
      "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
      "1 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Count 1 /Kids [5 0 R] >>\nendobj\n"
      "3 0 obj\n<< /Length 6 /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /FlateDecode >>\nstream\nABCDEF\nendstream\nendobj\n"
      "4 0 obj\n<< /Length 39 >>\nstream\n"
      "q 559 0 0 279.5 18 281.25 cm /Im0 Do Q\n"
      "\nendstream\nendobj\n"
      "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 1 0 R >> "
      "/XObject << /Im0 3 0 R >> >> /Contents 4 0 R >>\nendobj\n"
      "6 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "xref\n0 7\n"
      "0000000000 65535 f \n"
      "0000000015 00000 n \n"
      "0000000112 00000 n \n"
      "0000000169 00000 n \n"
      "0000000338 00000 n \n"
      "0000000427 00000 n \n"
      "0000000579 00000 n \n"
      "trailer\n<< /Size 7 /Root 6 0 R >>\nstartxref\n628\n%%EOF\n";
  const std::vector<PdfPage> pages{page};
  EXPECT_EQ(as_string(write_searchable_pdf(pages, {copying_compressor(), 1})), expected);
}

TEST(WriterGolden, OnePageWithText) {
  const PdfPage page{{'A', 'B', 'C', 'D', 'E', 'F'}, 2, 1, "Hi (x)"};
  const std::string expected =
      "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
      "1 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Count 1 /Kids [5 0 R] >>\nendobj\n"
      "3 0 obj\n<< /Length 6 /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /FlateDecode >>\nstream\nABCDEF\nendstream\nendobj\n"
      "4 0 obj\n<< /Length 102 >>\nstream\n"
      "q 559 0 0 279.5 18 281.25 cm /Im0 Do Q\n"
      "BT 3 Tr\n/F1 10 Tf\n1 0 0 1 18 553.57 Tm 100 Tz (Hi \\(x\\)) Tj\nET\n"
      "\nendstream\nendobj\n"
      "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 1 0 R >> "
      "/XObject << /Im0 3 0 R >> >> /Contents 4 0 R >>\nendobj\n"
      "6 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "xref\n0 7\n"
      "0000000000 65535 f \n"
      "0000000015 00000 n \n"
      "0000000112 00000 n \n"
      "0000000169 00000 n \n"
      "0000000338 00000 n \n"
      "0000000491 00000 n \n"
      "0000000643 00000 n \n"
      "trailer\n<< /Size 7 /Root 6 0 R >>\nstartxref\n692\n%%EOF\n";
  const std::vector<PdfPage> pages{page};
  EXPECT_EQ(as_string(write_searchable_pdf(pages, {copying_compressor(), 1})), expected);
}

TEST(WriterLayout, A4ScanGivesSixObjectsAndEveryOffsetLandsOnItsObject) {
  const std::string file = write({solid_page(2480, 3508, "Text")});
  const Layout l = read_layout(file);
  // Six objects; /Size 7 also counts the free entry 0.
  EXPECT_EQ(l.offsets.size(), 6u);
  EXPECT_EQ(l.size, 7u);
  EXPECT_EQ(l.root, 6u);
  EXPECT_EQ(object(file, l, 1), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  EXPECT_EQ(object(file, l, 2), "<< /Type /Pages /Count 1 /Kids [5 0 R] >>");
  EXPECT_TRUE(object(file, l, 3).starts_with("<< /Length "));
  EXPECT_EQ(object(file, l, 6), "<< /Type /Catalog /Pages 2 0 R >>");
  // Fills the 559-point width; 559 / 2480 × 3508 high, centred vertically.
  EXPECT_TRUE(
      stream(object(file, l, 4)).data.starts_with("q 559 0 0 790.7145161290323 18 25.642741935483855 cm /Im0 Do Q\n"))
      << stream(object(file, l, 4)).data;
}

TEST(WriterLayout, ThreePagesNumberedInTriplesWithCatalogLast) {
  const std::string file = write({patterned_page(30, 20, 1), patterned_page(20, 30, 2), patterned_page(5, 5, 3)});
  const Layout l = read_layout(file);
  ASSERT_EQ(l.offsets.size(), 12u);
  // Three triples after objects 1 and 2 end at 11, so the catalog is 12.
  EXPECT_EQ(l.root, 12u);
  EXPECT_EQ(object(file, l, 2), "<< /Type /Pages /Count 3 /Kids [5 0 R 8 0 R 11 0 R] >>");
  for (int k = 0; k < 3; ++k) {
    // Page k's image is 3k + 3, its content 3k + 4 and its page 3k + 5, each naming the image
    // /Imk.
    const int image = 3 * k + 3;
    EXPECT_TRUE(object(file, l, image).find("/Subtype /Image") != std::string::npos) << "object " << image;
    EXPECT_TRUE(stream(object(file, l, image + 1)).data.starts_with("q ")) << "object " << image + 1;
    EXPECT_EQ(
        object(file, l, image + 2),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 1 0 R >> /XObject << /Im" +
            std::to_string(k) + " " + std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(image + 1) +
            " 0 R >>");
  }
}

TEST(WriterLayout, ImagesDecompressToThePagePixels) {
  const std::vector<PdfPage> pages{patterned_page(64, 48, 7), patterned_page(33, 17, 9)};
  const std::string file = as_string(write_searchable_pdf(pages));
  const Layout l = read_layout(file);
  // One decompressor serves both pages. It is freed after the loop, so a failed ASSERT inside the
  // loop leaves it allocated.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ASSERT_NE(d, nullptr);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const auto image = stream(object(file, l, 3 * k + 3));
    EXPECT_EQ(image.dict, "<< /Length " + std::to_string(image.data.size()) +
                              " /Type /XObject /Subtype /Image /Width " + std::to_string(pages[k].width) + " /Height " +
                              std::to_string(pages[k].height) +
                              " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode >>");
    // Deflate with a 32 KiB window, flagged as the default level (6).
    ASSERT_GE(image.data.size(), 2u);
    EXPECT_EQ(static_cast<std::uint8_t>(image.data[0]), 0x78);
    EXPECT_EQ(static_cast<std::uint8_t>(image.data[1]), 0x9C);
    std::vector<std::uint8_t> pixels(pages[k].rgb.size());
    std::size_t got = 0;
    // zlib format: header, deflate data and Adler-32, all checked here.
    ASSERT_EQ(libdeflate_zlib_decompress(d, image.data.data(), image.data.size(), pixels.data(), pixels.size(), &got),
              LIBDEFLATE_SUCCESS);
    EXPECT_EQ(got, pixels.size());
    EXPECT_EQ(pixels, pages[k].rgb) << "page " << k;
  }
  libdeflate_free_decompressor(d);
}

TEST(WriterPlacement, ImageFittedAndCentred) {
  // The fitting area is 559 × 806: the page less 18 points on each side. The scale is the smaller
  // of 559 / width and 806 / height, and the leftover space is split evenly.
  const struct {
    std::uint32_t width, height;
    const char* line;
  } cases[] = {
      {100, 100, "q 559 0 0 559 18 141.5 cm /Im0 Do Q\n"},     // small scans are enlarged
      {559, 806, "q 559 0 0 806 18 18 cm /Im0 Do Q\n"},        // exactly the fitting area
      {1118, 100, "q 559 0 0 50 18 396 cm /Im0 Do Q\n"},       // wide: fills the width
      {1, 1000, "q 0.806 0 0 806 297.097 18 cm /Im0 Do Q\n"},  // tall: fills the height
  };
  for (const auto& c : cases) {
    const std::string content = content_of_first_page(write({solid_page(c.width, c.height)}));
    EXPECT_EQ(content.substr(0, content.find('\n') + 1), c.line) << c.width << " x " << c.height;
  }
}

TEST(WriterBadPages, UnusablePagesAreLeftOutButKeepTheirIndex) {
  const struct {
    const char* name;
    PdfPage bad;
  } cases[] = {
      {"one byte short", {std::vector<std::uint8_t>(10 * 10 * 3 - 1), 10, 10, "x"}},
      {"one byte long", {std::vector<std::uint8_t>(10 * 10 * 3 + 1), 10, 10, "x"}},
      {"zero width", {{}, 0, 10, "x"}},
      {"zero height", {{}, 10, 0, "x"}},
      {"zero size with pixels", {std::vector<std::uint8_t>(3), 0, 1, "x"}},
      {"size overflows", {std::vector<std::uint8_t>(3), 0xFFFFFFFF, 0xFFFFFFFF, "x"}},
      // 3 × width × height wraps around 2^64 to exactly 41258.
      {"size wraps to buffer length", {std::vector<std::uint8_t>(41258), 1431693603, 4294853786, "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each bad page precedes a good one. The good page takes the compacted objects 3 to 5 but
    // keeps its input index in the name /Im1.
    const std::string file = write({c.bad, solid_page(4, 4, "kept")});
    const Layout l = read_layout(file);
    ASSERT_EQ(l.offsets.size(), 6u);
    EXPECT_EQ(object(file, l, 2), "<< /Type /Pages /Count 1 /Kids [5 0 R] >>");
    EXPECT_TRUE(stream(object(file, l, 4)).data.starts_with("q 559 0 0 559 18 141.5 cm /Im1 Do Q\n"));
    EXPECT_NE(object(file, l, 5).find("/XObject << /Im1 3 0 R >>"), std::string::npos);
    EXPECT_NE(stream(object(file, l, 4)).data.find("(kept)"), std::string::npos);
  }
}

TEST(WriterBadPages, OnlyUnusablePagesGiveAnEmptyDocument) {
  // PdfPage{{1, 2}, 1, 1} has 2 bytes where 3 are needed. With no usable page left, the bytes must
  // equal the empty document exactly.
  EXPECT_EQ(write({solid_page(0, 0), PdfPage{{1, 2}, 1, 1, "t"}}), write({}));
}

// The text layer of a page of 3 × 3 pixels, drawn 559 points square at
// 18, 141.5: lines of 10 points, 12 apart, from the top of the image.
TEST(WriterText, TextWithoutWordsIsSetLineByLineFromTheTopOfTheImage) {
  // The 3 × 3 image drawn 559 square has its top at 700.5. The first baseline is 700.5 − 7.18 =
  // 693.32, and each further line is 12 points lower.
  const std::string image_line = "q 559 0 0 559 18 141.5 cm /Im0 Do Q\n";
  // Builds one expected text line: an absolute Tm at x 18, no horizontal scaling, and the escaped
  // string.
  const auto line = [](const char* y, const char* shown) {
    return std::string("1 0 0 1 18 ") + y + " Tm 100 Tz (" + shown + ") Tj\n";
  };
  const std::string first = "693.32", second = "681.32", third = "669.32", fourth = "657.32";
  const struct {
    const char* name;
    std::string text;
    std::string expected;  // between "BT 3 Tr\n/F1 10 Tf\n" and "ET\n"; empty: no text layer at all
  } cases[] = {
      {"empty", "", ""},
      {"only spaces", "   ", ""},
      {"only white space of all kinds", " \t\n\r\u00A0\u3000", ""},
      {"plain", "Hello world", line(first.c_str(), "Hello world")},
      {"leading and trailing spaces kept", "  indented ", line(first.c_str(), "  indented ")},
      {"parentheses and backslashes", "f(x) \\ (a)b)", line(first.c_str(), "f\\(x\\) \\\\ \\(a\\)b\\)")},
      {"line feed, carriage return and both end a line", "one\ntwo\r\nthree\rfour",
       line(first.c_str(), "one") + line(second.c_str(), "two") + line(third.c_str(), "three") +
           line(fourth.c_str(), "four")},
      {"blank lines keep their place", "first\n\n \t\nlast",
       line(first.c_str(), "first") + line(fourth.c_str(), "last")},
      {"latin letters and dashes", "\u00E9 \u00FC \u2014 \u20AC \u4E2D", line(first.c_str(), "\xE9 \xFC \x97 ? ?")},
      {"tab and no-break space", "a\tb\u00A0c", line(first.c_str(), "a b c")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same content-stream check covers every case: the image line, then a BT block only when
    // some text shows.
    const std::string content = content_of_first_page(write({solid_page(3, 3, c.text)}));
    EXPECT_EQ(content, image_line + (c.expected.empty() ? "" : "BT 3 Tr\n/F1 10 Tf\n" + c.expected + "ET\n"));
  }
}

// Every run of the page's text layer lies within the image's rectangle.
void expect_runs_inside(const std::vector<testing::TextRun>& runs, double x0, double y0, double x1, double y1) {
  // Coordinates are written to 0.001 point, so a run may overshoot an edge by rounding alone.
  constexpr double rounding = 0.002;
  for (const auto& r : runs) {
    EXPECT_GE(r.left(), x0 - rounding) << r.text.substr(0, 20);
    EXPECT_LE(r.right(), x1 + rounding) << r.text.substr(0, 20);
    EXPECT_GE(r.bottom(), y0 - rounding) << r.text.substr(0, 20);
    EXPECT_LE(r.top(), y1 + rounding) << r.text.substr(0, 20);
    EXPECT_EQ(r.mode, 3);
  }
}

TEST(WriterText, LinesTooLongOrTooManyAreFittedIntoTheImage) {
  std::string paragraph;
  while (paragraph.size() < 2000) paragraph += "Searchable words in a long line of text. ";
  // Drops the trailing space, so the joined rows compare exactly.
  paragraph.pop_back();
  std::string many_lines;
  for (int k = 0; k < 400; ++k) many_lines += "line " + std::to_string(k) + "\n";
  std::string short_lines = paragraph;
  // Puts a newline at every 81st position from 80, giving lines of 80 characters.
  for (std::size_t i = 80; i < short_lines.size(); i += 81) short_lines[i] = '\n';
  const std::string a_bit_too_wide = "A line of text whose width at ten points is a little more than the image has.";
  const struct {
    const char* name;
    std::string text;
    const char* separator;  // joins the rows shown into `joined`
    std::string joined;
  } cases[] = {
      {"400 lines", many_lines, "\n", many_lines.substr(0, many_lines.size() - 1)},
      {"2,000 characters in lines of 80", short_lines, "\n", short_lines},
      {"a line a little too wide is squeezed", a_bit_too_wide + a_bit_too_wide, "\n", a_bit_too_wide + a_bit_too_wide},
      // Squeezed to a tenth, readers would drop letters: wrapped at spaces instead.
      {"2,000 characters in one line are wrapped", paragraph, " ", paragraph},
      {"a word longer than two rows is cut", std::string(700, 'x'), "", std::string(700, 'x')},
  };
  // A wide page: the image is 559 × 139.75 points at 18, 351.125.
  for (const auto& c : cases) {
    // A 400 × 100 page is fitted to 559 × 139.75 points at (842 − 139.75) / 2 = 351.125, so its
    // top is at 490.875.
    SCOPED_TRACE(c.name);
    const auto runs = testing::text_runs(content_of_first_page(write({solid_page(400, 100, c.text)})));
    expect_runs_inside(runs, 18, 351.125, 577, 490.875);
    std::string joined;
    for (const auto& r : runs) {
      // Fitting may shrink the font below 10 points and squeeze it, but never below 50 percent
      // horizontal scaling.
      EXPECT_LE(r.size, 10);
      EXPECT_GE(r.scale, 50);
      joined += (&r == &runs.front() ? "" : c.separator) + r.text;
    }
    EXPECT_EQ(joined, c.joined);
  }
  // Squeezed to the image's width, never beyond it.
  const auto runs =
      testing::text_runs(content_of_first_page(write({solid_page(400, 100, a_bit_too_wide + a_bit_too_wide)})));
  // Two copies side by side are only a little too wide, so the writer squeezes them onto one run
  // instead of wrapping.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_LE(runs[0].width(), 559);
  EXPECT_GT(runs[0].width(), 558.8);
}

words::SharedPageWords words_of(std::vector<words::PageWord> list) {
  return std::make_shared<const words::PageWords>(std::move(list));
}

// A page of 559 × 806 pixels is drawn at one point per pixel at 18, 18, so
// a box at (left, top) in pixels lies at 18 + left, 824 - top in points.
PdfPage page_with_words(std::vector<words::PageWord> list, std::string text = "the page's text") {
  // 559 × 806 pixels exactly fill the fitting area at scale 1, so pixel boxes map to points by
  // adding 18 and flipping y about 824.
  PdfPage p = solid_page(559, 806, std::move(text));
  p.words = words_of(std::move(list));
  return p;
}

TEST(WriterWords, EachWordCoversItsBoxOnItsLinesBaseline) {
  const PdfPage page = page_with_words({
      {"Hello", 100, 200, 50, 20, 0},
      {"world", 160, 205, 45, 12, 0},
      {"Again", 100, 240, 60, 22, 1},
      {"(x)\\y", 170, 243, 30, 16, 1},
      {"na\u00EFve", 210, 240, 48, 20, 1},
  });
  const auto runs = testing::text_runs(content_of_first_page(write({page})));
  // Words and the spaces between the words of a line, in reading order.
  std::vector<std::string> shown;
  for (const auto& r : runs) shown.push_back(r.text);
  // Spaces are separate runs, and only between words of the same line. ï becomes its WinAnsi byte
  // 0xEF.
  EXPECT_EQ(shown, (std::vector<std::string>{"Hello", " ", "world", "Again", " ", "(x)\\y", " ", "na\xEFve"}));
  ASSERT_EQ(runs.size(), 8u);

  const struct {
    std::size_t run;
    double left, right, line_top, line_bottom;  // points
  } expected[] = {
      {0, 118, 168, 624, 604}, {2, 178, 223, 624, 604},                           // line 0 spans pixel rows 200..220
      {3, 118, 178, 584, 562}, {5, 188, 218, 584, 562}, {7, 228, 276, 584, 562},  // rows 240..262
  };
  constexpr double tolerance = 0.005;  // coordinates are written to 0.001 point
  for (const auto& e : expected) {
    const auto& r = runs[e.run];
    SCOPED_TRACE(r.text);
    EXPECT_NEAR(r.left(), e.left, tolerance);
    EXPECT_NEAR(r.right(), e.right, tolerance);
    EXPECT_NEAR(r.top(), e.line_top, tolerance);
    EXPECT_NEAR(r.bottom(), e.line_bottom, tolerance);
    EXPECT_EQ(r.mode, 3);
  }
  // Each space fills the gap to the next word exactly.
  for (const std::size_t space : {1u, 4u, 6u}) {
    EXPECT_NEAR(runs[space].left(), runs[space - 1].right(), tolerance);
    EXPECT_NEAR(runs[space].right(), runs[space + 1].left(), tolerance);
    EXPECT_EQ(runs[space].y, runs[space + 1].y);
  }
}

TEST(WriterWords, TheTextLayerFormat) {
  // One line two pixels high: Helvetica's 0.925 em from ascender to descender
  // makes that 2 / 0.925 points.
  const PdfPage page = page_with_words({{"ab", 0, 0, 10, 2, 0}, {"c", 12, 0, 5, 2, 0}});
  // The font size is 2 / 0.925 = 2.162. The baseline is 824 − 0.718 × 2.162 = 822.448. "ab" is
  // 1.112 em, or 2.404 points, stretched to 10 (415.948 %). The space (0.278 em) fills the 2-point
  // gap at 332.759 %, and "c" (0.5 em) fills 5 points at 462.535 %.
  EXPECT_EQ(content_of_first_page(write({page})),
            "q 559 0 0 806 18 18 cm /Im0 Do Q\n"
            "BT 3 Tr\n"
            "/F1 2.162 Tf\n"
            "1 0 0 1 18 822.448 Tm 415.948 Tz (ab) Tj 332.759 Tz ( ) Tj\n"
            "1 0 0 1 30 822.448 Tm 462.535 Tz (c) Tj\n"
            "ET\n");
}

// Ten words of 40 × 20 pixels, 45 apart, along a line turned by `degrees`
// (clockwise as seen) about the page's top left corner, as the recogniser's
// boxes come back on a page scanned askew: each centred on its word.
std::vector<words::PageWord> turned_line(double degrees, double level_y, std::uint32_t line) {
  // Degrees to radians. Each word's level position (x, level_y) is rotated about the origin, and
  // its 40 × 20 box is centred on the result.
  const double a = degrees * 0.017453292519943295;
  std::vector<words::PageWord> list;
  for (int k = 0; k < 10; ++k) {
    const double x = 60 + 45 * k, cx = x * std::cos(a) - level_y * std::sin(a),
                 cy = x * std::sin(a) + level_y * std::cos(a);
    list.push_back({"w" + std::to_string(k), cx - 20, cy - 10, 40, 20, line, degrees});
  }
  return list;
}

// The vertical middle of each word's run, in page pixels, and its true one.
std::vector<std::pair<double, double>> placed_and_true(const std::vector<words::PageWord>& list) {
  PdfPage page = page_with_words(list);
  std::vector<std::pair<double, double>> out;
  std::size_t k = 0;
  for (const auto& r : testing::text_runs(content_of_first_page(write({page})))) {
    if (r.text == " ") continue;
    // Converts the run's vertical middle back to page pixels (824 − points). The true middle is
    // the box top plus half its 20-pixel height.
    out.emplace_back(824 - (r.top() + r.bottom()) / 2, list[k].top + 10);
    EXPECT_NEAR(r.left(), 18 + list[k].left, 0.005) << r.text;  // across, always its own place
    EXPECT_NEAR(r.top() - r.bottom(), 20, 0.005) << r.text;
    ++k;
  }
  EXPECT_EQ(k, list.size());
  return out;
}

// A turned line's words follow its slope within a band of 0.48 of its font
// size (20 / 0.925 pixels here) about its middle, so that readers keep them
// one line; the band narrows near another line.
TEST(WriterWords, ATurnedLineFollowsItsSlopeWithinTheBandReadersKeepAsOneLine) {
  // 0.48 × 21.62 ≈ 10.38 pixels.
  const double band = 0.48 * 20 / 0.925;
  // 1°: the 405 pixels of the line fall 7.1, inside the band (10.4): every word exact.
  for (const auto& [placed, truth] : placed_and_true(turned_line(1.0, 300, 0))) EXPECT_NEAR(placed, truth, 0.005);
  for (const double degrees : {4.0, -4.0}) {
    SCOPED_TRACE(degrees);
    const auto words = placed_and_true(turned_line(degrees, 300, 0));
    // The band is centred between the first and last words' true middles.
    const double middle = (words.front().second + words.back().second) / 2;
    double lowest = 1e9, highest = -1e9;
    for (const auto& [placed, truth] : words) {
      lowest = std::min(lowest, placed);
      highest = std::max(highest, placed);
      // Exact inside the band, held at its edge outside it.
      EXPECT_NEAR(placed, std::clamp(truth, middle - band / 2, middle + band / 2), 0.005);
    }
    // At ±4° the line falls 405 × sin 4° ≈ 28 pixels, well beyond the band. The outer words are
    // held at both edges, so the spread equals the band.
    EXPECT_NEAR(highest - lowest, band, 0.01);
  }
  // A second line 18 pixels below: the band keeps 0.55 font sizes clear of it.
  auto two_lines = turned_line(4.0, 300, 0);
  for (auto& w : turned_line(4.0, 318, 1)) two_lines.push_back(w);
  const auto words = placed_and_true(two_lines);
  // 18 − 0.55 × 21.62 ≈ 6.11. The first line's words may spread only that far toward the second,
  // so its first and last differ by the narrowed band.
  const double narrowed = 18 - 0.55 * 20 / 0.925;
  EXPECT_NEAR(words[0].first - words[9].first, -narrowed, 0.01);
  // A turn that is no skew (beyond 10°, or not a number) leaves the boxes as
  // they are, on one level line: exactly the layer of a level page.
  auto level = turned_line(0.0, 300, 0);
  const std::string expected = content_of_first_page(write({page_with_words(level)}));
  for (const double foreign : {12.0, -30.0, std::numeric_limits<double>::quiet_NaN()}) {
    for (auto& w : level) w.line_angle = foreign;
    EXPECT_EQ(content_of_first_page(write({page_with_words(level)})), expected) << foreign;
  }
}

TEST(WriterWords, WordsOutsideThePageAreCutOrLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // "over the right edge" and "last" overrun the 559 × 806 page and are cut. "above the top" is
  // cut at row 0. Zero width, an unknown left, a blank word and a box starting past the right edge
  // are dropped.
  const PdfPage page = page_with_words({
      {"inside", 10, 10, 40, 10, 0},
      {"over the right edge", 540, 10, 100, 10, 0},
      {"off the page", 600, 10, 30, 10, 0},
      {"above the top", 10, -5, 40, 10, 1},
      {"no size", 10, 50, 0, 10, 2},
      {"unknown place", nan, 60, 20, 10, 3},
      {" \t ", 10, 70, 20, 10, 4},
      {"last", 10, 790, 40, 30, 5},
  });
  const auto runs = testing::text_runs(content_of_first_page(write({page})));
  std::vector<std::string> words;
  for (const auto& r : runs)
    if (r.text != " ") words.push_back(r.text);
  EXPECT_EQ(words, (std::vector<std::string>{"inside", "over the right edge", "above the top", "last"}));
  expect_runs_inside(runs, 18, 18, 577, 824);
}

TEST(WriterWords, LineBreaksInsideAWordBecomeSpacesAndTouchingWordsStillGetASpace) {
  // The boxes overlap: the first runs from 10 to 70 and the next starts at 65.
  const PdfPage page = page_with_words({{"one\rtwo", 10, 10, 60, 10, 0}, {"next", 65, 10, 30, 10, 0}});
  const auto runs = testing::text_runs(content_of_first_page(write({page})));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "one two");
  EXPECT_EQ(runs[1].text, " ");
  // The boxes overlap: the first word ends early, leaving the least gap a
  // reader takes for a space, 0.1 of the font size.
  EXPECT_NEAR(runs[1].width(), 0.1 * runs[1].size, 0.005);
  EXPECT_NEAR(runs[1].right(), runs[2].left(), 0.005);
  // The first word keeps its start at 18 + 10. The next also keeps its start, at 18 + 65.
  EXPECT_NEAR(runs[0].left(), 28, 0.005);
  EXPECT_EQ(runs[2].text, "next");
  EXPECT_NEAR(runs[2].left(), 83, 0.005);
}

TEST(WriterWords, TheTextDecidesWhetherThereIsALayerAndTheWordsWhatItHolds) {
  const std::vector<words::PageWord> list = {{"Scanned", 10, 10, 60, 10, 0}};
  const struct {
    const char* name;
    PdfPage page;
    std::vector<std::string> shown;  // empty: no text layer at all
  } cases[] = {
      // A page whose text was dropped by an edit has no layer, even if words came along.
      {"blank text with words", page_with_words(list, " "), {}},
      {"text with words", page_with_words(list, "Scanned"), {"Scanned"}},
      {"text with an empty word list", page_with_words({}, "Fallback text"), {"Fallback text"}},
      {"text whose words are all unusable", page_with_words({{"gone", 900, 10, 5, 5, 0}}, "Fallback"), {"Fallback"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = content_of_first_page(write({c.page}));
    // When there is a layer, BT must follow the image line directly. When there is none, BT must
    // not appear at all.
    EXPECT_EQ(content.find("BT"), c.shown.empty() ? std::string::npos : content.find('\n') + 1);
    std::vector<std::string> shown;
    for (const auto& r : testing::text_runs(content)) shown.push_back(r.text);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(WriterWords, TheVisibleSwitchOnlyChangesTheRenderingMode) {
  // One page uses the word layer and one the line-by-line fallback, so both paths are covered.
  const std::vector<PdfPage> pages{page_with_words({{"Seen", 10, 10, 60, 10, 0}}), solid_page(4, 4, "seen\ntoo")};
  std::string hidden = as_string(write_searchable_pdf(pages));
  const std::string shown = as_string(write_searchable_pdf(pages, {zlib_level6(), 0, true}));
  // Switching every invisible mode to mode 0 in the hidden file must give the visible file byte
  // for byte.
  for (std::size_t at; (at = hidden.find("BT 3 Tr")) != std::string::npos;) hidden.replace(at, 7, "BT 0 Tr");
  EXPECT_EQ(shown, hidden);
}

TEST(WriterThreads, OutputDoesNotDependOnTheNumberOfThreads) {
  std::vector<PdfPage> pages;
  for (unsigned k = 0; k < 9; ++k) pages.push_back(patterned_page(40 + 13 * k, 30 + 7 * k, k + 1));
  // One byte for a pixel that needs three, so a left-out page sits among the threaded pages.
  pages.insert(pages.begin() + 3, PdfPage{{1}, 1, 1, "left out"});
  const auto serial = write_searchable_pdf(pages, {zlib_level6(), 1});
  for (const unsigned threads : {2u, 3u, 16u, 0u}) {
    EXPECT_EQ(write_searchable_pdf(pages, {zlib_level6(), threads}), serial) << threads << " threads";
  }
}

TEST(WriterCompressor, FailedCompressionKeepsThePixelsUncompressed) {
  // The bound gives 64 bytes of room, but the compression returns 0 bytes. The page then keeps its
  // raw pixels.
  const Compressor failing{[](std::size_t n) { return n + 64; },
                           [](std::span<const std::uint8_t>, std::span<std::uint8_t>) { return std::size_t{0}; }};
  const PdfPage page = patterned_page(5, 4, 3);
  const std::vector<PdfPage> pages{page};
  const std::string file = as_string(write_searchable_pdf(pages, {failing, 1}));
  const Layout l = read_layout(file);
  const auto image = stream(object(file, l, 3));
  EXPECT_EQ(image.dict,
            "<< /Length 60 /Type /XObject /Subtype /Image /Width 5 /Height 4 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8 >>");
  EXPECT_EQ(image.data, std::string(page.rgb.begin(), page.rgb.end()));
}

// The same page lent as RGBA, its alpha bytes anything.
PdfPage lent_as_rgba(const PdfPage& page, std::vector<std::uint8_t>& rgba) {
  // The lent page points into the caller's buffer, so the buffer must outlive it. The test keeps
  // one buffer per page for that reason.
  rgba.clear();
  for (std::size_t i = 0; i < page.rgb.size(); i += 3) {
    rgba.insert(rgba.end(), page.rgb.begin() + static_cast<long>(i), page.rgb.begin() + static_cast<long>(i + 3));
    // Alpha bytes come from i * 7, which differs from pixel to pixel, so a writer that used them
    // would change the output.
    rgba.push_back(static_cast<std::uint8_t>(i * 7));
  }
  PdfPage lent = page;
  // Clears rgb so that the page is given only as RGBA.
  lent.rgb.clear();
  lent.rgba = rgba;
  return lent;
}

TEST(WriterRgba, PagesLentAsRgbaGiveTheSameFileAsRgbIncludingFailuresAndBadSizes) {
  std::vector<PdfPage> rgb_pages;
  for (unsigned k = 0; k < 4; ++k) rgb_pages.push_back(patterned_page(30 + 11 * k, 20 + 5 * k, k + 1));
  std::vector<std::vector<std::uint8_t>> buffers(rgb_pages.size());
  std::vector<PdfPage> rgba_pages;
  for (std::size_t k = 0; k < rgb_pages.size(); ++k) rgba_pages.push_back(lent_as_rgba(rgb_pages[k], buffers[k]));
  // One page one pixel short either way: left out, keeping its index.
  rgb_pages[1].rgb.resize(rgb_pages[1].rgb.size() - 3);
  // The same one pixel short in either form: 3 bytes of RGB or 4 of RGBA.
  rgba_pages[1].rgba = rgba_pages[1].rgba.first(rgba_pages[1].rgba.size() - 4);
  EXPECT_EQ(write(rgba_pages), write(rgb_pages));
  const Compressor failing{[](std::size_t n) { return n + 64; },
                           [](std::span<const std::uint8_t>, std::span<std::uint8_t>) { return std::size_t{0}; }};
  // With failed compression the raw pixels are stored, so the RGBA pages must be converted to the
  // same RGB bytes.
  EXPECT_EQ(write_searchable_pdf(rgba_pages, {failing, 2}), write_searchable_pdf(rgb_pages, {failing, 2}));
}

TEST(WriterCompressor, OutOfMemoryInAWorkerReachesTheCaller) {
  const Compressor throwing{[](std::size_t n) { return n; },
                            [](std::span<const std::uint8_t> in, std::span<std::uint8_t>) -> std::size_t {
                              // Only the 7 × 7 page (147 bytes) throws. The others report failure
                              // and are stored raw, so the exception must come from one of three
                              // workers and reach the caller.
                              if (in.size() == 3 * 7 * 7) throw std::bad_alloc();
                              return 0;
                            }};
  std::vector<PdfPage> pages;
  for (std::uint32_t s = 3; s < 12; ++s) pages.push_back(solid_page(s, s));
  EXPECT_THROW(write_searchable_pdf(pages, {throwing, 3}), std::bad_alloc);
}

}  // namespace
}  // namespace pdf
