// Choosing the page maker for a category, after checking the file again.
#include "thumbnail/thumbnail.h"

#include "thumbnail/category.h"
#include "thumbnail/pdf_page.h"
#include "thumbnail/source_file.h"
#include "thumbnail/text_page.h"

namespace thumbnail {

Category category_for_path(const std::string& path) {
  auto file = SourceFile::open(path);
  if (!file) return Category::Other;
  const auto head = file->head(kSniffBytes);
  if (!head) return Category::Other;
  return category_for_bytes(*head);
}

Result generate(const std::string& path, Category category, std::uint32_t size) {
  if (size == 0) return std::unexpected("no room for a preview");
  auto file = SourceFile::open(path);
  if (!file) return std::unexpected(file.error());
  // The file may have been replaced since it was categorised: believe only
  // what it holds now.
  const auto head = file->head(kSniffBytes);
  if (!head) return std::unexpected(head.error());
  const Category found = category_for_bytes(*head);
  if (found != category) return std::unexpected("the file is not what it was");
  switch (category) {
    case Category::Pdf: return first_pdf_page(std::move(*file), size);
    case Category::Text: return text_page(*file, size);
    case Category::Image: return std::unexpected("images are not previewed yet");
    case Category::Other: break;
  }
  return std::unexpected("no preview for this kind of file");
}

}  // namespace thumbnail
