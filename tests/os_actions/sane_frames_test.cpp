// Turning delivered frames into a PNG and its pixels: what the file holds,
// that the pixels are what decoding the file gives, and that frames whose
// parameters do not add up fail.
#include <gtest/gtest.h>
#include <QImage>

#include <climits>
#include <cstring>

#include "image_codec/decode.h"
#include "os_actions/sane_frames.h"

namespace os_actions::printing::sane {
namespace {

// A second reader of the file, apart from the program's own codec.
QImage decode(const Page& page) {
  QImage image;
  if (page.ok()) image.loadFromData(page.png.data(), static_cast<int>(page.png.size()), "PNG");
  return image;
}

std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

std::vector<std::uint8_t> host_order(std::initializer_list<std::uint16_t> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), std::data(samples), bytes.size());
  return bytes;
}

TEST(ConvertPage, GreyDepthsStayInTheFile) {
  // 10 px wide, 2 lines; lines padded to 4 bytes as some backends do.
  Frame one_bit{Frame::Kind::Gray, 1, 10, 4, {0b10000000, 0b01000000, 0, 0, 0x00, 0x00, 0, 0}};
  QImage img = decode(convert_page({one_bit}));
  ASSERT_EQ(img.size(), QSize(10, 2));
  EXPECT_EQ(img.depth(), 1);
  EXPECT_EQ(qGray(img.pixel(0, 0)), 0);  // a set bit is black
  EXPECT_EQ(qGray(img.pixel(1, 0)), 255);
  EXPECT_EQ(qGray(img.pixel(9, 0)), 0);  // bit 9 lives in the second byte
  EXPECT_EQ(qGray(img.pixel(0, 1)), 255);

  Frame eight{Frame::Kind::Gray, 8, 3, 3, {0, 128, 255, 10, 20, 30}};
  img = decode(convert_page({eight}));
  ASSERT_EQ(img.size(), QSize(3, 2));
  EXPECT_EQ(qGray(img.pixel(1, 0)), 128);
  EXPECT_EQ(qGray(img.pixel(2, 1)), 30);

  Frame sixteen{Frame::Kind::Gray, 16, 2, 4, host_order({0x0000, 0xffff, 0x8000, 0x1234})};
  img = decode(convert_page({sixteen}));
  ASSERT_EQ(img.size(), QSize(2, 2));
  EXPECT_EQ(img.format(), QImage::Format_Grayscale16);
  EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(img.constScanLine(0))[1], 0xffff);
  EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(img.constScanLine(1))[1], 0x1234);
}

TEST(ConvertPage, ColourSingleAndThreePass) {
  Frame rgb{Frame::Kind::Rgb, 8, 2, 6, {255, 0, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6}};
  QImage img = decode(convert_page({rgb}));
  ASSERT_EQ(img.size(), QSize(2, 2));
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(1, 1), qRgb(4, 5, 6));

  Frame rgb16{Frame::Kind::Rgb, 16, 1, 6, host_order({0xff00, 0x8000, 0x00ff})};
  img = decode(convert_page({rgb16}));
  ASSERT_EQ(img.size(), QSize(1, 1));
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 128, 0));

  // Three passes in the order the backend chose.
  const std::vector<Frame> passes = {{Frame::Kind::Blue, 8, 2, 2, {30, 60}},
                                     {Frame::Kind::Red, 8, 2, 2, {10, 40}},
                                     {Frame::Kind::Green, 8, 2, 2, {20, 50}}};
  img = decode(convert_page(passes));
  ASSERT_EQ(img.size(), QSize(2, 1));
  EXPECT_EQ(img.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(img.pixel(1, 0), qRgb(40, 50, 60));
}

TEST(ConvertPage, IncompressiblePageRoundTripsExactly) {
  // Noise compresses to more than one output buffer of the writer.
  Frame page{Frame::Kind::Rgb, 8, 301, 903, noise(903 * 257, 12345)};
  const QImage img = decode(convert_page({page})).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(img.size(), QSize(301, 257));
  for (int y = 0; y < img.height(); ++y)
    ASSERT_EQ(std::memcmp(img.constScanLine(y), page.data.data() + y * 903, 903), 0) << "line " << y;
}

