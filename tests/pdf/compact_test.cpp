// Compact output: each page's image in the encoding its pixels call for, read
// back by decoders independent of the writer (libdeflate and a PNG unfilter
// of our own here, the program's image codec for JPEG and group 4), the page
// the scan's own size; and the file streamed to its sink as it is made.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "image_codec/decode.h"
#include "pdf/image_encoding.h"
#include "pdf/writer.h"
#include "pdf_reading.h"

namespace pdf {
namespace {

using testing::as_string;
using testing::Layout;
using testing::object;
using testing::read_layout;
using testing::stream;

// Tests the compact writer by building pages in memory (grey pages from a per-pixel function, a
// colour ramp, two-level text, hashed noise), writing them with write_searchable_pdf, and reading
// the file back. decode_only_image takes object 3 as the page's image and decodes it by its
// /Filter: Flate through libdeflate and the local PNG unfilter, group 4 through a minimal TIFF
// wrapper handed to image_codec, and JPEG straight to image_codec. The samples are then compared
// with the source, either exactly or by a PSNR floor. Other tests read object 5 for the media box
// and object 4 for the content stream and text runs. The streaming tests pass a sink and check
// that the pieces match the one-shot output, that a refusal stops the writing, and how far page
// sources run ahead of it.
WriterOptions compact() {
  WriterOptions o;
  o.output = Output::Compact;
  return o;
}

std::string write_compact(const std::vector<PdfPage>& pages) {
  return as_string(write_searchable_pdf(pages, compact()));
}

// value_at is called once per pixel with (x, y), and its byte is copied into R, G and B, so the
// page is grey although it is stored as RGB; grey_of depends on this.
PdfPage grey_page(std::uint32_t width, std::uint32_t height, auto value_at) {
  PdfPage p{std::vector<std::uint8_t>(std::size_t{width} * height * 3), width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t v = value_at(x, y);
      std::memset(&p.rgb[(std::size_t{y} * width + x) * 3], v, 3);
    }
  }
  return p;
}

// Red follows a sine across and green a cosine down, both between 28 and 228, and blue is a
// diagonal ramp; the three channels differ, so the page is never grey.
PdfPage colour_page(std::uint32_t width, std::uint32_t height) {
  PdfPage p{std::vector<std::uint8_t>(std::size_t{width} * height * 3), width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* px = &p.rgb[(std::size_t{y} * width + x) * 3];
      px[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05));
      px[1] = static_cast<std::uint8_t>(128 + 100 * std::cos(y * 0.07));
      px[2] = static_cast<std::uint8_t>((x + y) / 4);
    }
  }
  return p;
}

// Black letters on white, as a text-mode scan delivers them.
PdfPage text_page(std::uint32_t width, std::uint32_t height) {
  return grey_page(width, height, [](std::uint32_t x, std::uint32_t y) {
    // Ink falls on every third band of 6 rows, misses every fourth group of 5 columns, and is
    // thinned by a hash; pixels are only 0 or 255, so the page is two-level.
    const bool ink = (y / 6) % 3 == 0 && (x / 5) % 4 != 3 && ((x * 7 + y * 3) % 11) < 6;
    return static_cast<std::uint8_t>(ink ? 0 : 255);
  });
}

// A stateless integer hash of (x, y), so the same pixel always gets the same value and the cases
// stay the same on every run; it is used where the expected encoding is JPEG.
std::uint32_t noise(std::uint32_t x, std::uint32_t y) {
  std::uint32_t s = x * 2654435761u ^ (y + 1) * 2246822519u;
  s ^= s >> 15;
  s *= 2246822519u;
  return s ^ (s >> 13);
}

// The output buffer is exactly `expected` bytes, so a stream that would grow larger fails, and one
// that ends short is caught by the check on `got`.
std::vector<std::uint8_t> inflate(const std::string& data, std::size_t expected) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::vector<std::uint8_t> out(expected);
  std::size_t got = 0;
  const auto r = libdeflate_zlib_decompress(d, data.data(), data.size(), out.data(), out.size(), &got);
  libdeflate_free_decompressor(d);
  EXPECT_EQ(r, LIBDEFLATE_SUCCESS);
  EXPECT_EQ(got, expected);
  return out;
}

