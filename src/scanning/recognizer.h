// The text recogniser as the program's collaborator: the live program runs
// the real engine, tests put in one whose answers they choose.
#pragma once

#include <expected>
#include <string_view>

#include "ocr/types.h"

namespace pagora::scanning {

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // Blocking; called on worker threads, possibly several at once.
  virtual std::expected<ocr::OcrResult, ocr::OcrError> recognize(const ocr::ImageView& image,
                                                                 std::string_view language) = 0;
};

// The real engine ("tesseract" on the search path).
class EngineRecognizer final : public Recognizer {
 public:
  std::expected<ocr::OcrResult, ocr::OcrError> recognize(const ocr::ImageView& image,
                                                         std::string_view language) override;
};

}  // namespace pagora::scanning
