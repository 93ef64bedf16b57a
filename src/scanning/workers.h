// The scanning workers' jobs: capture a page, read a page's text again,
// write a file. Each is a plain function of owned or shared immutable
// inputs, so tests call them directly and the operations run them on
// worker threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

#include "model/message.h"
#include "os_actions/printing.h"
#include "posix_file/save_error.h"
#include "scanning/recognizer.h"

namespace pagora::scanning {

// Why a capture failed when the page did not fit in memory; the one reason a
// capture's failure notice tells.
inline constexpr std::string_view kNotEnoughMemory = "not enough memory to hold this page";

// A page made from what the scanner handed over, and its whole pixels (RGBA,
// page.width × page.height), which the page itself does not keep. The page
// keeps the delivered bytes unchanged; pixels the service handed with them
// are used as they are, without decoding. When the request asks for it, a
// page scanned askew is first turned level by the skew the recogniser
// measures (its corners in its paper's colour) and keeps a PNG of that
// instead. Its picture is made, its blankness judged; its text is not read
// here.
struct Captured {
  ScanPage page;
  SharedBytes whole;
};
std::expected<Captured, std::string> make_page(os_actions::printing::ScannedImage scanned, const ScanRequest& request);

// Scan, decode (the format told by the bytes), RGBA, recognise. A
// recognition failure still gives a page, whose status says so. A stop asked
// for before the page is recognised ends the job early: its result would be
// dropped anyway.
msg::ScanFinished capture_page(os_actions::printing::PrintingService& printing, Recognizer* recognizer,
                               const ScanRequest& request, std::stop_token stop = {});

// What a page shows while its text is read beside the scanner.
inline constexpr std::string_view kRecognizing = "Recognizing text…";

// Sheet after sheet (`max_pages`, 0 for all the feeder holds): each page made
// as make_page does, its status kRecognizing, handed to `on_page` as it
// arrives, progress to `on_progress`. A page that cannot be read or held ends
// the batch as a failure at that page; the pages before it are kept.
os_actions::printing::BatchResult capture_batch(
    os_actions::printing::PrintingService& printing, const ScanRequest& request, std::uint32_t max_pages,
    std::stop_token stop, const std::function<void(Captured)>& on_page,
    const std::function<void(os_actions::printing::ScanProgress)>& on_progress);

// What the recognition worker gets: the page's language name, its whole
// pixels when they are at hand (else they are decoded from the page's file,
// `identity`), its size, and its identity (its encoded buffer, kept alive by
// this reference so that no other buffer can ever take its address).
struct RecognitionJob {
  std::string language;
  SharedBytes pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SharedBytes identity;
};
msg::RecognitionFinished recognize_page(Recognizer* recognizer, const RecognitionJob& job);

// Puts `bytes` in place of `path` whole or not at all: a new file beside it,
// written, synced and renamed over it, so a full disk, a kill or a crash
// never leaves a part of either. A new file gets mode 0600; an existing one
// keeps its mode; a symbolic link's target is replaced. A folder, a FIFO or
// a device under that name fails at once. The failure says why.
std::expected<void, posix_file::SaveError> save_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pagora::scanning
