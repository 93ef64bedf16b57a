// Test images and files for the codec tests.
#include "fixtures.h"

#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// after the two above, which it uses without including them
#include <jpeglib.h>

namespace codec_test {

using image_codec::Channels;
using image_codec::Image;

// Samples are the low byte of i * 37 + i / 7 over the flat sample index: index 0 gives 0, index 1
// gives 37, and index 7 gives 260, stored as 4.
Image pattern(std::uint32_t w, std::uint32_t h, Channels channels) {
  Image image{w, h, channels, std::vector<std::uint8_t>(std::size_t{w} * h * image_codec::channel_count(channels))};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  return image;
}

Image noisy_page(std::uint32_t w, std::uint32_t h) {
  Image image{w, h, Channels::Rgb8, std::vector<std::uint8_t>(std::size_t{w} * h * 3)};
  std::uint32_t seed = 99;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // A linear congruential step from a fixed seed; its top four bits, 0 to 15, give samples from
    // 225 to 240, light paper with slight noise that is the same on every call.
    seed = seed * 1664525u + 1013904223u;
    image.pixels[i] = static_cast<std::uint8_t>(225 + (seed >> 28));
  }
  return image;
}

Image quadrants(std::uint32_t w, std::uint32_t h) {
  Image image{w, h, Channels::Rgb8, std::vector<std::uint8_t>(std::size_t{w} * h * 3)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * w + x) * 3];
      // Quadrant index: 0 top left, 1 top right, 2 bottom left, 3 bottom right; with an odd size
      // the extra column or row goes to the right or bottom half.
      const int q = (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
      static constexpr std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      p[0] = colours[q][0];
      p[1] = colours[q][1];
      p[2] = colours[q][2];
    }
  }
  return image;
}

Bytes qt_file(const Image& image, const char* format) {
  // Any layout other than grey or RGB is read as RGBA.
  const QImage::Format f = image.channels == Channels::Grey8  ? QImage::Format_Grayscale8
                           : image.channels == Channels::Rgb8 ? QImage::Format_RGB888
                                                              : QImage::Format_RGBA8888;
  // The QImage wraps the pixels without copying them, and a row of width × channel_count bytes
  // matches Image's tightly packed rows.
  const QImage view(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                    static_cast<qsizetype>(image.width * image_codec::channel_count(image.channels)), f);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(95);
  // A failed write gives empty bytes.
  if (!writer.write(view)) return {};
  return Bytes(data.begin(), data.end());
}

Bytes with_exif_orientation(const Bytes& jpeg, std::uint16_t orientation, bool big_endian) {
  // The first directory's offset, 8, places that directory right after this eight-byte header.
  Bytes tiff = big_endian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put16 = [&](std::uint16_t v) {
    if (big_endian) {
      tiff.push_back(static_cast<std::uint8_t>(v >> 8));
      tiff.push_back(static_cast<std::uint8_t>(v));
    } else {
      tiff.push_back(static_cast<std::uint8_t>(v));
      tiff.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  };
  const auto put32 = [&](std::uint32_t v) {
    if (big_endian) {
      put16(static_cast<std::uint16_t>(v >> 16));
      put16(static_cast<std::uint16_t>(v));
    } else {
      put16(static_cast<std::uint16_t>(v));
      put16(static_cast<std::uint16_t>(v >> 16));
    }
  };
  put16(2);  // two entries: a resolution-unit tag first, so the reader must walk
  // Each 12-byte entry holds the tag, type 3 (SHORT), count 1, then the value left-aligned in a
  // four-byte field; the tags ascend, as TIFF requires.
  put16(0x0128), put16(3), put32(1), put16(2), put16(0);
  put16(0x0112), put16(3), put32(1), put16(orientation), put16(0);
  put32(0);  // no next directory
  Bytes segment = {'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  // The length counts its own two bytes but not the marker, so 44 payload bytes give 46.
  const std::size_t length = segment.size() + 2;
  Bytes out = {0xff, 0xd8, 0xff, 0xe1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  out.insert(out.end(), segment.begin(), segment.end());
  // This skips the input's own SOI, which the output already begins with, so the input needs at
  // least two bytes.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes adobe_cmyk_jpeg() {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest mallocs the output and sets buffer and size when compression finishes, which is
  // why it is released with std::free below.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  // This must follow the setting of in_color_space, because jpeg_set_defaults reads it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);  // writes the Adobe marker for CMYK
  std::vector<std::uint8_t> row(16 * 4);
  // The left eight pixels are red and the right eight blue (full cyan and magenta, stored as 0);
  // every scanline repeats this row.
  for (int x = 0; x < 16; ++x) {
    // Inverted inks: red is no cyan, full magenta and yellow, no black.
    const std::uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    std::copy(x < 8 ? red : blue, (x < 8 ? red : blue) + 4, &row[x * 4]);
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes png_header(std::uint32_t w, std::uint32_t h, const Bytes& tail) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  out.insert(out.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  // The CRC covers the chunk type and data, 4 + 13 = 17 bytes starting at offset 12.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, out.data() + 12, 17));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(crc >> s));
  // No IEND follows unless tail holds it.
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace codec_test