// Backends announce a height they may not keep: a hand scanner announces
// none, a feeder stops at the end of the paper. The page is the whole lines
// that came.
TEST(ConvertPage, HeightIsTheWholeLinesReceived) {
  struct Row {
    const char* what;
    int announced;
    std::size_t bytes;
    std::uint32_t height;
  };
  const Row rows[] = {
      {"unknown height", -1, 4 * 5 + 3, 5},
      {"fewer lines than announced", 100, 4 * 5, 5},
      {"more lines than announced", 2, 4 * 5, 5},
      {"as announced, with a partial line after", 5, 4 * 5 + 1, 5},
  };
  for (const Row& r : rows) {
    Frame frame{Frame::Kind::Gray, 8, 4, 4, std::vector<std::uint8_t>(r.bytes, 200), r.announced};
    const Page page = convert_page({frame});
    ASSERT_TRUE(page.ok()) << r.what << ": " << page.error;
    EXPECT_EQ(page.height, r.height) << r.what;
    EXPECT_EQ(decode(page).size(), QSize(4, static_cast<int>(r.height))) << r.what;
  }
}

// The pixels handed beside the PNG must be exactly what decoding the PNG
// gives, or the page shown and saved would differ from the file kept.
TEST(ConvertPage, PixelsEqualThePngDecodedByTheProgramsCodecForEveryKind) {
  struct Row {
    const char* what;
    std::vector<Frame> frames;
  };
  const Row rows[] = {
      // 13 px: a partly used last byte; lines padded to 4 bytes.
      {"1-bit grey", {{Frame::Kind::Gray, 1, 13, 4, noise(4 * 7, 1)}}},
      {"8-bit grey, padded lines", {{Frame::Kind::Gray, 8, 5, 8, noise(8 * 6, 2)}}},
      {"16-bit grey", {{Frame::Kind::Gray, 16, 6, 12, noise(12 * 4, 3)}}},
      {"8-bit RGB", {{Frame::Kind::Rgb, 8, 7, 21, noise(21 * 5, 4)}}},
      {"16-bit RGB, padded lines", {{Frame::Kind::Rgb, 16, 3, 20, noise(20 * 4, 5)}}},
      {"1-bit RGB", {{Frame::Kind::Rgb, 1, 9, 4, noise(4 * 3, 6)}}},
      {"8-bit three passes",
       {{Frame::Kind::Green, 8, 3, 3, noise(9, 7)},
        {Frame::Kind::Blue, 8, 3, 3, noise(9, 8)},
        {Frame::Kind::Red, 8, 3, 3, noise(9, 9)}}},
      {"16-bit three passes",
       {{Frame::Kind::Red, 16, 3, 6, noise(12, 10)},
        {Frame::Kind::Green, 16, 3, 6, noise(12, 11)},
        {Frame::Kind::Blue, 16, 3, 6, noise(12, 12)}}},
      {"1-bit three passes",
       {{Frame::Kind::Blue, 1, 11, 2, noise(6, 13)},
        {Frame::Kind::Red, 1, 11, 2, noise(6, 14)},
        {Frame::Kind::Green, 1, 11, 2, noise(6, 15)}}},
      {"passes of different lengths: the shortest",
       {{Frame::Kind::Red, 8, 2, 2, noise(6, 16)},
        {Frame::Kind::Green, 8, 2, 2, noise(4, 17)},
        {Frame::Kind::Blue, 8, 2, 2, noise(8, 18)}}},
      {"a trailing partial line", {{Frame::Kind::Rgb, 8, 2, 6, noise(6 * 3 + 4, 19)}}},
  };
  for (const Row& r : rows) {
    const Page page = convert_page(r.frames);
    ASSERT_TRUE(page.ok()) << r.what << ": " << page.error;
    const auto decoded = image_codec::decode(page.png, {.channels = image_codec::Channels::Rgba8});
    ASSERT_TRUE(decoded) << r.what << ": " << decoded.error();
    EXPECT_EQ(page.width, decoded->width) << r.what;
    EXPECT_EQ(page.height, decoded->height) << r.what;
    EXPECT_EQ(page.rgba, decoded->pixels) << r.what;
  }
}

