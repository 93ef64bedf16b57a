// The capture, recognition and save jobs.
#include "scanning/workers.h"

#include <fmt/format.h>

#include "ocr/page_words.h"
#include "ocr/prepare.h"
#include "ocr/text.h"
#include "page_check/blank.h"
#include "posix_file/atomic_file.h"
#include "scanning/image.h"
#include "scanning/page_edit.h"
#include "scanning/settings.h"

namespace pagora::scanning {

namespace {

using OcrOutcome = std::expected<ocr::OcrResult, ocr::OcrError>;

// What one recognition gives a new page. Whenever the text is absent, the words are null too, and
// the status then says why.
struct Reading {
  std::string status;
  std::optional<std::string> text;
  words::SharedPageWords words;
};

// Turns the recogniser's result into placed words, held behind a shared pointer to const.
words::SharedPageWords placed_words(const ocr::OcrResult& result) {
  return std::make_shared<const words::PageWords>(ocr::page_words(result));
}

// A count of 0 gives the "no text" sentence; 12 gives "Recognized 12 words."
std::string words_status(std::size_t count) {
  return count == 0 ? std::string("No text was found on this page.") : fmt::format("Recognized {} words.", count);
}

// A capture never fails for want of text: the page is added and its status
// says why it has none.
Reading capture_reading(const OcrOutcome& outcome) {
  // Both failures still give a usable page. Only a missing engine gets its own wording.
  if (!outcome) {
    if (outcome.error().kind == ocr::OcrError::Kind::EngineMissing) {
      return {"Text recognition is not installed; the scanned page is still ready.", std::nullopt, nullptr};
    }
    return {"Text could not be recognized; the scanned page is still ready.", std::nullopt, nullptr};
  }
  // Recognition worked but found no words: the page gets the zero status and no text.
  if (outcome->words.empty()) return {words_status(0), std::nullopt, nullptr};
  return {words_status(outcome->words.size()), ocr::recognized_text(*outcome), placed_words(*outcome)};
}

// A null recogniser is reported the same way as a missing engine. The view spans width × height ×
// 4 bytes, computed in size_t, so `rgba` must hold at least that many bytes.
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
  // Moves the service's pixels into the image; the encoded file is only decoded when none were
  // handed over.
  if (handed) return RgbaImage{handed->width, handed->height, std::move(handed->rgba)};
  return decode_rgba(encoded);
}

// The page turned level by the very skew the recogniser would undo, the
// corners it uncovers in the colour of its paper, and the PNG that is its
// file from now on; none when the recogniser would leave it as it is (a
// skew under 0.4° or beyond 10°), or when the PNG cannot be made, and the
// page is then kept as scanned.
struct Straightened {
  RgbaImage image;
  SharedBytes encoded;
};
// page_skew gives nothing when no turn is needed. The rotation keeps the page's width and height
// and fills the exposed corners with the colour paper_colour measures.
std::optional<Straightened> straightened(const RgbaImage& page) {
  const ocr::ImageView view{page.width, page.height, ocr::PixelFormat::Rgba8, page.pixels, 0};
  const auto skew = ocr::page_skew(view);
  if (!skew) return std::nullopt;
  RgbaImage turned{page.width, page.height, ocr::rotate_rgba(view, *skew, ocr::paper_colour(view))};
  auto png = encode_png(turned);
  // If the PNG cannot be made, the caller keeps the unturned image and the scanned bytes.
  if (!png) return std::nullopt;
  return Straightened{std::move(turned), std::make_shared<const std::vector<std::uint8_t>>(std::move(*png))};
}

}  // namespace

std::expected<Captured, std::string> make_page(os_actions::printing::ScannedImage scanned, const ScanRequest& request) {
  try {
    auto encoded = std::make_shared<const std::vector<std::uint8_t>>(std::move(scanned.encoded));
    auto image = pixels_of(*encoded, std::move(scanned.pixels));
    if (!image) return std::unexpected(fmt::format("the scanned image could not be read: {}", image.error()));
    // Rejects an empty image or a buffer whose length does not match its size; a 100 × 50 page
    // must hold exactly 20,000 bytes. Later steps index the pixels by this size.
    if (image->width == 0 || image->height == 0 ||
        image->pixels.size() != std::size_t{image->width} * image->height * 4) {
      return std::unexpected(std::string("the scanned image's pixels did not match its size"));
    }
    // The turned pixels and their PNG replace the image and the encoded bytes together, so the
    // page's file and its pixels always show the same picture.
    if (request.straighten) {
      if (auto level = straightened(*image)) {
        *image = std::move(level->image);
        encoded = std::move(level->encoded);
      }
    }
    Captured c;
    c.page.language = request.language_name;
    c.page.encoded = std::move(encoded);
    c.page.picture = picture_of(*image);
    c.page.width = image->width;
    c.page.height = image->height;
    c.page.resolution_dpi = request.options.resolution_dpi;
    // Blankness is judged on the final pixels, so a straightened page is judged as it will be
    // kept.
    c.page.blank =
        page_check::judge_blank(image->pixels, image->width, image->height, request.options.resolution_dpi).blank;
    // The pixels are moved out last, because every step above still reads image->pixels.
    c.whole = std::make_shared<const std::vector<std::uint8_t>>(std::move(image->pixels));
    return c;
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(kNotEnoughMemory));
  }
}

