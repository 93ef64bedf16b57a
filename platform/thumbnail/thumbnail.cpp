// Choosing the page maker for a category, after checking the file again.
#include <algorithm>
#include <span>
#include <string_view>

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

namespace {

int code(Refusal r) { return static_cast<int>(r) + 1; }

// Kinds the print service converts although no preview is drawn for them:
// PostScript, TIFF, GIF, BMP and the portable any-maps.
bool printable_other(std::span<const std::uint8_t> head) {
  const auto starts = [&](std::string_view magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin(),
                                                     [](char m, auto b) { return static_cast<std::uint8_t>(m) == b; });
  };
  if (starts("%!") || starts("\x04%!") || starts("GIF87a") || starts("GIF89a") || starts("BM")) return true;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return true;
  return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
         (head[2] == '\n' || head[2] == ' ' || head[2] == '\r' || head[2] == '\t');
}

}  // namespace

int refusal_code(const std::string& path, Category category) {
  std::string why;
  auto file = SourceFile::open(path, why);
  if (!file) return 0;
  if (file->size() == 0) return code(Refusal::Empty);
  const Read head = file->head(kSniffBytes);
  if (!head.error.empty()) return 0;
  if (head.bytes.empty()) return code(Refusal::Empty);
  switch (category_for_bytes(head.bytes)) {
    case Category::Pdf: return pdf_refusal_code(std::move(*file));
    case Category::Text:
    case Category::Image: return 0;
    case Category::Other: break;
  }
  static_cast<void>(category);  // judged by what the file holds now
  return printable_other(head.bytes) ? 0 : code(Refusal::Unsupported);
}

}  // namespace thumbnail::detail