std::uint8_t paeth(int a, int b, int c) {
  // Picks whichever of left (a), above (b) and upper-left (c) is nearest to a+b-c, with ties going
  // to a, then b: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so the result is c.
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// PNG's row filters undone, as a reader does for predictor 15.
std::vector<std::uint8_t> unfilter(const std::vector<std::uint8_t>& in, std::size_t row, std::size_t bpp) {
  std::vector<std::uint8_t> out;
  // Each row is one filter byte followed by `row` data bytes, so the input length must be a whole
  // number of (row + 1) blocks.
  const std::size_t rows = in.size() / (row + 1);
  EXPECT_EQ(in.size(), rows * (row + 1));
  // prev starts as zeros, so an up or Paeth filter on the first row adds nothing from above.
  std::vector<std::uint8_t> prev(row, 0);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t filter = in[y * (row + 1)];
    EXPECT_LE(filter, 4);
    std::vector<std::uint8_t> cur(in.begin() + static_cast<long>(y * (row + 1) + 1),
                                  in.begin() + static_cast<long>((y + 1) * (row + 1)));
    for (std::size_t i = 0; i < row; ++i) {
      // Bytes before the first whole pixel have no left neighbour, and a and c are 0 there; the
      // sum wraps modulo 256 through the cast, as PNG requires.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const int p = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
      cur[i] = static_cast<std::uint8_t>(cur[i] + p);
    }
    out.insert(out.end(), cur.begin(), cur.end());
    prev = cur;
  }
  return out;
}

