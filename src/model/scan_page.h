// One scanned page and the request that produces one. Pages are plain values
// whose image buffers are shared and immutable, so a copy is cheap.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/printing.h"
#include "words/page_word.h"

namespace pagora {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The page made small enough for a screen: what the review shows of it.
// RGBA, width * height * 4 bytes, rows from the top.
struct PagePicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SharedBytes rgba;
};

// A page holds its file and a picture for the screen; its whole pixels are
// decoded from the file when an edit, the recogniser or a save needs them,
// one page at a time, so that a long document fits in memory.
struct ScanPage {
  std::string status;
  std::string language;  // English name: "English", "German", ...
  std::optional<std::string> text;
  // The words of `text` placed on this page's pixels; present exactly when
  // the text came from the recogniser, so both go stale together.
  words::SharedPageWords words = nullptr;
  // The page's image file: the scanner's bytes until the first edit, a PNG
  // after. Its identity names the page for recognition results.
  SharedBytes encoded;
  PagePicture picture;
  std::uint32_t width = 0;  // the page's own size, in pixels
  std::uint32_t height = 0;
  std::uint16_t resolution_dpi = 0;  // as scanned; 0 when not known
  bool text_stale = false;
  bool recognizing = false;
  bool blank = false;  // judged blank from its pixels when it was scanned
};

struct ScanRequest {
  std::string scanner_id;
  os_actions::printing::ScanOptions options;
  std::string language_code;  // "eng", "deu", "fra", "spa"
  std::string language_name;  // "English", "German", ...
  bool skip_blank = false;    // a batch drops the pages it judges blank
  bool straighten = false;    // pages scanned askew are turned level before they are kept
};

}  // namespace pagora
