// Previews of files the tests make: the category read from content, the
// first page of a PDF, a text page, and clean, quick failures for files that
// are damaged, locked, empty, lying or not files at all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "files.h"
#include "thumbnail/category.h"
#include "thumbnail/pdf_page.h"
#include "thumbnail/text_page.h"
#include "thumbnail/thumbnail.h"

namespace thumbnail::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Channels are held as int so that sums such as r + g + b, which reach 765, can be compared
// without 8-bit wraparound.
struct Rgba {
  int r, g, b, a;
};
// Reads the pixel at column x, row y of a top-down, row-major RGBA buffer with four bytes per
// pixel. x and y must lie inside the image. For width 509, pixel (254, 180) starts at byte (180 ×
// 509 + 254) × 4 = 367,496.
Rgba pixel(const PreviewImage& image, std::uint32_t x, std::uint32_t y) {
  // y is widened to size_t before the multiply, so the offset of a large image does not overflow
  // 32 bits.
  const auto* p = image.rgba->data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Pixels darker than mid grey.
std::size_t dark_pixels(const PreviewImage& image) {
  std::size_t dark = 0;
  for (std::size_t i = 0; i < image.rgba->size(); i += 4) {
    // Each step looks at one pixel's red, green and blue and skips alpha. The comparison yields 0
    // or 1, so a pixel counts when its sum is below 384: grey 127 sums to 381 and counts, while
    // grey 128 sums to 384 and does not.
    dark += (*image.rgba)[i] + (*image.rgba)[i + 1] + (*image.rgba)[i + 2] < 3 * 128;
  }
  return dark;
}

// Counts the threads of this process whose kernel name equals `name`, by reading the comm file
// under each entry of /proc/self/task. The stream reads one word, so the name must not hold a
// space. A thread that ends before its file is read leaves comm empty and is not counted.
int threads_named(std::string_view name) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::ifstream(task.path() / "comm") >> comm;
    n += comm == name;
  }
  return n;
}

// The first page fills from y = 421 upward over 421 points. PDF coordinates start at the
// bottom-left, so that is the upper half of the 842-point page.
Bytes two_page_pdf() {
  // Page 1 portrait, red over its top half; page 2 landscape, all blue.
  return pdf({PdfPage{595, 842, "1 0 0 rg 0 421 595 421 re f\n", 0, std::nullopt}, filled_page(842, 595, "0 0 1")});
}

// Each row writes a file whose name or extension disagrees with its content where possible, and
// expects category_for_path to answer by content. Paths that are not regular files, or that do not
// exist, must come out as Other.
TEST(Category, ComesFromTheContentNotTheName) {
  Folder folder;
  // The PDF follows a line of text, so the expected Pdf answer requires the signature to be found
  // after leading bytes, not only at offset 0.
  Bytes junk_then_pdf = text("garbage from a mail gateway\n");
  const Bytes one_page = pdf({filled_page(200, 200, "0 0 0")});
  junk_then_pdf.insert(junk_then_pdf.end(), one_page.begin(), one_page.end());
  // 512 bytes of (i × 37 + 11) mod 256. Because 37 is odd, this runs through all 256 byte values
  // twice, controls included. Even though the file is named .txt, it must still be Other.
  Bytes binary(512);
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // This is UTF-16 little-endian with a byte-order mark. The length is given explicitly because
  // the string holds NUL bytes that would otherwise end it. The table expects such text to be
  // Other, not Text.
  const std::string utf16("\xff\xfeH\0e\0l\0l\0o\0", 12);
  // A named pipe with no writer. A blocking open for reading would wait for one, so classifying it
  // must not wait on it.
  mkfifo(folder.path("fifo").c_str(), 0600);

  // Rows are (case name, path, expected category). The folder itself, /dev/zero and a path never
  // written stand for a directory, a device and a missing file.
  const std::vector<std::tuple<std::string, std::string, Category>> table = {
      {"pdf", folder.write("report.pdf", two_page_pdf()), Category::Pdf},
      {"pdf after a few bytes", folder.write("mail.bin", junk_then_pdf), Category::Pdf},
      {"png named pdf", folder.write("lies.pdf", png(8, 8)), Category::Image},
      {"jpeg without extension", folder.write("photo", jpeg_with_orientation(16, 8, 1)), Category::Image},
      {"netpbm", folder.write("scan.pnm", text("P6\n1 1\n255\n\x01\x02\x03")), Category::Image},
      {"utf-8 text named png",
       folder.write("notes.png", text("Gr\xc3\xbc\xc3\x9f"
                                      "e\n\tund mehr\r\n")),
       Category::Text},
      {"latin-1 text",
       folder.write("old.txt", text("Stra\xdf"
                                    "e \xe9t\xe9\n")),
       Category::Text},
      {"binary named txt", folder.write("program.txt", binary), Category::Other},
      {"utf-16 text", folder.write("wide.txt", text(utf16)), Category::Other},
      {"empty", folder.write("empty.pdf", {}), Category::Other},
      {"folder", folder.path(""), Category::Other},
      {"fifo", folder.path("fifo"), Category::Other},
      {"device", "/dev/zero", Category::Other},
      {"missing", folder.path("missing.pdf"), Category::Other},
  };
  for (const auto& [name, path, category] : table) {
    // Category names are compared rather than enum values, so a failure prints readable
    // categories.
    EXPECT_EQ(category_name(category_for_path(path)), category_name(category)) << name;
  }
}

