// Document previews: what kind of file a path holds, judged by its content,
// and a small RGBA picture of its first page.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "thumbnail/types.h"

namespace thumbnail {

// The failure's text is for diagnostics only.
using Result = std::expected<PreviewImage, std::string>;

// Reads at most the first few kilobytes of a regular file. A FIFO, a device,
// a folder or a file that cannot be opened is Other, and none of them is
// ever read. Blocking; safe on any thread.
Category category_for_path(const std::string& path);

// The first page of `path` drawn to fit within size × size pixels, keeping
// its aspect. Checks the content again (a file may change after it was
// categorised), and fails cleanly on damaged, locked, empty or oversized
// files within a bounded time. Blocking; safe on several threads at once.
// Text pages need a Qt application object for their fonts.
Result generate(const std::string& path, Category category, std::uint32_t size);

// What stops the file at `path` from being printed as it holds now, if
// anything: nothing in it, a PDF that needs a password or forbids printing,
// or a kind of file the print service does not convert. A file that cannot
// be judged in time or cannot be read is not refused here. Blocking;
// bounded like generate.
std::optional<Refusal> printing_refusal(const std::string& path, Category category);

// The same calls behind an interface, so the program can be given a fake.
class Thumbnailer {
 public:
  virtual ~Thumbnailer() = default;
  virtual Category category_for_path(const std::string& path) = 0;
  virtual Result generate(const std::string& path, Category category, std::uint32_t size) = 0;
  virtual std::optional<Refusal> printing_refusal(const std::string& path, Category category) = 0;
};

class SystemThumbnailer final : public Thumbnailer {
 public:
  Category category_for_path(const std::string& path) override { return thumbnail::category_for_path(path); }
  Result generate(const std::string& path, Category category, std::uint32_t size) override {
    return thumbnail::generate(path, category, size);
  }
  std::optional<Refusal> printing_refusal(const std::string& path, Category category) override {
    return thumbnail::printing_refusal(path, category);
  }
};

}  // namespace thumbnail
