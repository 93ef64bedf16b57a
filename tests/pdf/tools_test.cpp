// Files from the writer read by real PDF tools: qpdf checks the structure,
// pdftotext finds the invisible text where the layout puts it, pdftoppm
// draws the image where the layout puts it and the text not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/writer.h"
#include "poppler_tools.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;

using testing::Outcome;
using testing::run;

class PdfTools : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of the string's own buffer, so the template must be a writable
  // std::string and not a literal. If it fails, the ASSERT returns from this function and dir_
  // stays empty.
  static void SetUpTestSuite() {
    std::string templ = (fs::temp_directory_path() / "pdf-tools-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  // Removes the directory with every PDF and PPM the suite wrote, once after the last test.
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Writes with zlib level 6, a thread count of 0 and the given visible-text switch, in that order
  // in the options braces. A name used twice overwrites the earlier file. The returned path is
  // what gets quoted into the tool commands.
  static std::string save(const std::string& name, const std::vector<PdfPage>& pages, bool visible_text = false) {
    const auto bytes = write_searchable_pdf(pages, {zlib_level6(), 0, visible_text});
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Shared by every test of the suite and set once in SetUpTestSuite, so tests must pick distinct
  // file names unless they mean to overwrite.
  static fs::path dir_;
};
fs::path PdfTools::dir_;

// std::size_t{width} makes the product size_t before multiplying, so a 4000 × 4000 page does not
// overflow 32 bits.
PdfPage page(std::uint32_t width, std::uint32_t height, std::string text = {}) {
  PdfPage p{std::vector<std::uint8_t>(std::size_t{width} * height * 3), width, height, std::move(text)};
  // Fills the pixels with i * 7 + i / 3, truncated to a byte, so the image is not flat. For
  // example i = 0 gives 0, i = 1 gives 7 and i = 3 gives 22.
  for (std::size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  return p;
}

// The path is wrapped in single quotes for the shell. Both the exit status and qpdf's success
// sentence are required, so a warning that still exits 0 would show up through the message check.
void expect_qpdf_accepts(const std::string& path) {
  const Outcome r = run("qpdf --check '" + path + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("No syntax or stream encoding errors found"), std::string::npos) << r.out;
}

// Each case is written to its own file and checked by qpdf alone. Nothing here looks at the text
// or the image.
TEST_F(PdfTools, QpdfAcceptsEveryKindOfDocument) {
  std::vector<PdfPage> twenty;
  // Sizes grow with k, from 50 × 80 up to 753 × 289 for k = 19, so no two pages share a size.
  for (std::uint32_t k = 0; k < 20; ++k)
    twenty.push_back(page(50 + 37 * k, 80 + 11 * k, "Page " + std::to_string(k + 1)));
  // Mixes PDF string delimiters and escapes, all three line endings, a tab, a NUL, a DEL, Latin
  // and typographic characters, CJK, an emoji, byte sequences that are not valid UTF-8, and PDF
  // keywords. If any of it reached the file unescaped, the structure would break.
  const std::string every_special =
      std::string("( ) \\ (( )) \\\\ \\( trailing\\ \n line\r\n crlf \t tab ", 50) + std::string(1, '\0') +
      " nul \x7F del \u0085 \u00A0 nbsp \u00E9\u00FC\u00DF \u2013\u2014\u2018\u2019\u201C\u201D\u2022\u2026 "
      "\u20AC \u4E2D\u6587 \U0001F600 \xED\xA0\x80 lone \xFF\xC3 bad %comment endstream endobj";
  // The left-out pages case puts a 3-byte buffer on a 2 × 2 page and an empty 0 × 0 page around
  // one good page, so the file must stay valid around pages the writer drops.
  const struct {
    const char* name;
    std::vector<PdfPage> pages;
  } cases[] = {
      {"empty", {}},
      {"one page", {page(2480, 3508, "A scanned page")}},
      {"twenty pages", twenty},
      {"odd sizes", {page(1, 1, "dot"), page(1, 4000, "line"), page(4000, 1, "row"), page(7, 13), page(3, 2, " ")}},
      {"special characters", {page(20, 20, every_special)}},
      {"left-out pages", {PdfPage{{1, 2, 3}, 2, 2, "short"}, page(9, 9, "kept"), PdfPage{{}, 0, 0, "empty"}}},
  };
  // Numbers the files so that each case keeps its own file for inspection.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_qpdf_accepts(save("check-" + std::to_string(n++) + ".pdf", c.pages));
  }
}

// Extracts one page at a time with -f and -l. Each page must hold its own text and none of the
// others', which catches text written onto the wrong page or onto every page.
TEST_F(PdfTools, PdftotextFindsEachPagesText) {
  const std::vector<std::string> texts = {"First page about invoices", "  Zweite Seite: caf\u00E9 \u00FCber na\u00EFve",
                                          "Third (page) \\ with \u2014 dash"};
  std::vector<PdfPage> pages;
  for (const auto& t : texts) pages.push_back(page(120, 160, t));
  const std::string path = save("text.pdf", pages);
  // The second expected text leaves out the two leading spaces. The substring check then passes
  // whether or not pdftotext keeps them.
  const std::vector<std::string> expected = {
      "First page about invoices", "Zweite Seite: caf\u00E9 \u00FCber na\u00EFve", "Third (page) \\ with \u2014 dash"};
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    // "-" sends the text to standard output, which run captures in r.out.
    const Outcome r = run("pdftotext -enc UTF-8 -f " + n + " -l " + n + " '" + path + "' -");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(expected[k]), std::string::npos) << "page " << n << " gave: " << r.out;
    for (std::size_t other = 0; other < pages.size(); ++other) {
      if (other != k) {
        EXPECT_EQ(r.out.find(expected[other]), std::string::npos) << "page " << n;
      }
    }
  }
}

