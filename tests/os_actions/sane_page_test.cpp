// Choosing each backend's option values, and turning delivered frames into a
// PNG and its pixels.
#include <gtest/gtest.h>
#include <QImage>

#include <cstring>

#include "image_codec/decode.h"
#include "os_actions/sane_scanner.h"

namespace os_actions::printing::sane {
namespace {

// Each row gives a backend's allowed mode words, a mode number and the word expected. From the
// rows, 0 asks for colour, 1 for grey and 2 for black and white. A 2 falls back to a grey word
// when no one-bit word is offered, and 7 is outside the enum, so it yields nothing.
TEST(ChooseMode, EachBackendsOwnWords) {
  struct Row {
    std::vector<std::string> allowed;
    std::uint8_t mode;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {{"Gray", "Color"}, 0, "Color"},
      {{"Gray", "Color"}, 1, "Gray"},
      {{"Gray", "Color"}, 2, "Gray"},  // no black-and-white mode: grey, then depth 1
      {{"Lineart", "Halftone", "Gray", "Color"}, 2, "Lineart"},
      {{"Binary", "Gray", "Color"}, 2, "Binary"},
      {{"Black & White", "Grayscale", "24bit Color"}, 2, "Black & White"},
      {{"Black & White", "Grayscale", "24bit Color"}, 1, "Grayscale"},
      {{"Black & White", "Grayscale", "24bit Color"}, 0, "24bit Color"},
      {{"Color Halftone", "Color"}, 0, "Color"},  // the exact word wins over a longer one
      {{"Gray"}, 0, std::nullopt},
      {{"Gray", "Color"}, 7, std::nullopt},
  };
  // int() makes the uint8_t print as a number rather than as a character, so a failure names its
  // row.
  for (const Row& r : rows) EXPECT_EQ(choose_mode(r.allowed, static_cast<ColourMode>(r.mode)), r.expected) << int(r.mode);
}

// Source 0 picks the flatbed's word ("Flatbed", "Normal"), 1 the feeder and 2 duplex. Duplex falls
// back to the feeder, then to the flatbed. A list with no known word yields nullopt rather than a
// guess.
TEST(ChooseSource, FallsBackSensibly) {
  struct Row {
    std::vector<std::string> allowed;
    std::uint8_t source;
    std::optional<std::string> expected;
  };
  // Two lists shared by several rows: one with a single feeder entry, one naming the feeder's
  // front, back and duplex positions.
  const std::vector<std::string> test_backend = {"Flatbed", "Automatic Document Feeder"};
  const std::vector<std::string> duplex = {"Flatbed", "ADF Front", "ADF Back", "ADF Duplex"};
  const Row rows[] = {
      {test_backend, 0, "Flatbed"},
      {test_backend, 1, "Automatic Document Feeder"},
      {test_backend, 2, "Automatic Document Feeder"},  // no duplex: the feeder
      {duplex, 1, "ADF Front"},
      {duplex, 2, "ADF Duplex"},
      {{"Flatbed"}, 1, "Flatbed"},
      {{"Flatbed"}, 2, "Flatbed"},
      {{"Normal", "ADF"}, 0, "Normal"},
      {{"Transparency Adapter"}, 0, std::nullopt},  // keep the backend's default
  };
  for (const Row& r : rows) EXPECT_EQ(choose_source(r.allowed, static_cast<PaperSource>(r.source)), r.expected) << int(r.source);
}

TEST(Resolution, NearestAllowedValue) {
  // 300 is 100 from 200 and 300 from 600, so 200 wins; in the next row, 200 and 400 are both 100
  // away, and the larger is expected.
  EXPECT_EQ(nearest_in_list({75, 100, 200, 600, 1200}, 300), 200);
  EXPECT_EQ(nearest_in_list({100, 200, 400}, 300), 400);  // a tie takes the finer one
  EXPECT_EQ(nearest_in_list({150, 300, 600}, 600), 600);
  // The arguments are minimum, maximum, step and target. A step of 0 only clamps, so 600 becomes
  // 400. In the third case, steps from 75 give 300 and 325; 310 is nearer 300. In the last, steps
  // from 100 are 400 and 700, and 1000 would pass 900, so 700 is the answer although 900 is the
  // maximum.
  EXPECT_EQ(nearest_in_range(1, 1200, 1, 300), 300);
  EXPECT_EQ(nearest_in_range(50, 400, 0, 600), 400);
  EXPECT_EQ(nearest_in_range(75, 4800, 25, 310), 300);
  EXPECT_EQ(nearest_in_range(100, 900, 300, 900), 700);  // steps never pass the maximum
}

// A failed result or unreadable bytes leave a null image of size 0x0, so the size assertions after
// it fail instead of reading pixels.
QImage decode(const Result<ImageBytes>& png) {
  QImage image;
  if (png) image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG");
  return image;
}

TEST(EncodePage, GreyDepths) {
  // 10 px wide, 2 lines; lines padded to 4 bytes as some backends do.
  Frame one_bit{Frame::Kind::Gray, 1, 10, 4, {0b10000000, 0b01000000, 0, 0, 0x00, 0x00, 0, 0}};
  // The fields are kind, bits per sample, pixels per line, bytes per line and data. The height
  // comes from the data: 8 bytes over 4 per line gives 2 lines. Bits are read from the most
  // significant end, so pixel 9 is the second bit of the second byte.
  QImage img = decode(encode_page({one_bit}));
  ASSERT_EQ(img.size(), QSize(10, 2));
  EXPECT_EQ(qGray(img.pixel(0, 0)), 0);  // a set bit is black
  EXPECT_EQ(qGray(img.pixel(1, 0)), 255);
  EXPECT_EQ(qGray(img.pixel(9, 0)), 0);  // bit 9 lives in the second byte
  EXPECT_EQ(qGray(img.pixel(0, 1)), 255);

  // 6 bytes over 3 per line gives 2 lines, and pixel (2, 1) is byte 3 + 2, which holds 30.
  Frame eight{Frame::Kind::Gray, 8, 3, 3, {0, 128, 255, 10, 20, 30}};
  img = decode(encode_page({eight}));
  ASSERT_EQ(img.size(), QSize(3, 2));
  EXPECT_EQ(qGray(img.pixel(1, 0)), 128);
  EXPECT_EQ(qGray(img.pixel(2, 1)), 30);

  // 2 pixels of 2 bytes make a 4-byte line. The samples are copied in host byte order, and the
  // decoded image must keep all 16 bits: (1, 1) is the fourth sample.
  Frame sixteen{Frame::Kind::Gray, 16, 2, 4, std::vector<std::uint8_t>(8)};
  const std::uint16_t samples[] = {0x0000, 0xffff, 0x8000, 0x1234};  // host order
  std::memcpy(sixteen.data.data(), samples, sizeof samples);
  img = decode(encode_page({sixteen}));
  ASSERT_EQ(img.size(), QSize(2, 2));
  EXPECT_EQ(img.format(), QImage::Format_Grayscale16);
  EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(img.constScanLine(0))[1], 0xffff);
  EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(img.constScanLine(1))[1], 0x1234);
}