// Little-endian, to match the "II" byte order written at the start of the TIFF.
void put16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8); }
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Bare group 4 data in the smallest TIFF file, for a decoder that reads TIFF.
std::string tiff_around(const std::string& fax, std::uint32_t width, std::uint32_t height) {
  // The TIFF header: byte order, the value 42, then the offset of the only directory, which starts
  // right after the 8-byte header.
  std::string t = "II";
  put16(t, 42);
  put32(t, 8);
  const struct {
    unsigned tag, type;
    std::uint32_t value;
  } entries[] = {{256, 4, width}, {257, 4, height}, {258, 3, 1},
                 {259, 3, 4},     {262, 3, 0},      {273, 4, 0},
                 {277, 3, 1},     {278, 4, height}, {279, 4, static_cast<std::uint32_t>(fax.size())}};
  // 8 header bytes + 2 for the entry count + 9 entries of 12 bytes + 4 for the next-directory
  // offset = 122, where the appended fax data begins.
  const std::uint32_t data_at = 8 + 2 + 9 * 12 + 4;
  put16(t, 9);
  for (const auto& e : entries) {
    put16(t, e.tag);
    put16(t, e.type);
    put32(t, 1);
    // A short value fills the first two bytes of the four-byte field, and zero pads the rest; tag
    // 273 gets the data offset in place of its listed 0.
    if (e.type == 3) {
      put16(t, e.value);
      put16(t, 0);
    } else {
      put32(t, e.tag == 273 ? data_at : e.value);
    }
  }
  // A zero next-directory offset ends the chain, so the file holds one image.
  put32(t, 0);
  return t + fax;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string entry(const std::string& dict, const std::string& key) {
  // The trailing space keeps a key from matching a longer key with the same start, and the value
  // runs to the next space or '>'; a missing key gives an empty string, which makes std::stoi
  // throw.
  const auto at = dict.find(key + " ");
  if (at == std::string::npos) return {};
  const auto start = at + key.size() + 1;
  return dict.substr(start, dict.find_first_of(" >", start) - start);
}

// The image of the file's only page decoded to its samples: grey (one byte
// a pixel), RGB, or for 1 bit a pixel 0 black and 255 white, one byte a pixel.
struct Decoded {
  std::string filter;
  std::string colour_space;
  int bits = 0;
  std::vector<std::uint8_t> samples;
};

Decoded decode_only_image(const std::string& file) {
  const Layout l = read_layout(file);
  const auto image = stream(object(file, l, 3));
  Decoded d;
  d.filter = entry(image.dict, "/Filter");
  d.colour_space = entry(image.dict, "/ColorSpace");
  d.bits = std::stoi(entry(image.dict, "/BitsPerComponent"));
  const auto width = std::stoul(entry(image.dict, "/Width"));
  const auto height = std::stoul(entry(image.dict, "/Height"));
  // Only /DeviceRGB counts as three colours; every other space is read as one.
  const std::size_t colours = d.colour_space == "/DeviceRGB" ? 3 : 1;
  if (d.filter == "/FlateDecode") {
    EXPECT_EQ(entry(image.dict, "/Predictor"), "15");
    EXPECT_EQ(entry(image.dict, "/Colors"), std::to_string(colours));
    EXPECT_EQ(entry(image.dict, "/Columns"), std::to_string(width));
    // Bytes in a row round up to whole bytes: 203 pixels at 1 bit give (203 + 7) / 8 = 26.
    const std::size_t row = (width * colours * static_cast<std::size_t>(d.bits) + 7) / 8;
    const auto filtered = inflate(image.data, (row + 1) * height);
    // At 1 bit a pixel, colours * bits / 8 is 0; PNG filters step back at least one byte, so the
    // minimum is 1.
    const auto packed = unfilter(filtered, row, std::max<std::size_t>(1, colours * d.bits / 8));
    if (d.bits == 8) {
      d.samples = packed;
    } else {
      for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
          d.samples.push_back((packed[y * row + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
    }
  } else if (d.filter == "/CCITTFaxDecode") {
    EXPECT_EQ(entry(image.dict, "/K"), "-1");
    EXPECT_EQ(entry(image.dict, "/Columns"), std::to_string(width));
    EXPECT_EQ(entry(image.dict, "/Rows"), std::to_string(height));
    EXPECT_EQ(image.dict.find("/BlackIs1"), std::string::npos);  // false: 0 is black
    // The decoder reads TIFF, so the bare group 4 stream is wrapped first.
    auto decoded = image_codec::decode(bytes_of(tiff_around(image.data, width, height)),
                                       {.channels = image_codec::Channels::Grey8});
    EXPECT_TRUE(decoded.has_value()) << decoded.error();
    if (decoded) d.samples = decoded->pixels;
  } else if (d.filter == "/DCTDecode") {
    auto decoded = image_codec::decode(
        bytes_of(image.data), {.channels = colours == 3 ? image_codec::Channels::Rgb8 : image_codec::Channels::Grey8});
    EXPECT_TRUE(decoded.has_value()) << decoded.error();
    if (decoded) {
      // Only the JPEG branch checks the decoded size; its width and height come from the JPEG
      // itself, not the dictionary.
      EXPECT_EQ(decoded->width, width);
      EXPECT_EQ(decoded->height, height);
      d.samples = decoded->pixels;
    }
  } else {
    ADD_FAILURE() << "unexpected filter " << d.filter;
  }
  return d;
}

std::vector<std::uint8_t> grey_of(const PdfPage& p) {
  std::vector<std::uint8_t> g;
  // Takes only the red byte of each pixel, which is the grey value for pages from grey_page.
  for (std::size_t i = 0; i < p.rgb.size(); i += 3) g.push_back(p.rgb[i]);
  return g;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // A size mismatch or an empty input returns 0, which fails every threshold used here; identical
  // inputs return 99 in place of an infinite value.
  if (a.size() != b.size() || a.empty()) return 0;
  double se = 0;
  for (std::size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  // 10·log10(255²·n / squared error): if every sample is off by 1, the mean squared error is 1 and
  // the result is about 48.1.
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / se);
}

TEST(CompactImages, EachPageIsStoredInTheEncodingItsPixelsCallFor) {
  const struct Case {
    const char* name;
    PdfPage page;
    const char* filters;  // the ones allowed
    const char* colour_space;
    int bits;
    bool exact;
  } cases[] = {
      {"black text on white: 1 bit, the smaller of group 4 and Flate", text_page(203, 97),
       "/CCITTFaxDecode /FlateDecode", "/DeviceGray", 1, true},
      {"a white page", grey_page(64, 40, [](auto, auto) { return 255; }), "/CCITTFaxDecode /FlateDecode", "/DeviceGray",
       1, true},
      {"a black page", grey_page(17, 9, [](auto, auto) { return 0; }), "/CCITTFaxDecode /FlateDecode", "/DeviceGray", 1,
       true},
      {"a clean grey page: kept exactly", grey_page(300, 200, [](auto x, auto y) { return (x + 2 * y) / 4 % 256; }),
       "/FlateDecode", "/DeviceGray", 8, true},
      {"a grey page of noise: JPEG", grey_page(300, 200, [](auto x, auto y) { return 100 + noise(x, y) % 100; }),
       "/DCTDecode", "/DeviceGray", 8, false},
      {"colour", colour_page(320, 240), "/DCTDecode", "/DeviceRGB", 8, false},
      {"a page of one colour", grey_page(40, 30, [](auto, auto) { return 7; }), "/FlateDecode", "/DeviceGray", 8, true},
      {"narrower than 16 pixels", colour_page(15, 40), "/DCTDecode", "/DeviceRGB", 8, false},
      {"one pixel", colour_page(1, 1), "/DCTDecode", "/DeviceRGB", 8, false},
      {"wider than JPEG allows: Flate", colour_page(65536, 2), "/FlateDecode", "/DeviceRGB", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode_only_image(write_compact({c.page}));
    // `filters` lists the allowed filters separated by spaces, so any one of them found in the
    // list passes.
    EXPECT_NE(std::string(c.filters).find(d.filter), std::string::npos) << d.filter;
    EXPECT_EQ(d.colour_space, c.colour_space);
    EXPECT_EQ(d.bits, c.bits);
    const std::vector<std::uint8_t> expected =
        c.colour_space == std::string("/DeviceRGB") ? c.page.rgb : grey_of(c.page);
    if (c.exact) {
      EXPECT_TRUE(d.samples == expected);
    } else {
      // The floor is 30 for pages wider than 100 whose name does not begin with 'a', and 20
      // otherwise: "colour" at 320 wide needs 30, while "narrower than 16 pixels" and "a grey page
      // of noise" need 20.
      EXPECT_GE(psnr(d.samples, expected), c.page.width > 100 && c.name[0] != 'a' ? 30 : 20);
    }
  }
}

TEST(CompactImages, AColourPhotoOfOneColourAndAPagePaintedRedStayColour) {
  PdfPage red = colour_page(50, 50);
  // Every pixel is overwritten with one red, so the page has a single colour that is still not
  // grey.
  for (std::size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 200, red.rgb[i + 1] = 20, red.rgb[i + 2] = 30;
  const Decoded d = decode_only_image(write_compact({red}));
  EXPECT_EQ(d.filter, "/DCTDecode");
  EXPECT_GE(psnr(d.samples, red.rgb), 35);
}

TEST(CompactImages, LosslessStaysRgbForGreyPages) {
  // Lossless keeps the file it always wrote, a grey page included.
  const PdfPage grey = grey_page(30, 20, [](auto x, auto) { return x * 8; });
  // Without compact options, the image dictionary keeps RGB, 8 bits and Flate.
  const std::string file = as_string(write_searchable_pdf(std::vector<PdfPage>{grey}));
  EXPECT_NE(
      object(file, read_layout(file), 3).find("/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode >>"),
      std::string::npos);
}

// The page size in points is pixels / dpi * 72: 2550 / 300 * 72 = 612. A dpi of 0 is read as 300.
// Over-long scans scale both sides by the same factor (200000 pixels to 14400 points is 0.072 a
// pixel), and a side under 3 points is raised to 3, so 1 pixel becomes 3 and 10 pixels at 300 dpi
// (2.4 points) also become 3.
TEST(CompactPages, APageIsTheScansOwnSizeAtItsResolution) {
  const struct {
    std::uint32_t width, height;
    std::uint16_t dpi;
    const char* media_box;
  } cases[] = {
      {2550, 3300, 300, "[0 0 612 792]"},       // US Letter
      {1275, 1650, 150, "[0 0 612 792]"},       // the same at 150 dpi
      {2480, 3508, 0, "[0 0 595.2 841.92]"},    // resolution not known: 300
      {1240, 1754, 150, "[0 0 595.2 841.92]"},  // A4 at 150 dpi
      {10, 40, 300, "[0 0 3 9.6]"},             // narrower than readers allow: 3 points
      {200000, 1, 1, "[0 0 14400 3]"},          // longer than readers allow: 14,400 points
  };
  for (const auto& c : cases) {
    PdfPage p = grey_page(c.width, c.height, [](auto, auto) { return 255; });
    p.resolution_dpi = c.dpi;
    p.text = "word";
    const std::string file = write_compact({p});
    const Layout l = read_layout(file);
    const std::string page = object(file, l, 5);
    EXPECT_NE(page.find("/MediaBox " + std::string(c.media_box)), std::string::npos) << page;
    // The image fills the page.
    const std::string box(c.media_box);
    // Offset 5 skips "[0 0 "; for "[0 0 612 792]", w is "612" and h is the 3 characters before the
    // closing bracket, "792".
    const std::string w = box.substr(5, box.find(' ', 5) - 5);
    const std::string h = box.substr(5 + w.size() + 1, box.size() - 5 - w.size() - 2);
    // The content stream scales the image's unit square to the full page before drawing it.
    EXPECT_TRUE(stream(object(file, l, 4)).data.starts_with("q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n"))
        << stream(object(file, l, 4)).data;
  }
}

TEST(CompactPages, TheTextLayerFollowsTheImageOntoTheSmallerPage) {
  PdfPage p = grey_page(600, 300, [](auto, auto) { return 255; });
  p.resolution_dpi = 300;
  p.text = "Hello";
  p.words = std::make_shared<const words::PageWords>(words::PageWords{{"Hello", 100, 50, 200, 40, 0}});
  const std::string file = write_compact({p});
  const auto runs = testing::text_runs(stream(object(file, read_layout(file), 4)).data);
  ASSERT_EQ(runs.size(), 1u);
  // 0.24 points a pixel: the box 100..300 across, 50..90 down on a 72-point page.
  EXPECT_NEAR(runs[0].left(), 24, 0.01);
  EXPECT_NEAR(runs[0].right(), 72, 0.01);
  EXPECT_NEAR(runs[0].top(), 72 - 50 * 0.24, 0.01);
  EXPECT_NEAR(runs[0].bottom(), 72 - 90 * 0.24, 0.01);
}

TEST(PngFilters, EachRowTakesTheFilterThatLeavesItSmallestAndUndoesExactly) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      samples.push_back(static_cast<std::uint8_t>(y == 0 ? 50 : y < 3 ? x * 9 : noise(x, y)));
  const auto filtered = png_filtered(samples, 10, 1);
  ASSERT_EQ(filtered.size(), 6u * 11);
  // Row 0 is all 50, so sub leaves 50 and then zeros; rows 1 and 2 are the same ramp, so row 2
  // (its filter byte at 2 * 11 = 22) takes up and becomes all zeros.
  EXPECT_EQ(filtered[0], 1);   // a flat first row: left differences are all 0 after the first
  EXPECT_EQ(filtered[22], 2);  // a row equal to the one above
  EXPECT_EQ(unfilter(filtered, 10, 1), samples);
  // Three bytes a pixel look three bytes back.
  std::vector<std::uint8_t> rgb;
  // Each channel counts up by one a pixel from its own base, so only a filter that looks back
  // three bytes lines up with the same channel.
  for (int i = 0; i < 3 * 40; ++i) rgb.push_back(static_cast<std::uint8_t>(i % 3 * 50 + i / 3));
  EXPECT_EQ(unfilter(png_filtered(rgb, 3 * 20, 3), 3 * 20, 3), rgb);
}

TEST(Streaming, TheFileGoesOutInPiecesThatMakeTheSameBytesAndARefusalStopsIt) {
  std::vector<PdfPage> pages{colour_page(40, 30), text_page(50, 20), grey_page(30, 30, [](auto x, auto) { return x; })};
  pages[0].text = "one";
  for (const Output output : {Output::Lossless, Output::Compact}) {
    WriterOptions o;
    o.output = output;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // Progress is reported once a page as (pages done, total), so three pages give exactly three
    // calls.
    o.progress = [&](std::size_t written, std::size_t total) { progress.emplace_back(written, total); };
    std::vector<std::uint8_t> pieces;
    std::size_t calls = 0;
    EXPECT_TRUE(write_searchable_pdf(pages, o, [&](std::span<const std::uint8_t> b) {
      pieces.insert(pieces.end(), b.begin(), b.end());
      ++calls;
      return true;
    }));
    EXPECT_GT(calls, 10u);
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
    o.progress = {};
    // The concatenated pieces must equal the bytes of the writer's one-shot form with the same
    // options.
    EXPECT_EQ(pieces, write_searchable_pdf(pages, o));

    // Refused at the fifth piece: nothing after it is offered.
    std::size_t offered = 0;
    // The sink returns true for calls 1 to 4 and false on call 5; the writer must then return
    // false and make no sixth call.
    EXPECT_FALSE(write_searchable_pdf(pages, o, [&](std::span<const std::uint8_t>) { return ++offered < 5; }));
    EXPECT_EQ(offered, 5u);
  }
}

// Sources are asked for pages only as the writing comes near them: never more
// than two pages are made ahead of the last one written, however many
// threads may run.
TEST(Streaming, NoMoreThanTwoPagesAreMadeAheadOfTheWrittenOnes) {
  std::mutex m;
  std::size_t images_written = 0, most_ahead = 0;
  std::atomic<int> making{0}, most_making{0};
  std::vector<PdfPage> pages;
  for (int k = 0; k < 12; ++k) {
    PdfPage p;
    p.width = 300;
    p.height = 200;
    // Page k's source records k + 1 minus the images written so far: asked for page 0 with none
    // written gives 1. `making` counts the sources running at once.
    p.rgba_source = [&, k] {
      const int now = ++making;
      most_making = std::max(most_making.load(), now);
      {
        const std::lock_guard lock{m};
        most_ahead = std::max(most_ahead, static_cast<std::size_t>(k) + 1 - images_written);
      }
      std::vector<std::uint8_t> rgba(300 * 200 * 4, static_cast<std::uint8_t>(k * 20));
      --making;
      return rgba;
    };
    pages.push_back(std::move(p));
  }
  for (const Output output : {Output::Lossless, Output::Compact}) {
    images_written = most_ahead = 0;
    WriterOptions o;
    o.output = output;
    o.max_threads = 8;
    write_searchable_pdf(pages, o, [&](std::span<const std::uint8_t> b) {
      const std::string_view piece(reinterpret_cast<const char*>(b.data()), b.size());
      // An image counts as written when a piece holding its dictionary passes through the sink,
      // under the same mutex the sources read it with.
      if (piece.find("/Subtype /Image") != std::string_view::npos) {
        const std::lock_guard lock{m};
        ++images_written;
      }
      return true;
    });
    EXPECT_EQ(images_written, pages.size());
    // Checked for both outputs, with up to 8 threads allowed: at most 2 pages ahead and at most 2
    // sources running at once.
    EXPECT_LE(most_ahead, 2u);
    EXPECT_LE(most_making.load(), 2);
  }
}

}  // namespace
}  // namespace pdf