// Expected sizes keep the page's aspect with its longer side at 720. A4 is 595 × 842 points, and
// 595 × 720 / 842 ≈ 508.8 gives 509. Letter gives 612 × 720 / 792 ≈ 556.4, so 556. /Rotate 90
// swaps A4 to 720 × 509. The 2000 × 10 strip gives 3.6, hence 4 within the tolerance.
TEST(Pdf, FirstPageFitsTheSizeKeepingItsAspect) {
  Folder folder;
  const struct {
    std::string name;
    Bytes file;
    // The tolerance allows either rounding of the scaled side.
    std::uint32_t width, height;  // expected, each ±1
  } table[] = {
      {"portrait A4 of two pages", two_page_pdf(), 509, 720},
      {"landscape letter", pdf({filled_page(792, 612, "1 0 0")}), 720, 556},
      {"portrait page turned by /Rotate", pdf({PdfPage{595, 842, "1 0 0 rg 0 0 595 842 re f\n", 90, std::nullopt}}),
       720, 509},
      {"long thin strip", pdf({filled_page(2000, 10, "1 0 0")}), 720, 4},
  };
  for (const auto& row : table) {
    // Each row overwrites the same file name.
    const auto path = folder.write("doc.pdf", row.file);
    const auto result = generate(path, category_for_path(path), 720);
    ASSERT_TRUE(result.has_value()) << row.name << ": " << result.error();
    EXPECT_NEAR(result->width, row.width, 1) << row.name;
    EXPECT_NEAR(result->height, row.height, 1) << row.name;
    EXPECT_LE(std::max(result->width, result->height), 720u) << row.name;
    // The buffer holds exactly four bytes per pixel, with no row padding.
    EXPECT_EQ(result->rgba->size(), std::size_t{result->width} * result->height * 4) << row.name;
  }

  // Page 1 is drawn, not page 2: red over white, and no blue anywhere.
  const auto path = folder.write("two.pdf", two_page_pdf());
  const auto page = generate(path, Category::Pdf, 720);
  ASSERT_TRUE(page.has_value());
  // Sampling at a quarter and at three quarters of the height, on the vertical centre line, puts
  // one point in the red upper half and one in the white lower half.
  const auto top = pixel(*page, page->width / 2, page->height / 4);
  const auto bottom = pixel(*page, page->width / 2, page->height * 3 / 4);
  EXPECT_GT(top.r, 200);
  EXPECT_LT(top.g, 50);
  // Green above 200 at the bottom tells white from red, whose green is near zero.
  EXPECT_GT(bottom.g, 200);
  // Alpha 255 means the page is drawn opaque.
  EXPECT_EQ(top.a, 255);
  // A blue pixel has high blue and low red, while white has both high, so only a trace of page 2
  // trips this check.
  for (std::size_t i = 0; i < page->rgba->size(); i += 4) {
    ASSERT_FALSE((*page->rgba)[i + 2] > 200 && (*page->rgba)[i] < 50) << "blue from page 2 at byte " << i;
  }
}

