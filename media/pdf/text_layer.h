// The text laid over a page's image, so that readers find and select each
// word where it stands on the scan.
#pragma once

#include <string>

#include "pdf/writer.h"

namespace pdf {

// Where a page's image is drawn, in points: its lower left corner and size.
struct ImageRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The content-stream operators of the page's text layer, from "BT" to "ET"
// and a line feed; empty when the page's text is blank. Words, when the page
// has drawable ones, are each placed at their box; otherwise the text is set
// line by line from the top of the image. `visible` draws the glyphs
// (rendering mode 0) instead of nothing (mode 3), to see where they lie.
std::string text_layer(const PdfPage& page, const ImageRect& image, bool visible);

}  // namespace pdf
