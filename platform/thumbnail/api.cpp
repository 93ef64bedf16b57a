// The public calls as std::expected.
#include "thumbnail/thumbnail.h"

namespace thumbnail {

Category category_for_path(const std::string& path) { return detail::category_of(path); }

Result generate(const std::string& path, Category category, std::uint32_t size) {
  auto outcome = detail::make_preview(path, category, size);
  if (!outcome.ok()) return std::unexpected(std::move(outcome.error));
  return std::move(outcome.image);
}

}  // namespace thumbnail
