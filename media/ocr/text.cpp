// UTF-8 handling for the engine's output, which is not trusted to be valid.
#include "ocr/text.h"

#include "unicode/boundary.h"
#include "unicode/utf8.h"
#include "unicode/white_space.h"

namespace ocr::text {

// The engine's text goes into words, files and the text layer: nothing in it
// calls for an encoded surrogate, so one is replaced like any broken byte.
std::string decode_lossy(std::string_view bytes) {
  return unicode::replace_invalid(bytes, unicode::Surrogates::Reject);
}

std::string_view trim(std::string_view utf8) { return unicode::trim(utf8); }

std::string_view first_characters(std::string_view utf8, std::size_t count) {
  return unicode::first_characters(utf8, count);
}

}  // namespace ocr::text
