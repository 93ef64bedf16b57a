// Choosing the page maker for a category, after checking the file again.
#include "thumbnail/category.h"
#include "thumbnail/image_page.h"
#include "thumbnail/pdf_page.h"
#include "thumbnail/source_file.h"
#include "thumbnail/text_page.h"
#include "thumbnail/types.h"

namespace thumbnail::detail {

Category category_of(const std::string& path) {
  std::string why;
  auto file = SourceFile::open(path, why);
  if (!file) return Category::Other;
  const Read head = file->head(kSniffBytes);
  if (!head.error.empty()) return Category::Other;
  return category_for_bytes(head.bytes);
}

Outcome make_preview(const std::string& path, Category category, std::uint32_t size) {
  if (size == 0) return Outcome::failure("no room for a preview");
  std::string why;
  auto file = SourceFile::open(path, why);
  if (!file) return Outcome::failure(why);
  // The file may have been replaced since it was categorised: believe only
  // what it holds now.
  const Read head = file->head(kSniffBytes);
  if (!head.error.empty()) return Outcome::failure(head.error);
  if (category_for_bytes(head.bytes) != category) return Outcome::failure("the file is not what it was");
  switch (category) {
    case Category::Pdf: return first_pdf_page(std::move(*file), size);
    case Category::Text: return text_page(*file, size);
    case Category::Image: return image_page(*file, size);
    case Category::Other: break;
  }
  return Outcome::failure("no preview for this kind of file");
}

}  // namespace thumbnail::detail
