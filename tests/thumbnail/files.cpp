// Test documents, written byte by byte where the test needs to control them.
#include "files.h"

#include <fmt/format.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace thumbnail::testing {

namespace {

// compressBound gives the worst-case size; compress2 at zlib level 6 writes a zlib stream and sets
// size to the bytes actually used, so out is shrunk to fit.
Bytes deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
  out.resize(size);
  return out;
}

void append(Bytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// Writes v big-endian, as PNG needs: 300 becomes 00 00 01 2C.
void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts only the data, while the CRC covers the four type bytes and the data, so type
// and data are joined in one buffer before the CRC is taken.
void png_chunk(Bytes& out, const char* type, const Bytes& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes from_qbytearray(const QByteArray& a) { return Bytes(a.begin(), a.end()); }

}  // namespace

// Objects are numbered from 1 by their place in the vector. The first two slots are filled only
// after the loop, because the page tree must list every page. A first page with an image is object
// 3, its content 4 and its image 5, so the next page starts at 6, or at 5 without an image.
Bytes pdf(const std::vector<PdfPage>& pages) {
  // Objects 1 (catalog) and 2 (page tree), then per page: page, content,
  // and its image when it has one.
  std::vector<Bytes> objects(2);
  std::vector<std::size_t> kids;
  for (const auto& page : pages) {
    const std::size_t page_number = objects.size() + 1;
    kids.push_back(page_number);
    // This is a placeholder slot, because the page dictionary names its content and image numbers,
    // which are known only after those objects are pushed.
    objects.emplace_back();  // the page, filled below
    const Bytes content = deflate(page.content);
    Bytes stream;
    append(stream, fmt::format("<< /Length {} /Filter /FlateDecode >>\nstream\n", content.size()));
    stream.insert(stream.end(), content.begin(), content.end());
    append(stream, "\nendstream");
    objects.push_back(std::move(stream));
    const std::size_t content_number = objects.size();
    std::string resources;
    if (page.image) {
      const auto& im = *page.image;
      // A scanner's PDF keeps its JPEG as it is; otherwise one flat grey.
      const bool jpeg = !im.jpeg.empty();
      const Bytes samples =
          jpeg ? im.jpeg : deflate(std::string(std::size_t{im.width} * im.height, static_cast<char>(im.grey)));
      Bytes image;
      append(image, fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace {} "
                                "/BitsPerComponent 8 /Filter {} /Length {} >>\nstream\n",
                                im.width, im.height, jpeg ? "/DeviceRGB" : "/DeviceGray",
                                jpeg ? "/DCTDecode" : "/FlateDecode", samples.size()));
      image.insert(image.end(), samples.begin(), samples.end());
      append(image, "\nendstream");
      objects.push_back(std::move(image));
      // Just after the push, objects.size() is the image's own object number.
      resources = fmt::format("/Resources << /XObject << /Im1 {} 0 R >> >>", objects.size());
    }
    Bytes page_object;
    append(page_object,
           fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Rotate {} /Contents {} 0 R {} >>",
                       page.width, page.height, page.rotate, content_number, resources));
    // Numbers are 1-based, so page 3 goes in slot 2.
    objects[page_number - 1] = std::move(page_object);
  }
  std::string kid_list;
  for (auto k : kids) kid_list += fmt::format("{} 0 R ", k);
  objects[0].clear();
  append(objects[0], "<< /Type /Catalog /Pages 2 0 R >>");
  objects[1].clear();
  append(objects[1], fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kid_list, kids.size()));

  Bytes out;
  append(out, "%PDF-1.7\n");
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Each offset is the byte position of its "N 0 obj" line, which is what the xref table must
    // hold.
    offsets.push_back(out.size());
    append(out, fmt::format("{} 0 obj\n", i + 1));
    out.insert(out.end(), objects[i].begin(), objects[i].end());
    append(out, "\nendobj\n");
  }
  const std::size_t xref = out.size();
  // The table has one entry more than there are objects: entry 0 is the free-list head with
  // generation 65535.
  append(out, fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1));
  // Each offset is zero-padded to 10 digits, which gives the fixed 20-byte xref lines.
  for (auto o : offsets) append(out, fmt::format("{:010} 00000 n \n", o));
  // startxref gives the byte offset of the "xref" keyword recorded above.
  append(out, fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref));
  return out;
}

PdfPage filled_page(double width, double height, const std::string& rgb) {
  // The content sets the fill colour with rg, then draws a rectangle covering the whole page and
  // fills it; the page has no rotation and no image.
  return PdfPage{width, height, fmt::format("{} rg 0 0 {} {} re f\n", rgb, width, height), 0, std::nullopt};
}