// The defaulted == and the << operator below let gtest compare two colours and print them when
// they differ.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << '(' << c.r << ',' << c.g << ',' << c.b << ')'; }

struct Ppm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  // Pixels are row-major, 3 bytes each. For example (x 1, y 2) in a 595-wide image starts at byte
  // (2 × 595 + 1) × 3 = 3573.
  Rgb at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
};

// Reads the P6 header as whitespace-separated tokens. The single in.get() consumes the one
// whitespace byte after maxval, so the binary data is read from its first byte.
Ppm read_ppm(const std::string& path) {
  Ppm p;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  in.get();
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxval, 255);
  // Sized from the header, so a short file is caught by the stream state below and not by the
  // buffer size.
  p.pixels.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size()));
  EXPECT_TRUE(in) << "short PPM file";
  return p;
}

TEST_F(PdfTools, PdftoppmDrawsTheImageFittedAndCentredAndTheTextInvisible) {
  // 100 × 100 quadrants: red, blue on top; green, black below. At 72 dpi
  // one point is one pixel: the image spans x 18..577 and, from the top,
  // y 141.5..700.5.
  PdfPage quadrants{std::vector<std::uint8_t>(100 * 100 * 3), 100, 100,
                    "Invisible text that must not show up anywhere on the page"};
  // Rows 0..49 are the upper pair and columns 0..49 the left one. The same function is reused
  // below as the reference for the rendered text rows.
  const auto colour = [](int x, int y) {
    return y < 50 ? (x < 50 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}) : (x < 50 ? Rgb{0, 255, 0} : Rgb{0, 0, 0});
  };
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const Rgb c = colour(x, y);
      // Same row-major layout as Ppm::at: 100 pixels of 3 bytes per row.
      std::uint8_t* px = &quadrants.rgb[(static_cast<std::size_t>(y) * 100 + x) * 3];
      px[0] = static_cast<std::uint8_t>(c.r);
      px[1] = static_cast<std::uint8_t>(c.g);
      px[2] = static_cast<std::uint8_t>(c.b);
    }
  }
  // A second 10 × 10 page is added, but -f 1 -l 1 renders only the first. -singlefile writes
  // prefix.ppm without a page-number suffix, and -r 72 makes one pixel per point, so A4 comes out
  // 595 × 842.
  const auto render = [&](const std::string& name, bool visible_text) {
    const std::string path = save(name + ".pdf", {quadrants, page(10, 10)}, visible_text);
    const std::string prefix = (dir_ / name).string();
    const Outcome r = run("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + prefix + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    return read_ppm(prefix + ".ppm");
  };
  const Ppm img = render("render", false);
  // Asserted, not expected, because the samples below index pixels by these dimensions.
  ASSERT_EQ(img.width, 595);
  ASSERT_EQ(img.height, 842);

  // Quadrant centres follow from the 559-point image at 18, 141.5. Left and right are 18 + 139.75
  // ≈ 158 and 18 + 419.25 ≈ 438. Top and bottom are 141.5 + 139.75 ≈ 281 and 141.5 + 419.25 ≈ 561.
  // The margin samples lie 3 to 4 pixels outside the image.
  const Rgb white{255, 255, 255};
  const struct {
    const char* where;
    int x, y;
    Rgb expected;
  } samples[] = {
      {"top left quadrant", 158, 281, {255, 0, 0}},
      {"top right quadrant", 438, 281, {0, 0, 255}},
      {"bottom left quadrant", 158, 561, {0, 255, 0}},
      {"bottom right quadrant", 438, 561, {0, 0, 0}},
      {"just inside the top left corner", 20, 144, {255, 0, 0}},
      {"just inside the bottom right corner", 574, 698, {0, 0, 0}},
      {"left margin", 15, 421, white},
      {"right margin", 580, 421, white},
      {"above the image", 297, 138, white},
      {"below the image", 297, 704, white},
  };
  for (const auto& s : samples) EXPECT_EQ(img.at(s.x, s.y), s.expected) << s.where;

  // The text's one line lies in the rows 142 to 152 from the top, across both
  // upper quadrants: mode 3 leaves them as the image has them, and the
  // visible switch does draw it there.
  const auto strokes_in_text_rows = [&](const Ppm& p) {
    // Scans rows 143..151 and columns 20..574. Columns 296..299, around the red-to-blue boundary
    // at 297.5, are skipped because antialiasing blends the two there. Each pixel is compared with
    // the pure red (colour(0, 0)) or blue (colour(99, 0)) its quadrant should have.
    int differing = 0;
    for (int y = 143; y < 152; ++y)
      for (int x = 20; x < 575; ++x)
        if (x < 296 || x > 299) differing += p.at(x, y) != colour(x < 297 ? 0 : 99, 0);
    return differing;
  };
  EXPECT_EQ(strokes_in_text_rows(img), 0);
  // With rendering mode 0 the glyphs are painted, so many pixels in those rows must change. More
  // than 200 leaves room for font rasterisation differences.
  EXPECT_GT(strokes_in_text_rows(render("visible", true)), 200);
}

