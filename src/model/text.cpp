// UTF-8 validation and file names as text.
#include "model/text.h"

#include <filesystem>

#include "unicode/utf8.h"

namespace pagora {

// Text shown on screen is well-formed: an encoded surrogate is no character.
bool is_valid_utf8(std::string_view bytes) { return unicode::is_valid_utf8(bytes, unicode::Surrogates::Reject); }

std::optional<std::string> last_component_text(std::string_view path) {
  const std::filesystem::path p{std::string(path)};
  const std::string name = p.filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (!is_valid_utf8(name)) return std::nullopt;
  return name;
}

}  // namespace pagora
