// The capture, recognition and save jobs.
#include "scanning/workers.h"

#include <fmt/format.h>

#include "ocr/page_words.h"
#include "ocr/text.h"
#include "posix_file/atomic_file.h"
#include "scanning/image.h"
#include "scanning/page_edit.h"
#include "scanning/settings.h"

namespace pagora::scanning {

namespace {

using OcrOutcome = std::expected<ocr::OcrResult, ocr::OcrError>;

struct Reading {
  std::string status;
  std::optional<std::string> text;
  words::SharedPageWords words;
};

words::SharedPageWords placed_words(const ocr::OcrResult& result) {
  return std::make_shared<const words::PageWords>(ocr::page_words(result));
}

std::string words_status(std::size_t count) {
  return count == 0 ? std::string("No text was found on this page.") : fmt::format("Recognized {} words.", count);
}

// A capture never fails for want of text: the page is added and its status
// says why it has none.
Reading capture_reading(const OcrOutcome& outcome) {
  if (!outcome) {
    if (outcome.error().kind == ocr::OcrError::Kind::EngineMissing) {
      return {"Text recognition is not installed; the scanned page is still ready.", std::nullopt, nullptr};
    }
    return {"Text could not be recognized; the scanned page is still ready.", std::nullopt, nullptr};
  }
  if (outcome->words.empty()) return {words_status(0), std::nullopt, nullptr};
  return {words_status(outcome->words.size()), ocr::recognized_text(*outcome), placed_words(*outcome)};
}

OcrOutcome run(Recognizer* recognizer, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
               std::string_view language) {
  if (!recognizer) return std::unexpected(ocr::OcrError::engine_missing());
  const ocr::ImageView view{width, height, ocr::PixelFormat::Rgba8, {rgba, std::size_t{width} * height * 4}, 0};
  return recognizer->recognize(view, language);
}

// The service's own pixels when it handed them over (they equal the decoded
// file), else the file decoded.
std::expected<RgbaImage, std::string> pixels_of(std::span<const std::uint8_t> encoded,
                                                std::optional<os_actions::printing::RgbaPixels> handed) {
  if (handed) return RgbaImage{handed->width, handed->height, std::move(handed->rgba)};
  return decode_rgba(encoded);
}

}  // namespace

msg::ScanFinished capture_page(os_actions::printing::PrintingService& printing, Recognizer* recognizer,
                               const ScanRequest& request, std::stop_token stop) {
  auto scanned = printing.scan_page(request.scanner_id, request.options, stop);
  if (!scanned) return {std::unexpected(std::move(scanned.error()))};
  if (stop.stop_requested()) return {std::unexpected(std::string("the capture was cancelled"))};
  auto encoded = std::make_shared<const std::vector<std::uint8_t>>(std::move(scanned->encoded));
  auto image = pixels_of(*encoded, std::move(scanned->pixels));
  if (!image) return {std::unexpected(fmt::format("the scanned image could not be read: {}", image.error()))};
  auto pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(image->pixels));
  if (image->width == 0 || image->height == 0 || !holds_all_pixels(pixels, image->width, image->height)) {
    return {std::unexpected(std::string("the scanned image's pixels did not match its size"))};
  }
  auto reading = capture_reading(run(recognizer, pixels->data(), image->width, image->height, request.language_code));
  ScanPage page;
  page.status = std::move(reading.status);
  page.language = request.language_name;
  page.text = std::move(reading.text);
  page.words = std::move(reading.words);
  page.encoded = std::move(encoded);
  page.pixels = std::move(pixels);
  page.width = image->width;
  page.height = image->height;
  return {std::move(page)};
}

msg::RecognitionFinished recognize_page(Recognizer* recognizer, const RecognitionJob& job) {
  if (!holds_all_pixels(job.pixels, job.width, job.height)) {
    return {job.identity, std::unexpected(std::string("The scanned page pixels were incomplete."))};
  }
  const auto outcome = run(recognizer, job.pixels->data(), job.width, job.height, language_code(job.language));
  if (!outcome) return {job.identity, std::unexpected(std::string("Text could not be recognized on this page."))};
  msg::Recognized recognized;
  recognized.status = words_status(outcome->words.size());
  std::string text = ocr::recognized_text(*outcome);
  if (!ocr::text::trim(text).empty()) {
    recognized.text = std::move(text);
    recognized.words = placed_words(*outcome);
  }
  return {job.identity, std::move(recognized)};
}

std::expected<void, posix_file::SaveError> save_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  return posix_file::atomic_replace(path, bytes);
}

}  // namespace pagora::scanning
