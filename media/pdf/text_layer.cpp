// The text layer.
//
// Words. Each word is drawn in Helvetica at its box scaled into the image's
// rectangle: the font size comes from its line's height, so that the font's
// ascender and descender span the line's box exactly (readers make the
// selection box of a character from them), and a horizontal scale (Tz) makes
// the drawn word exactly as wide as its box. Each word gets its own text
// matrix, so that no error carries from one word to the next. The words of a
// line share one size and one baseline, in reading order, and between two of
// them a space is drawn stretched over the gap: readers break words at spaces
// and would otherwise glue words whose boxes nearly touch. Nothing is rotated:
// PDF readers split text lines that are not level into pieces (measured with
// poppler at 1°), so lines of a page scanned askew stay level too.
//
// Text without words (from elsewhere than the recogniser) is broken into its
// lines and set from the top of the image one line below the other, at
// 10 points or smaller when the lines would not fit the image's height, each
// line scaled to the image's width when it is wider. A line is squeezed to
// half its width at most and otherwise wrapped at spaces: squeezed further,
// readers drop letters (see kLeastSqueeze).
//
// Control characters: line feed, carriage return and the pair of both end a
// line of text without words; inside a word they become spaces. A tab is a
// space, as in encode_win_ansi. Coordinates are rounded to a thousandth of a
// point, far below what any reader can show, to keep the stream short.
#include "pdf/text_layer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "pdf/font_metrics.h"
#include "pdf/number.h"
#include "pdf/text.h"

namespace pdf {
namespace {

constexpr double kFallbackSize = 10;      // points, when the lines fit
constexpr double kFallbackLeading = 1.2;  // line pitch over font size
// Horizontal scale below which poppler starts dropping a character that
// follows the same narrow one ("ill" read as "il" at 45 %).
constexpr double kLeastSqueeze = 0.5;
constexpr double kLineExtent = kHelveticaAscent + kHelveticaDescent;
constexpr double kPrecision = 1000;      // coordinates in thousandths of a point
constexpr double kSmallestSize = 0.001;  // points; "0 Tf" would be a degenerate font
constexpr std::uint8_t kSpace = 0x20;

double rounded(double value) { return std::round(value * kPrecision) / kPrecision; }
void append_rounded(std::string& s, double value) { append_real(s, rounded(value)); }

// The font size as it is written, so that widths are worked out from the
// size readers will use.
double written_size(double size) { return std::max(rounded(size), kSmallestSize); }

// The WinAnsi bytes of `text` as one run on one line.
std::vector<std::uint8_t> run_bytes(std::string_view text) {
  std::vector<std::uint8_t> bytes = encode_win_ansi(text);
  std::replace_if(
      bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == '\n' || b == '\r'; }, kSpace);
  return bytes;
}

void set_font(std::string& s, double size) {
  s += "/F1 ";
  append_real(s, size);
  s += " Tf\n";
}

void move_to(std::string& s, double x, double y) {
  s += "1 0 0 1 ";
  append_rounded(s, x);
  s += ' ';
  append_rounded(s, y);
  s += " Tm ";
}

void show(std::string& s, std::span<const std::uint8_t> bytes, double horizontal_scale) {
  append_real(s, horizontal_scale);
  s += " Tz (";
  const auto escaped = escape_pdf_string(bytes);
  s.append(escaped.begin(), escaped.end());
  s += ") Tj";
}

// The horizontal scale, in percent, that makes `bytes` `width` points wide at
// `size` points.
double scale_to(std::span<const std::uint8_t> bytes, double size, double width) {
  const double natural = helvetica_width(bytes) * size / 1000;
  return natural > 0 ? 100 * std::max(width, 0.0) / natural : 100;
}

struct Box {
  std::vector<std::uint8_t> bytes;
  double left, top, right, bottom;  // pixels of the page
  std::uint32_t line;
};

// The words that can be drawn, their boxes cut to the page.
std::vector<Box> drawable_words(const PdfPage& page) {
  std::vector<Box> boxes;
  if (!page.words) return boxes;
  const auto w = static_cast<double>(page.width);
  const auto h = static_cast<double>(page.height);
  for (const words::PageWord& word : *page.words) {
    if (is_blank(word.text)) continue;
    const double left = std::clamp(word.left, 0.0, w);
    const double top = std::clamp(word.top, 0.0, h);
    const double right = std::clamp(word.left + word.width, 0.0, w);
    const double bottom = std::clamp(word.top + word.height, 0.0, h);
    // Also refuses NaN, for which every comparison is false.
    if (!(right > left && bottom > top)) continue;
    boxes.push_back({run_bytes(word.text), left, top, right, bottom, word.line});
  }
  return boxes;
}

void lay_out_words(std::string& s, std::span<const Box> boxes, const PdfPage& page, const ImageRect& image) {
  const double scale = image.width / page.width;  // the same both ways: the image keeps its aspect
  for (std::size_t first = 0; first < boxes.size();) {
    std::size_t end = first + 1;
    while (end < boxes.size() && boxes[end].line == boxes[first].line) ++end;
    double top = boxes[first].top, bottom = boxes[first].bottom;
    for (std::size_t k = first; k < end; ++k) {
      top = std::min(top, boxes[k].top);
      bottom = std::max(bottom, boxes[k].bottom);
    }
    const double size = written_size((bottom - top) * scale / kLineExtent);
    const double baseline = image.y + (page.height - bottom) * scale + kHelveticaDescent * size;
    set_font(s, size);
    for (std::size_t k = first; k < end; ++k) {
      const Box& b = boxes[k];
      move_to(s, image.x + b.left * scale, baseline);
      show(s, b.bytes, rounded(scale_to(b.bytes, size, (b.right - b.left) * scale)));
      if (k + 1 < end) {
        const std::uint8_t space[] = {kSpace};
        s += ' ';
        show(s, space, rounded(scale_to(space, size, (boxes[k + 1].left - b.right) * scale)));
      }
      s += '\n';
    }
    first = end;
  }
}

// `text` cut at line feeds, carriage returns and the pair of both.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

using Row = std::vector<std::uint8_t>;

// `line` cut at spaces into rows at most `limit` wide (in thousandths of the
// font size), the spaces at a cut dropped; a stretch without spaces that is
// wider on its own is cut where it must be.
std::vector<Row> wrap(std::span<const std::uint8_t> line, double limit) {
  std::vector<Row> rows;
  std::size_t start = 0;
  do {
    double width = 0;
    std::size_t end = start, last_space = start;
    while (end < line.size() && width + helvetica_width(line[end]) <= limit) {
      if (line[end] == kSpace) last_space = end;
      width += helvetica_width(line[end++]);
    }
    if (end == line.size()) {
      rows.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start), line.end());
      break;
    }
    const std::size_t cut = last_space > start ? last_space : std::max(end, start + 1);
    rows.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start),
                      line.begin() + static_cast<std::ptrdiff_t>(cut));
    for (start = cut; start < line.size() && line[start] == kSpace;) ++start;
  } while (start < line.size());
  return rows;
}