// Orientation 6 makes the 1600 × 800 picture upright at 800 × 1600. Scaled so that its height is
// 720, the width becomes 800 × 720 / 1600 = 360.
TEST(Image, ScaledToFitUprightAndNeverUp) {
  Folder folder;
  // EXIF orientation 6: the stored picture is shown turned a quarter right,
  // so its left half (red) becomes the top.
  const auto turned = folder.write("photo.jpg", jpeg_with_orientation(1600, 800, 6));
  const auto page = generate(turned, category_for_path(turned), 720);
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page->width, 360u);
  EXPECT_EQ(page->height, 720u);
  // (180, 100) and (180, 620) sit on the centre line in the top and bottom parts, far from the
  // red-blue seam at row 360.
  const auto top = pixel(*page, 180, 100);
  const auto bottom = pixel(*page, 180, 620);
  EXPECT_GT(top.r, 180);
  EXPECT_LT(top.b, 80);
  EXPECT_GT(bottom.b, 180);
  EXPECT_LT(bottom.r, 80);

  // 2000 × 1000 scales to 720 × 360. 40 × 30 already fits within 720 and is kept as is, never
  // enlarged. 300 × 900 with orientation 1 stays as stored and scales to 300 × 720 / 900 = 240 by
  // 720.
  const struct {
    std::string name;
    Bytes file;
    std::uint32_t width, height;
  } table[] = {
      {"wide png", png(2000, 1000), 720, 360},
      {"small png stays small", png(40, 30), 40, 30},
      {"upright jpeg", jpeg_with_orientation(300, 900, 1), 240, 720},
  };
  for (const auto& row : table) {
    const auto path = folder.write("picture", row.file);
    const auto result = generate(path, Category::Image, 720);
    ASSERT_TRUE(result.has_value()) << row.name << ": " << result.error();
    EXPECT_EQ(result->width, row.width) << row.name;
    EXPECT_EQ(result->height, row.height) << row.name;
    EXPECT_EQ(pixel(*result, 0, 0).a, 255) << row.name;
  }
}

// A PNG header claiming 20,000 × 20,000 pixels is refused from its header:
// quickly, and without the 1.6 GB its pixels would take.
TEST(Image, AHugeHeaderIsRefusedBeforeDecoding) {
  Folder folder;
  const auto path = folder.write("huge.png", png_header_only(20000, 20000));
  // Asserting the category first makes sure the refusal comes from the image path and not from
  // classification.
  ASSERT_EQ(category_for_path(path), Category::Image);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  const auto result = generate(path, Category::Image, 720);
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_FALSE(result.has_value());
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // On Linux ru_maxrss is the peak resident size in kilobytes. Since it is a peak, the difference
  // measures only growth past the highest use so far. The limit of 100 × 1024 KiB is 100 MiB,
  // against the 20,000 × 20,000 × 4 bytes a full decode would need.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "KiB more at the peak";
}

