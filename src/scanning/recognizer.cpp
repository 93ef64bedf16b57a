// The live recogniser.
#include "scanning/recognizer.h"

#include "ocr/ocr.h"

namespace pagora::scanning {

std::expected<ocr::OcrResult, ocr::OcrError> EngineRecognizer::recognize(const ocr::ImageView& image,
                                                                         std::string_view language) {
  // Passes the image and language straight to the ocr library and returns its result or error
  // unchanged.
  return ocr::recognize(image, language);
}

}  // namespace pagora::scanning