void lay_out_lines(std::string& s, std::string_view text, const ImageRect& image) {
  std::vector<Row> lines;
  for (const std::string_view line : text_lines(text)) lines.push_back(is_blank(line) ? Row{} : run_bytes(line));
  // Rows as wide as the image at the least squeeze readers keep every
  // character at; fewer rows at a smaller size, so one fit is enough.
  const auto rows_at = [&](double size) {
    std::vector<Row> rows;
    for (const Row& line : lines) {
      if (line.empty()) {
        rows.emplace_back();
        continue;
      }
      for (Row& row : wrap(line, image.width / kLeastSqueeze * 1000 / size)) rows.push_back(std::move(row));
    }
    return rows;
  };
  std::vector<Row> rows = rows_at(kFallbackSize);
  double pitch = kFallbackSize * kFallbackLeading;
  if (static_cast<double>(rows.size()) * pitch > image.height) {
    pitch = image.height / static_cast<double>(rows.size());
    rows = rows_at(pitch / kFallbackLeading);
  }
  const double size = written_size(pitch / kFallbackLeading);
  set_font(s, size);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (std::all_of(rows[k].begin(), rows[k].end(), [](std::uint8_t b) { return b == kSpace; })) continue;
    move_to(s, image.x, image.y + image.height - static_cast<double>(k) * pitch - kHelveticaAscent * size);
    // Rounded down, so that a squeezed row never reaches past the image.
    const double squeeze = std::floor(scale_to(rows[k], size, image.width) * kPrecision) / kPrecision;
    show(s, rows[k], std::min(100.0, squeeze));
    s += '\n';
  }
}

}  // namespace

std::string text_layer(const PdfPage& page, const ImageRect& image, bool visible) {
  if (is_blank(page.text)) return {};
  std::string s = visible ? "BT 0 Tr\n" : "BT 3 Tr\n";
  const std::vector<Box> boxes = drawable_words(page);
  if (boxes.empty()) {
    lay_out_lines(s, page.text, image);
  } else {
    lay_out_words(s, boxes, page, image);
  }
  s += "ET\n";
  return s;
}

}  // namespace pdf