// The one rule the pixels borrow from the decoder: a 16-bit sample becomes
// its high byte. Every value, so a decoder that starts rounding is caught.
TEST(ConvertPage, EverySixteenBitValueMatchesTheDecoder) {
  Frame all{Frame::Kind::Gray, 16, 256, 512, std::vector<std::uint8_t>(512 * 256)};
  for (std::uint32_t v = 0; v < 65536; ++v) {
    const auto sample = static_cast<std::uint16_t>(v);
    std::memcpy(all.data.data() + 2 * v, &sample, 2);
  }
  const Page page = convert_page({all});
  ASSERT_TRUE(page.ok()) << page.error;
  const auto decoded = image_codec::decode(page.png, {.channels = image_codec::Channels::Rgba8});
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(page.rgba.size(), decoded->pixels.size());
  for (std::size_t v = 0; v < 65536; ++v) ASSERT_EQ(page.rgba[v * 4], decoded->pixels[v * 4]) << "sample " << v;
  EXPECT_EQ(page.rgba, decoded->pixels);
}

TEST(ConvertPage, NoPixelsBeyondWhatDecodingAccepts) {
  // 80,000 × 800 px: more than decoding accepts, so the file would not decode.
  Frame wide{Frame::Kind::Gray, 1, 80'000, 10'000, std::vector<std::uint8_t>(10'000 * 800)};
  const Page page = convert_page({wide});
  ASSERT_TRUE(page.ok()) << page.error;
  EXPECT_EQ(page.width, 80'000u);
  EXPECT_EQ(page.height, 800u);
  EXPECT_TRUE(page.rgba.empty());
  // The bound is the caller's to choose.
  const Page small = convert_page({{Frame::Kind::Gray, 8, 3, 3, noise(9, 1)}}, {.max_pixels = 8});
  ASSERT_TRUE(small.ok()) << small.error;
  EXPECT_TRUE(small.rgba.empty());
}

// Whatever a backend claims, a page that does not add up fails with a reason
// and nothing else, before anything is allocated on its word.
TEST(ConvertPage, FramesThatDoNotAddUpFail) {
  struct Row {
    const char* why;
    std::vector<Frame> frames;
  };
  const Row rows[] = {
      {"nothing", {}},
      {"no whole line", {{Frame::Kind::Gray, 8, 4, 4, {1, 2, 3}}}},
      {"line shorter than the width", {{Frame::Kind::Rgb, 8, 4, 6, std::vector<std::uint8_t>(24)}}},
      {"line shorter than 16-bit samples", {{Frame::Kind::Gray, 16, 4, 4, std::vector<std::uint8_t>(16)}}},
      {"line shorter than 1-bit RGB", {{Frame::Kind::Rgb, 1, 8, 2, std::vector<std::uint8_t>(8)}}},
      {"zero width", {{Frame::Kind::Gray, 8, 0, 0, {}}}},
      {"zero width, bytes sent all the same", {{Frame::Kind::Gray, 8, 0, 4, std::vector<std::uint8_t>(16)}}},
      {"negative width", {{Frame::Kind::Gray, 8, -5, 4, std::vector<std::uint8_t>(16)}}},
      {"negative line length", {{Frame::Kind::Gray, 8, 4, -4, std::vector<std::uint8_t>(16)}}},
      {"a line longer than everything sent", {{Frame::Kind::Gray, 8, 4, INT_MAX, std::vector<std::uint8_t>(64)}}},
      {"wider than any scanner", {{Frame::Kind::Gray, 1, INT_MAX, INT_MAX / 8 + 1, std::vector<std::uint8_t>(64)}}},
      {"lines announced beyond any page",
       {{Frame::Kind::Rgb, 8, 10'000, 30'000, std::vector<std::uint8_t>(30'000), INT_MAX}}},
      {"negative lines other than unknown", {{Frame::Kind::Gray, 8, 1, 1, {1, 2}, -7}}},
      {"depth 4", {{Frame::Kind::Gray, 4, 2, 1, {0xff}}}},
      {"depth 0", {{Frame::Kind::Gray, 0, 2, 1, {0xff}}}},
      {"an unknown format", {{static_cast<Frame::Kind>(9), 8, 1, 1, {1}}}},
      {"grey and colour together", {{Frame::Kind::Gray, 8, 1, 1, {1}}, {Frame::Kind::Rgb, 8, 1, 3, {1, 2, 3}}}},
      {"two passes only", {{Frame::Kind::Red, 8, 1, 1, {1}}, {Frame::Kind::Green, 8, 1, 1, {2}}}},
      {"a pass twice",
       {{Frame::Kind::Red, 8, 1, 1, {1}}, {Frame::Kind::Red, 8, 1, 1, {2}}, {Frame::Kind::Blue, 8, 1, 1, {3}}}},
      {"a grey frame among passes",
       {{Frame::Kind::Red, 8, 1, 1, {1}}, {Frame::Kind::Gray, 8, 1, 1, {2}}, {Frame::Kind::Blue, 8, 1, 1, {3}}}},
      {"passes of different widths",
       {{Frame::Kind::Red, 8, 1, 1, {1}}, {Frame::Kind::Green, 8, 2, 2, {2, 2}}, {Frame::Kind::Blue, 8, 1, 1, {3}}}},
      {"passes of different depths",
       {{Frame::Kind::Red, 8, 1, 2, {1, 1}},
        {Frame::Kind::Green, 16, 1, 2, {2, 2}},
        {Frame::Kind::Blue, 8, 1, 2, {3, 3}}}},
      {"a pass with no whole line",
       {{Frame::Kind::Red, 8, 2, 2, {1, 1}}, {Frame::Kind::Green, 8, 2, 2, {2}}, {Frame::Kind::Blue, 8, 2, 2, {3, 3}}}},
  };
  for (const Row& r : rows) {
    const Page page = convert_page(r.frames);
    EXPECT_FALSE(page.ok()) << r.why;
    EXPECT_TRUE(page.png.empty() && page.rgba.empty() && page.width == 0 && page.height == 0) << r.why;
  }
}

// The device checks a frame's parameters as soon as they are announced,
// before reserving room for the data.
TEST(CheckParameters, AnnouncedPagesWithinBounds) {
  struct Row {
    const char* what;
    Frame frame;
    bool accepted;
  };
  const Row rows[] = {
      {"A4 at 600 dpi, 16-bit colour", {Frame::Kind::Rgb, 16, 4960, 4960 * 6, {}, 7016}, true},
      {"a hand scanner's unknown height", {Frame::Kind::Gray, 8, 2000, 2000, {}, -1}, true},
      {"padded 1-bit lines", {Frame::Kind::Gray, 1, 10, 4, {}, 10}, true},
      {"lines times line length beyond any page", {Frame::Kind::Rgb, 16, 20'000, 120'000, {}, 20'000}, false},
      {"one line beyond any page", {Frame::Kind::Gray, 8, 100, INT_MAX, {}, -1}, false},
      {"wider than any scanner", {Frame::Kind::Gray, 8, kMaxPixelsPerLine + 1, kMaxPixelsPerLine + 1, {}, 1}, false},
      {"line length short of the width", {Frame::Kind::Rgb, 8, 100, 299, {}, 10}, false},
  };
  for (const Row& r : rows) EXPECT_EQ(check_parameters(r.frame).empty(), r.accepted) << r.what;
}

}  // namespace
}  // namespace os_actions::printing::sane