Bytes png(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(QColor(20, 120, 220));
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return from_qbytearray(encoded);
}

Bytes jpeg_with_orientation(int width, int height, int orientation) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // Columns below width / 2 are red: with a width of 5, columns 0 and 1 are red and columns 2 to
    // 4 are blue.
    for (int x = 0; x < width; ++x) image.setPixel(x, y, x < width / 2 ? qRgb(230, 20, 20) : qRgb(20, 20, 230));
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 95);
  Bytes jpeg = from_qbytearray(encoded);

  // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation
  // (0x0112, SHORT, 1 value), placed right after the start-of-image marker
  // as cameras do.
  Bytes exif;
  append(exif, std::string("Exif\0\0MM\0\x2a\0\0\0\x08", 14));
  for (std::uint8_t b : {0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01}) exif.push_back(b);
  for (std::uint8_t b : {std::uint8_t{0}, static_cast<std::uint8_t>(orientation), std::uint8_t{0}, std::uint8_t{0}}) {
    exif.push_back(b);
  }
  for (int i = 0; i < 4; ++i) exif.push_back(0);  // no next IFD
  // A JPEG segment length counts its own two length bytes and the payload, but not the FF E1
  // marker.
  Bytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>((exif.size() + 2) >> 8),
                   static_cast<std::uint8_t>((exif.size() + 2) & 0xFF)};
  segment.insert(segment.end(), exif.begin(), exif.end());
  // Offset 2 is just past the FF D8 start-of-image marker.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put32(header, width);
  put32(header, height);
  for (std::uint8_t b : {8, 6, 0, 0, 0}) header.push_back(b);  // 8-bit RGBA, not interlaced
  png_chunk(out, "IHDR", header);
  // However large the header claims the image is, the image stream holds only 64 zero bytes once
  // inflated.
  png_chunk(out, "IDAT", deflate(std::string(64, '\0')));
  png_chunk(out, "IEND", {});
  return out;
}

Bytes png_bomb(std::uint32_t width, std::uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put32(header, width);
  put32(header, height);
  for (std::uint8_t b : {8, 0, 0, 0, 0}) header.push_back(b);  // 8-bit grey, not interlaced
  png_chunk(out, "IHDR", header);
  // Every row: filter "none" and black samples.
  png_chunk(out, "IDAT", deflate(std::string((std::size_t{width} + 1) * height, '\0')));
  png_chunk(out, "IEND", {});
  return out;
}

Bytes progressive_jpeg_dc_only(std::uint16_t width, std::uint16_t height) {
  Bytes out = {0xFF, 0xD8};
  // Writes FF, the marker, the length (body + 2) big-endian, then the body.
  const auto segment = [&](std::uint8_t marker, const Bytes& body) {
    const auto length = body.size() + 2;
    for (std::uint8_t b :
         {std::uint8_t{0xFF}, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)})
      out.push_back(b);
    out.insert(out.end(), body.begin(), body.end());
  };
  Bytes quantisation(65, 1);
  quantisation[0] = 0;
  segment(0xDB, quantisation);
  // Progressive, 8-bit, three components: Y sampled 2 × 2, Cb and Cr 1 × 1.
  segment(0xC2, {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height & 0xFF),
                 static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width & 0xFF), 3, 1, 0x22, 0, 2, 0x11,
                 0, 3, 0x11, 0});
  // DC table 0: one symbol, "no difference", coded as the single bit 0.
  Bytes table = {0x00, 1};
  table.resize(17, 0);
  table.push_back(0);
  segment(0xC4, table);
  // The first scan only: DC of all three, one zero bit per block.
  segment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0});
  // An MCU covers 16 × 16 pixels and holds six blocks, four Y and one each of Cb and Cr; at 24000
  // × 24000 that is 1500 × 1500 = 2,250,000 MCUs.
  const std::size_t mcus = ((std::size_t{width} + 15) / 16) * ((std::size_t{height} + 15) / 16);
  // One zero bit per block, rounded up to whole bytes: 2,250,000 × 6 bits gives 1,687,500 bytes,
  // about 1.7 MB.
  out.resize(out.size() + (mcus * 6 + 7) / 8, 0);
  // FF D9 is the end-of-image marker.
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Folder::Folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "thumbnail-test.XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so on success pattern holds the created folder's path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

Folder::~Folder() {
  std::error_code ignored;
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::string Folder::write(const std::string& name, const Bytes& bytes) const {
  const auto p = root_ / name;
  // The temporary stream is closed at the end of this statement, so the bytes are flushed before
  // the path is returned.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

}  // namespace thumbnail::testing