msg::ScanFinished capture_page(os_actions::printing::PrintingService& printing, Recognizer* recognizer,
                               const ScanRequest& request, std::stop_token stop) {
  auto scanned = printing.scan_page(request.scanner_id, request.options, stop);
  if (!scanned) return {std::unexpected(std::move(scanned.error()))};
  // A stop that comes after the scan skips decoding and recognition, since the result would be
  // thrown away.
  if (stop.stop_requested()) return {std::unexpected(std::string("the capture was cancelled"))};
  auto captured = make_page(std::move(*scanned), request);
  if (!captured) return {std::unexpected(std::move(captured.error()))};
  ScanPage& page = captured->page;
  auto reading =
      capture_reading(run(recognizer, captured->whole->data(), page.width, page.height, request.language_code));
  page.status = std::move(reading.status);
  page.text = std::move(reading.text);
  page.words = std::move(reading.words);
  return {std::move(page)};
}

os_actions::printing::BatchResult capture_batch(
    os_actions::printing::PrintingService& printing, const ScanRequest& request, std::uint32_t max_pages,
    std::stop_token stop, const std::function<void(Captured)>& on_page,
    const std::function<void(os_actions::printing::ScanProgress)>& on_progress) {
  using os_actions::printing::BatchEnd;
  // The caller's stop, and ours for a page that cannot be kept.
  std::stop_source ours;
  // While this callback lives, a stop on the caller's token also stops `ours`. `ours` can also be
  // stopped alone, when a page is unusable, without touching the caller's token.
  std::stop_callback forward(stop, [&ours] { ours.request_stop(); });
  std::optional<std::string> unusable;
  std::uint32_t handed = 0;
  os_actions::printing::BatchSinks sinks;
  sinks.progress = on_progress;
  sinks.page = [&](os_actions::printing::ScannedImage scanned) {
    // Once a page has failed, any pages the service still delivers before it halts are dropped,
    // not handed on.
    if (unusable) return;
    auto captured = make_page(std::move(scanned), request);
    if (!captured) {
      unusable = std::move(captured.error());
      ours.request_stop();
      return;
    }
    // Batch pages are handed over unread and marked as recognizing; their text is filled in later
    // by recognize_page.
    captured->page.status = kRecognizing;
    captured->page.recognizing = true;
    ++handed;
    on_page(std::move(*captured));
  };
  auto result = printing.scan_batch(request.scanner_id, request.options, max_pages, ours.get_token(), sinks);
  // A page that could not be made overrides the service's own result, which counts `handed`, the
  // pages kept before it, and gives that page's reason.
  if (unusable) return {BatchEnd::Failed, handed, *unusable};
  // The count reported is the pages actually passed to on_page, not the figure the service
  // returned.
  result.pages = handed;
  return result;
}

msg::RecognitionFinished recognize_page(Recognizer* recognizer, const RecognitionJob& job) {
  try {
    SharedBytes pixels = job.pixels;
    // Decodes the page's file only when the pixels at hand are incomplete and there is a file to
    // read. A decoded image of a different size is not used.
    if (!holds_all_pixels(pixels, job.width, job.height) && job.identity) {
      // Not at hand: decoded from the page's file, one page at a time.
      auto decoded = decode_rgba(*job.identity);
      if (decoded && decoded->width == job.width && decoded->height == job.height) {
        pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(decoded->pixels));
      }
    }
    // Still incomplete after that (no file, a decode failure or a size mismatch): the job fails
    // without running the recogniser.
    if (!holds_all_pixels(pixels, job.width, job.height)) {
      return {job.identity, std::unexpected(std::string("The scanned page pixels were incomplete."))};
    }
    const auto outcome = run(recognizer, pixels->data(), job.width, job.height, language_code(job.language));
    if (!outcome) return {job.identity, std::unexpected(std::string("Text could not be recognized on this page."))};
    msg::Recognized recognized;
    recognized.status = words_status(outcome->words.size());
    std::string text = ocr::recognized_text(*outcome);
    // Text that is empty after trimming leaves text and words unset, while the status still
    // reports the recogniser's word count.
    if (!ocr::text::trim(text).empty()) {
      recognized.text = std::move(text);
      recognized.words = placed_words(*outcome);
    }
    return {job.identity, std::move(recognized)};
  } catch (const std::bad_alloc&) {
    return {job.identity, std::unexpected(std::string("Not enough memory to read this page's text."))};
  }
}

// Hands the whole write to atomic_replace; the header states what that guarantees.
std::expected<void, posix_file::SaveError> save_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  return posix_file::atomic_replace(path, bytes);
}

}  // namespace pagora::scanning
