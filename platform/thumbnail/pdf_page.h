// The first page of a PDF, drawn by poppler within a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "thumbnail/source_file.h"
#include "thumbnail/types.h"

namespace thumbnail {

struct DrawingLimits {
  // Opening the document and drawing the page together; poppler stops
  // drawing at its next check once this has passed.
  std::chrono::milliseconds drawing;
  // How much longer the caller waits for a drawing that was told to stop. A
  // single drawing step poppler cannot interrupt (a huge image) may go on
  // past it, on its own thread, and its picture is then thrown away.
  std::chrono::milliseconds grace;
};

// A first page draws in tens of milliseconds; a page that takes seconds is
// pathological or hostile, and the user waits for the preview meanwhile.
inline constexpr DrawingLimits kDrawingLimits{std::chrono::seconds(5), std::chrono::seconds(1)};

// The thread that draws; one that was given up on keeps this name until it
// ends by itself.
inline constexpr std::string_view kDrawingThreadName = "vimo-pdf-page";

detail::Outcome first_pdf_page(SourceFile file, std::uint32_t size, DrawingLimits limits = kDrawingLimits);

// Whether the PDF refuses printing: a Refusal code as refusal_code gives,
// 0 when it does not or when it cannot be told within the limit.
int pdf_refusal_code(SourceFile file, DrawingLimits limits = kDrawingLimits);

}  // namespace thumbnail