TEST(EncodePage, ColourSingleAndThreePass) {
  // 2 pixels of 3 bytes per line; pixel (1, 1) is bytes 9 to 11.
  Frame rgb{Frame::Kind::Rgb, 8, 2, 6, {255, 0, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6}};
  QImage img = decode(encode_page({rgb}));
  ASSERT_EQ(img.size(), QSize(2, 2));
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(1, 1), qRgb(4, 5, 6));

  // The expected 8-bit colour is each sample's high byte: 0xff00 gives 255, 0x8000 gives 128 and
  // 0x00ff gives 0.
  Frame rgb16{Frame::Kind::Rgb, 16, 1, 6, std::vector<std::uint8_t>(6)};
  const std::uint16_t s16[] = {0xff00, 0x8000, 0x00ff};
  std::memcpy(rgb16.data.data(), s16, sizeof s16);
  img = decode(encode_page({rgb16}));
  ASSERT_EQ(img.size(), QSize(1, 1));
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 128, 0));

  // Three passes in the order the backend chose.
  const std::vector<Frame> passes = {{Frame::Kind::Blue, 8, 2, 2, {30, 60}},
                                     {Frame::Kind::Red, 8, 2, 2, {10, 40}},
                                     {Frame::Kind::Green, 8, 2, 2, {20, 50}}};
  // The passes arrive blue, red, green, yet each pixel is put together by the frames' kinds: pixel
  // 0 is red 10, green 20, blue 30.
  img = decode(encode_page(passes));
  ASSERT_EQ(img.size(), QSize(2, 1));
  EXPECT_EQ(img.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(img.pixel(1, 0), qRgb(40, 50, 60));
}

