// The vocabulary of previews, shared by the public calls and the page
// makers. Kept free of <expected>, like every file the fuzz target compiles:
// the fuzzing compiler's library has none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace thumbnail {

enum class Category : std::uint8_t {
  Pdf,
  Image,  // a format the image codec reads
  Text,   // plain text; not necessarily valid UTF-8
  Other,  // anything else, including what is not a regular file
};

std::string_view category_name(Category category);

// What in a file's content stops it from being printed as it is.
enum class Refusal : std::uint8_t {
  Empty,
  Password,     // a PDF that needs a password to be read
  NoPrinting,   // a PDF whose permissions forbid printing
  Unsupported,  // neither PDF, image, text nor another kind the print service converts
};

// width * height pixels, 4 bytes each (R, G, B, A), rows top to bottom,
// shared and never changed once made.
struct PreviewImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
};

namespace detail {

// A picture, or a failure text (never empty) and no picture.
struct Outcome {
  PreviewImage image;
  std::string error;

  static Outcome failure(std::string why) { return {{}, std::move(why)}; }
  bool ok() const { return error.empty(); }
};

// What category_for_path and generate do, without std::expected.
Category category_of(const std::string& path);
Outcome make_preview(const std::string& path, Category category, std::uint32_t size);
// What refuses the file, 0 for nothing, else the Refusal's value + 1.
int refusal_code(const std::string& path, Category category);

}  // namespace detail

}  // namespace thumbnail
