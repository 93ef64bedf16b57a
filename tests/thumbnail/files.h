// Documents the thumbnail tests make for themselves: small PDFs written
// object by object (so a test can say exactly what a page holds), images,
// text, and files that lie about what they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace thumbnail::testing {

using Bytes = std::vector<std::uint8_t>;

struct PdfImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t grey = 128;  // every sample, when there is no JPEG
  Bytes jpeg;               // an RGB JPEG of width × height, kept as it is
};

struct PdfPage {
  double width = 595;  // points
  double height = 842;
  std::string content;  // the page's drawing operators
  int rotate = 0;
  std::optional<PdfImage> image;  // drawn by "/Im1 Do" in `content`
};

// A PDF 1.7 file with these pages; content and image streams compressed.
Bytes pdf(const std::vector<PdfPage>& pages);
// A page filled with one colour (r g b in 0..1 as PDF operands, "1 0 0").
PdfPage filled_page(double width, double height, const std::string& rgb);

// A PNG of w × h pixels as Qt writes it.
Bytes png(int width, int height);
// A JPEG of w × h, left half red and right half blue, with an EXIF
// orientation tag (1 to 8).
Bytes jpeg_with_orientation(int width, int height, int orientation);
// A valid PNG signature and header claiming width × height, with a tiny
// image stream that holds far fewer rows.
Bytes png_header_only(std::uint32_t width, std::uint32_t height);

// A grey PNG of width × height black pixels, complete and tiny on disk.
Bytes png_bomb(std::uint32_t width, std::uint32_t height);

// A progressive JPEG of width × height that holds only its first scan, all
// blocks flat: about a bit a block on disk, while a decoder keeps every
// coefficient of the image, 3 bytes a pixel, until the last scan.
Bytes progressive_jpeg_dc_only(std::uint16_t width, std::uint16_t height);

Bytes text(const std::string& s);

// A fresh folder removed when the object goes.
class Folder {
 public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string write(const std::string& name, const Bytes& bytes) const;
  std::string path(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

}  // namespace thumbnail::testing
