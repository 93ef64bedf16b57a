// Document previews: what kind of file a path holds, judged by its content,
// and a small RGBA picture of its first page.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "thumbnail/preview_child.h"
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
  // Ends the drawing of every preview asked for so far: the user has picked
  // another document or left. Their generate calls fail.
  virtual void stop_previews() {}
};

// Draws each picture in the preview helper (preview_child.h), under its
// limits; the category and refusal checks read only the file's head and
// its trailer, in this process.
class SystemThumbnailer final : public Thumbnailer {
 public:
  SystemThumbnailer() : SystemThumbnailer(default_preview_helper()) {}
  explicit SystemThumbnailer(std::string helper, ChildLimits limits = kChildLimits)
      : children_(std::make_unique<PreviewChildren>(std::move(helper), limits)) {}

  Category category_for_path(const std::string& path) override { return thumbnail::category_for_path(path); }
  Result generate(const std::string& path, Category category, std::uint32_t size) override {
    auto outcome = children_->draw(path, category, size);
    if (!outcome.ok()) return std::unexpected(std::move(outcome.error));
    return std::move(outcome.image);
  }
  void stop_previews() override { children_->stop_all(); }
  // The helpers drawing now.
  std::vector<pid_t> running_previews() const { return children_->running(); }
  std::optional<Refusal> printing_refusal(const std::string& path, Category category) override {
    return thumbnail::printing_refusal(path, category);
  }

 private:
  std::unique_ptr<PreviewChildren> children_;
};

}  // namespace thumbnail