// A white A4 page at 300 dpi, as the scanner delivers it: 0.2254 points per
// pixel, drawn at 18, 25.64.
PdfPage a4_page(std::vector<words::PageWord> list, std::string text) {
  // 0xFF in every byte makes the page white, so only the text layer matters for these tests.
  PdfPage p{std::vector<std::uint8_t>(std::size_t{2480} * 3508 * 3, 0xFF), 2480, 3508, std::move(text)};
  p.words = std::make_shared<const words::PageWords>(std::move(list));
  return p;
}

// Every character the text layer can show, in words of up to eight.
std::vector<std::string> every_character_words() {
  std::vector<std::string> characters;
  // 94 printable ASCII characters, each one byte.
  for (char32_t c = 0x21; c <= 0x7E; ++c) characters.push_back(std::string(1, static_cast<char>(c)));
  for (char32_t c = 0xA1; c <= 0xFF; ++c) {
    if (c == 0xAD) continue;  // a soft hyphen is not shown
    // Two-byte UTF-8 for 0xA1..0xFF: a lead byte of 0xC2 or 0xC3 and a continuation byte. For
    // example 0xE9 becomes C3 A9.
    characters.push_back({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
  }
  for (const char* c : {"\u2013", "\u2014", "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2026"})
    characters.push_back(c);
  std::vector<std::string> words;
  for (std::size_t k = 0; k < characters.size(); ++k) {
    // Starts a new word at every eighth character. The 196 characters give 24 words of eight and a
    // last word of four.
    if (k % 8 == 0) words.emplace_back();
    words.back() += characters[k];
  }
  return words;
}

TEST_F(PdfTools, PdftotextFindsEachWordAtItsBoxInReadingOrder) {
  // Lines of words in boxes of varied widths and gaps; each character of the
  // font appears once, so that a wrong width in the writer's table shows up
  // as a box that ends in the wrong place.
  const std::vector<std::string> texts = every_character_words();
  std::vector<words::PageWord> list;
  std::string text;
  double left = 300;
  std::uint32_t line = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // Box widths cycle through 150, 187, 224, 261 and 298 pixels, so the writer must stretch each
    // word to a different width.
    const double width = 150 + 37.0 * static_cast<double>(k % 5);
    // A word that would end past pixel 2200 starts a new line at 300. The text gets a newline
    // there and a space between words on a line, matching what pdftotext should give back.
    if (left + width > 2200) {
      left = 300;
      ++line;
      text += '\n';
    } else if (k > 0) {
      text += ' ';
    }
    // The top shifts by 0 to 2 pixels with k % 3, so boxes on one line are not aligned. The
    // expected vertical extent below is the whole line's, not the box's own.
    list.push_back({texts[k], left, 400 + 90.0 * line + static_cast<double>(k % 3), width, 50, line});
    text += texts[k];
    // Gaps between boxes vary from 25 to 55 pixels with k % 4.
    left += width + 25 + 10.0 * static_cast<double>(k % 4);
  }
  const std::string path = save("words.pdf", {a4_page(list, text)});
  expect_qpdf_accepts(path);

  const auto found = testing::found_words(path, 1);
  ASSERT_EQ(found.size(), list.size());
  // 559 / 2480 points per pixel. top0 is the image's top measured down from the page top: 842 −
  // (25.64 + 790.71) ≈ 25.64, equal to the bottom margin because the image is centred.
  const double scale = 559.0 / 2480, x0 = 18, top0 = 842 - (25.642741935483855 + 3508 * scale);
  for (std::size_t k = 0; k < list.size(); ++k) {
    SCOPED_TRACE(list[k].text);
    EXPECT_EQ(found[k].text, list[k].text);
    // Every word of a line reaches from the line's highest box top to its lowest box bottom. That
    // is why the expected y_min and y_max come from the whole line.
    double line_top = 1e9, line_bottom = 0;
    for (const auto& w : list) {
      if (w.line != list[k].line) continue;
      line_top = std::min(line_top, w.top);
      line_bottom = std::max(line_bottom, w.top + w.height);
    }
    // Readers show two decimals at most; the layout is exact to far less.
    EXPECT_NEAR(found[k].x_min, x0 + list[k].left * scale, 0.02);
    EXPECT_NEAR(found[k].x_max, x0 + (list[k].left + list[k].width) * scale, 0.02);
    EXPECT_NEAR(found[k].y_min, top0 + line_top * scale, 0.02);
    EXPECT_NEAR(found[k].y_max, top0 + line_bottom * scale, 0.02);
  }
  // The plain text is the page's text: words apart, lines in order.
  std::string extracted = testing::extracted_text(path, 1);
  // Drops the trailing newlines and the form feed that pdftotext appends after a page.
  extracted.erase(extracted.find_last_not_of("\n\f") + 1);
  EXPECT_EQ(extracted, text);
}

// A page with text and no word list falls back to the writer's line-by-line layer. Both texts are
// at least 2000 characters, so their lines must be wrapped or squeezed to fit.
TEST_F(PdfTools, TextWithoutWordsIsFoundWhole) {
  std::string lines, one_line;
  for (int k = 0; one_line.size() < 2000; ++k) one_line += "word" + std::to_string(k) + " ";
  for (int k = 0; lines.size() < 2000; ++k)
    lines += (k % 9 == 8 ? "line" : "text") + std::to_string(k) + (k % 9 == 8 ? "\n" : " ");
  for (const std::string& text : {lines, one_line}) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string path = save("fallback.pdf", {page(2480, 3508, text)});
    expect_qpdf_accepts(path);
    const auto found = testing::found_words(path, 1);
    std::vector<std::string> expected, got;
    // Splits on spaces and newlines and skips empty pieces, such as the one after the trailing
    // space. When find_first_of returns npos, end becomes text.size() and the loop stops.
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = std::min(text.find_first_of(" \n", at), text.size());
      if (end > at) expected.push_back(text.substr(at, end - at));
    }
    for (const auto& w : found) {
      got.push_back(w.text);
      // Every found box must lie on the 595 × 842 page, whatever the wrapping did.
      EXPECT_GE(w.x_min, 0);
      EXPECT_LE(w.x_max, 595);
      EXPECT_GE(w.y_min, 0);
      EXPECT_LE(w.y_max, 842);
    }
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace pdf