// Both files must give a white page of A4 shape, 720 high and 720 × 595 / 842 ≈ 509 wide, with
// text on it. One holds thirty valid UTF-8 lines; the other holds Latin-1 bytes and bytes that are
// invalid as UTF-8.
TEST(Text, FirstLinesOnAWhitePage) {
  Folder folder;
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "Grüße aus der Stadt, Zeile " + std::to_string(i) + "\n";
  const auto utf8 = folder.write("letter.txt", text(lines));
  const auto latin1 = folder.write("latin1.txt", text("Stra\xdf"
                                                      "e\n\x80\x81 \xff\xfe\n"));
  for (const auto& path : {utf8, latin1}) {
    const auto page = generate(path, Category::Text, 720);
    ASSERT_TRUE(page.has_value()) << path << ": " << page.error();
    EXPECT_EQ(page->height, 720u);
    EXPECT_NEAR(page->width, 509, 1);  // A4
    // (2, 2) lies in the page margin, so it must be pure white.
    const auto corner = pixel(*page, 2, 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
    // More than 100 dark pixels shows that glyphs were drawn rather than a blank page.
    EXPECT_GT(dark_pixels(*page), 100u) << "no text drawn";
  }
  // Thirty short lines fill the top of the page and leave its foot white.
  const auto page = generate(utf8, Category::Text, 720);
  // Row height − 20, near the foot of the page, must be white across its full width, because the
  // thirty lines are expected to end above it.
  for (std::uint32_t x = 0; x < page->width; ++x) {
    const auto p = pixel(*page, x, page->height - 20);
    ASSERT_EQ(p.r + p.g + p.b, 3 * 255) << x;
  }
}

TEST(Text, PageLines) {
  // Wraps page_lines with 10 columns and 5 rows by default. `complete` says whether the bytes
  // reach the end of the file; when false, a character cut at their end may still be finished by
  // bytes not yet read.
  const auto lines = [](const std::string& s, std::size_t columns = 10, std::size_t rows = 5, bool complete = true) {
    const Bytes b = text(s);
    return page_lines(b, complete, columns, rows);
  };
  // U+FFFD, the replacement character expected for each bad byte or control.
  const std::u32string r = U"\uFFFD";
  // Line ends \n, \r\n and \r each end one line, and a long line wraps at 10 columns. A tab
  // advances to the next multiple of eight, so "a\tb\tc" gives a, seven spaces, b and one space of
  // the second tab before the wrap; the rest of that tab is not carried to the next row. When the
  // read is complete, the cut bytes E2 82 at the end show as two replacements. The lead C0, which
  // never starts a character, is replaced even in a partial read.
  const std::vector<std::tuple<std::string, std::vector<std::u32string>, std::vector<std::u32string>>> table = {
      {"line breaks of every kind", lines("a\nb\r\nc\rd"), {U"a", U"b", U"c", U"d"}},
      {"long lines go on", lines("abcdefghijklmno"), {U"abcdefghij", U"klmno"}},
      {"tabs stop every eight", lines("a\tb\tc"), {U"a       b ", U"c"}},
      {"a page ends at a form feed", lines("one\ftwo"), {U"one"}},
      {"no more rows than asked", lines("1\n2\n3\n4\n5\n6\n7"), {U"1", U"2", U"3", U"4", U"5"}},
      {"bad bytes and controls",
       lines("a\xff"
             "b\x01"
             "c\x7f"),
       {U"a" + r + U"b" + r + U"c" + r}},
      {"utf-8 kept", lines("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"), {U"\u00e9t\u00e9 \u20ac"}},
      {"a character cut by a partial read is dropped", lines("ab\xe2\x82", 10, 5, false), {U"ab"}},
      {"the same bytes at the end of the file are shown", lines("ab\xe2\x82", 10, 5, true), {U"ab" + r + r}},
      {"a four-byte character cut after three bytes is dropped", lines("ab\xf0\x9f\x98", 10, 5, false), {U"ab"}},
      {"a whole character at the end of a partial read is kept",
       lines("ab\xf0\x9f\x98\x80", 10, 5, false),
       {U"ab\U0001F600"}},
      {"a byte no character starts with is shown", lines("ab\xc0", 10, 5, false), {U"ab" + r}},
      {"empty lines count", lines("\n\nx"), {U"", U"", U"x"}},
  };
  for (const auto& [name, got, want] : table) EXPECT_EQ(got, want) << name;
}

// Every row must fail within two seconds. Categories are passed by hand, and several deliberately
// do not match the content, so generate is expected to fail when the content does not fit the
// category given.
TEST(Failures, AreCleanAndQuick) {
  Folder folder;
  const Bytes whole = two_page_pdf();
  // Keeps the first third of the PDF; the cast gives the iterator a signed offset.
  const Bytes truncated(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 3));
  const auto plain = folder.write("plain.pdf", whole);
  const Bytes jpeg = jpeg_with_orientation(64, 64, 1);
  const std::string locked = folder.path("locked.pdf");
  // The qpdf command-line tool writes a 256-bit encrypted copy with a user and an owner password.
  // qpdf must be installed, and the call returns 0 only if it succeeded. Paths are single-quoted
  // for the shell.
  ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + plain + "' '" + locked + "'").c_str()), 0);
  // No writer ever opens this pipe, so a blocking read would wait forever; the fifo row therefore
  // also checks that generate returns within the time limit.
  mkfifo(folder.path("fifo").c_str(), 0600);

  const std::vector<std::tuple<std::string, std::string, Category>> table = {
      {"empty file", folder.write("empty.txt", {}), Category::Text},
      {"truncated pdf", folder.write("cut.pdf", truncated), Category::Pdf},
      {"locked pdf", locked, Category::Pdf},
      {"png asked for as pdf", folder.write("x.pdf", png(4, 4)), Category::Pdf},
      {"truncated jpeg", folder.write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 200)), Category::Image},
      {"signature only", folder.write("sig.png", text("\x89PNG\r\n\x1a\n")), Category::Image},
      {"pdf asked for as text", plain, Category::Text},
      {"not a pdf at all", folder.write("y.pdf", text("%PDF-1.7\nnothing else")), Category::Pdf},
      {"category other", plain, Category::Other},
      {"fifo nobody writes", folder.path("fifo"), Category::Text},
      {"device", "/dev/zero", Category::Pdf},
      {"folder", folder.path(""), Category::Text},
      {"missing", folder.path("gone.pdf"), Category::Pdf},
  };
  for (const auto& [name, path, category] : table) {
    const auto start = Clock::now();
    const auto result = generate(path, category, 720);
    EXPECT_LT(Clock::now() - start, 2s) << name;
    EXPECT_FALSE(result.has_value()) << name;
  }
}