TEST(EncodePage, IncompressiblePageRoundTripsExactly) {
  // Noise compresses to more than one output buffer of the writer.
  Frame noise{Frame::Kind::Rgb, 8, 301, 903, std::vector<std::uint8_t>(903 * 257)};
  std::uint32_t seed = 12345;
  for (auto& b : noise.data) {
    // A linear congruential step from a fixed seed: the top byte of the state makes the same noise
    // on every run.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  // After conversion to RGB888 a line has the frame's byte layout. Only 903 bytes per line are
  // compared, because QImage pads each line to a 4-byte boundary.
  const QImage img = decode(encode_page({noise})).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(img.size(), QSize(301, 257));
  for (int y = 0; y < img.height(); ++y)
    ASSERT_EQ(std::memcmp(img.constScanLine(y), noise.data.data() + y * 903, 903), 0) << "line " << y;
}

TEST(EncodePage, UnknownHeightUsesWholeLinesDelivered) {
  // 23 bytes of 4-byte lines are 5 whole lines and 3 bytes over; the leftover bytes are dropped.
  Frame hand{Frame::Kind::Gray, 8, 4, 4, std::vector<std::uint8_t>(4 * 5 + 3, 200)};
  const QImage img = decode(encode_page({hand}));
  EXPECT_EQ(img.size(), QSize(4, 5));
}

// The pixels handed beside the PNG must be exactly what decoding the PNG
// gives, or the page shown and saved would differ from the file kept.
TEST(DecodedPixels, EqualThePngDecodedByTheProgramsCodec) {
  const auto noise = [](std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(n);
    // The same step as above, seeded per row so each row gets different bytes.
    for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
  };
  struct Row {
    const char* what;
    std::vector<Frame> frames;
  };
  const Row rows[] = {
      // 13 px: a partly used last byte; lines padded to 4 bytes.
      {"1-bit grey", {{Frame::Kind::Gray, 1, 13, 4, noise(4 * 7, 1)}}},
      {"8-bit grey, padded lines", {{Frame::Kind::Gray, 8, 5, 8, noise(8 * 6, 2)}}},
      {"RGB", {{Frame::Kind::Rgb, 8, 7, 21, noise(21 * 5, 3)}}},
      {"three passes",
       {{Frame::Kind::Green, 8, 3, 3, noise(9, 4)},
        {Frame::Kind::Blue, 8, 3, 3, noise(9, 5)},
        {Frame::Kind::Red, 8, 3, 3, noise(9, 6)}}},
      {"a trailing partial line", {{Frame::Kind::Rgb, 8, 2, 6, noise(6 * 3 + 4, 7)}}},
  };
  for (const Row& r : rows) {
    const auto png = encode_page(r.frames);
    ASSERT_TRUE(png) << r.what;
    // The codec's RGBA8 output is compared with decoded_pixels below in width, height and every
    // byte.
    const auto decoded = image_codec::decode(*png, {.channels = image_codec::Channels::Rgba8});
    ASSERT_TRUE(decoded) << r.what;
    const auto pixels = decoded_pixels(r.frames);
    ASSERT_TRUE(pixels) << r.what;
    EXPECT_EQ(pixels->width, decoded->width) << r.what;
    EXPECT_EQ(pixels->height, decoded->height) << r.what;
    EXPECT_EQ(pixels->rgba, decoded->pixels) << r.what;
  }
}

// In each row the PNG is still made, but no pixels are handed beside it. The last row is 80,000
// pixels wide at one bit (10,000 bytes per line) over 800 lines.
TEST(DecodedPixels, NoneWhereTheyCouldDifferFromTheDecodedFile) {
  struct Row {
    const char* what;
    Frame frame;
  };
  const Row rows[] = {
      // The codec brings 16-bit samples to 8 bits by its own rounding.
      {"16-bit grey", {Frame::Kind::Gray, 16, 2, 4, std::vector<std::uint8_t>(8, 0x7f)}},
      {"16-bit RGB", {Frame::Kind::Rgb, 16, 1, 6, std::vector<std::uint8_t>(6, 0x7f)}},
      {"1-bit RGB", {Frame::Kind::Rgb, 1, 8, 3, std::vector<std::uint8_t>(6, 0x5a)}},
      // More pixels than decoding accepts: the file would not decode at all.
      {"beyond the decoder's limit", {Frame::Kind::Gray, 1, 80'000, 10'000, std::vector<std::uint8_t>(10'000 * 800)}},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(encode_page({r.frame})) << r.what;
    EXPECT_FALSE(decoded_pixels({r.frame})) << r.what;
  }
}

// Each row must fail in both functions alike. Four bytes of RGB need 12 bytes per line, not 6.
// Three passes need one each of red, green and blue, all of one width.
TEST(EncodePage, MalformedDeliveriesFail) {
  struct Row {
    const char* why;
    std::vector<Frame> frames;
  };
  const Row rows[] = {
      {"nothing", {}},
      {"no whole line", {{Frame::Kind::Gray, 8, 4, 4, {1, 2, 3}}}},
      {"line shorter than the width", {{Frame::Kind::Rgb, 8, 4, 6, std::vector<std::uint8_t>(24)}}},
      {"zero width", {{Frame::Kind::Gray, 8, 0, 0, {}}}},
      {"depth 4", {{Frame::Kind::Gray, 4, 2, 1, {0xff}}}},
      {"two passes only", {{Frame::Kind::Red, 8, 1, 1, {1}}, {Frame::Kind::Green, 8, 1, 1, {2}}}},
      {"a pass twice",
       {{Frame::Kind::Red, 8, 1, 1, {1}}, {Frame::Kind::Red, 8, 1, 1, {2}}, {Frame::Kind::Blue, 8, 1, 1, {3}}}},
      {"passes of different widths",
       {{Frame::Kind::Red, 8, 1, 1, {1}}, {Frame::Kind::Green, 8, 2, 2, {2, 2}}, {Frame::Kind::Blue, 8, 1, 1, {3}}}},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(encode_page(r.frames)) << r.why;
    EXPECT_FALSE(decoded_pixels(r.frames)) << r.why;
  }
}

}  // namespace
}  // namespace os_actions::printing::sane
