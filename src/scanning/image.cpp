// Page images through QImage.
#include "scanning/image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>
#include <mutex>

namespace pagora::scanning {

std::expected<RgbaImage, std::string> decode_rgba(std::span<const std::uint8_t> file) {
  // Qt refuses images over 128 MB by default; a 600 dpi colour page as RGBA
  // is about 140 MB.
  static std::once_flag limit;
  std::call_once(limit, [] { QImageReader::setAllocationLimit(1024); });
  if (file.empty()) return std::unexpected("the image file is empty");
  const QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer buffer;
  buffer.setData(data);
  QImageReader reader(&buffer);
  QImage image;
  if (!reader.read(&image)) return std::unexpected(reader.errorString().toStdString());
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::unexpected("the image could not be converted to RGBA");
  RgbaImage out;
  out.width = static_cast<std::uint32_t>(image.width());
  out.height = static_cast<std::uint32_t>(image.height());
  const std::size_t row = std::size_t{out.width} * 4;
  out.pixels.resize(row * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + row * y, image.constScanLine(static_cast<int>(y)), row);
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& image) {
  const std::size_t row = std::size_t{image.width} * 4;
  if (image.width == 0 || image.height == 0 || image.pixels.size() != row * image.height) {
    return std::unexpected("the pixels do not match the image size");
  }
  const QImage view(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                    static_cast<qsizetype>(row), QImage::Format_RGBA8888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(view)) return std::unexpected(writer.errorString().toStdString());
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace pagora::scanning