// Draws the first page of `bytes` under `limits`: the answer must be a
// failure that comes within them, and the drawing thread must have ended by
// itself `ends_within` later.
void expect_given_up(const Bytes& bytes, DrawingLimits limits, std::chrono::seconds ends_within) {
  // Checks that first_pdf_page gives up after its drawing time plus grace, with 100 ms of slack,
  // and that no extra drawing thread survives. `before` counts drawing threads already alive, such
  // as any still running from earlier tests, so only the thread started here is awaited.
  Folder folder;
  const auto path = folder.write("slow.pdf", bytes);
  std::string why;
  auto file = SourceFile::open(path, why);
  ASSERT_TRUE(file.has_value()) << why;
  const int before = threads_named(kDrawingThreadName);

  const auto start = Clock::now();
  // The file is moved in, so first_pdf_page owns it from here on.
  const auto result = first_pdf_page(std::move(*file), 720, limits);
  EXPECT_LT(Clock::now() - start, limits.drawing + limits.grace + 100ms);
  EXPECT_EQ(result.error, "the first page took too long to draw");
  // Polls every 10 ms until the count is back to `before` or ends_within has passed.
  const auto give_up = Clock::now() + ends_within;
  while (threads_named(kDrawingThreadName) > before && Clock::now() < give_up) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(threads_named(kDrawingThreadName), before);
}

// A page of a million full-page fills takes minutes to draw; poppler is
// told to stop between operations once the time is up, so its thread ends
// soon after the answer.
TEST(Pdf, APageThatDrawsForMinutesIsAbandonedInTime) {
  // "0 0 1 rg" sets a blue fill. Each of the million 17-byte lines then fills the whole 595 × 842
  // page, about 17 MB of content in all.
  std::string content = "0 0 1 rg\n";
  for (int i = 0; i < 1'000'000; ++i) content += "0 0 595 842 re f\n";
  // The answer must come within 300 + 700 + 100 ms, and the thread, stopped between operations,
  // must end within two seconds.
  expect_given_up(pdf({PdfPage{595, 842, content, 0, std::nullopt}}), DrawingLimits{300ms, 700ms}, 2s);
}

// One image of 10000 × 10000 samples is a single drawing operation that
// poppler cannot stop: the answer still comes at the limit, and the drawing
// thread, left alone, ends by itself.
TEST(Pdf, OneSlowOperationStillAnswersAtTheLimit) {
  // The cm matrix stretches the 10000 × 10000 image over the whole page in a single Do operation.
  // The answer must come within 200 + 200 + 100 ms, while the thread is given 120 s to finish on
  // its own.
  expect_given_up(pdf({PdfPage{595, 842, "q 595 0 0 842 0 0 cm /Im1 Do Q\n", 0, PdfImage{10000, 10000, 128, {}}}}),
                  DrawingLimits{200ms, 200ms}, 120s);
}

// Four threads draw the same file at once at size 360, and each adds 1 to ready on success, so all
// four must succeed. Every thread is joined before ready is read, which also keeps the
// by-reference captures alive.
TEST(Pdf, SeveralPreviewsAtOnce) {
  Folder folder;
  const auto path = folder.write("two.pdf", two_page_pdf());
  std::vector<std::thread> threads;
  std::atomic<int> ready = 0;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { ready += generate(path, Category::Pdf, 360).has_value(); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ready, 4);
}

}  // namespace
}  // namespace thumbnail::testing
