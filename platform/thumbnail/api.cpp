// The public calls as std::expected.
#include "thumbnail/thumbnail.h"

namespace thumbnail {

Category category_for_path(const std::string& path) { return detail::category_of(path); }

Result generate(const std::string& path, Category category, std::uint32_t size) {
  auto outcome = detail::make_preview(path, category, size);
  // On failure the outcome's error becomes the unexpected value; on success its image is moved
  // out.
  if (!outcome.ok()) return std::unexpected(std::move(outcome.error));
  return std::move(outcome.image);
}

std::optional<Refusal> printing_refusal(const std::string& path, Category category) {
  const int code = detail::refusal_code(path, category);
  // refusal_code answers 0 for no refusal, otherwise the Refusal value plus one, so code 1 gives
  // the enumerator whose value is 0.
  if (code == 0) return std::nullopt;
  return static_cast<Refusal>(code - 1);
}

}  // namespace thumbnail
