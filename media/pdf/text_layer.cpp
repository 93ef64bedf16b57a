// The text layer.
//
// Words. Each word is drawn in Helvetica at its box scaled into the image's
// rectangle: the font size comes from its line's height, so that the font's
// ascender and descender span the line's box exactly (readers make the
// selection box of a character from them), and a horizontal scale (Tz) makes
// the drawn word exactly as wide as its box. Each word gets its own text
// matrix, so that no error carries from one word to the next. The words of a
// line share one size, in reading order, and between two of them a space is
// drawn stretched over the gap: readers break words at spaces. They put a
// space between the two words in their text only when the gap is wide
// enough, though, so a word that nearly touches the next ends a little
// early (kLeastGap).
//
// Turned lines. No glyph is ever drawn turned: PDF readers break a word
// whose letters' baselines differ by half a point (poppler's word rule), so
// a turned text matrix cuts a word of 10 points' advance or more into
// pieces at 3°. Each word is drawn level instead, at the height its line's
// middle has where the word stands, which is where its ink is. But readers
// also build text lines from baselines: poppler takes a word into a line
// while its baseline is within half the font size of the line's first
// word, and orders the lines of a block by baseline, so a line whose right
// part stands higher than that is split and its right part read first.
// Measured with pdftotext on an A4 page of 11-point text at ±1.5°, ±3° and
// ±5°: words placed exactly on their turned lines are found in order only
// 27-56 % of the time when lines rise to the right. So a line follows its
// slope within a band of kFollowBand of its font size about its middle and
// is held at the band's edges beyond it, and the band keeps
// kNeighbourClearance font sizes away from the lines above and below, so no
// word is taken into a neighbour's line. The band's middle is the line's
// own, unless a short line beside a long one would then come too close to
// it: both then take their middles at the middle of the text across, where
// they are a line's pitch apart. The recogniser's parts of one line of the
// page (it splits lines at wide gaps) share one band. Text stays whole and
// in order, and a word's place is exact wherever its line keeps within the
// band: across a page's whole width to about 1.5°, over the middle of each
// line beyond (at 3° the ends of a full line are held some 6 points from
// their ink; tests/searchable_pdf prints the table). A straightened page
// needs none of this. A line of a level page is exactly as it always was.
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
#include <limits>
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
// Of a line's font size: how far up and down its words may follow a turned
// line (poppler joins words within 0.5 of the first word's baseline), and
// how far they keep from the lines above and below beyond that same 0.5.
constexpr double kFollowBand = 0.48;
constexpr double kNeighbourClearance = 0.55;
// Of a line's font size: the least gap between two words. A reader takes a
// gap for a space only when it is wider than 0.03 of the font size (poppler's
// maxCharSpacing, measured with pdftotext at 8, 12 and 20 points), whatever
// the space drawn in it; the recogniser's boxes sometimes leave less.
constexpr double kLeastGap = 0.1;
// Degrees. A line said to be turned further than this is laid level.
constexpr double kMostFollowedTurn = 10.0;
constexpr double kDegreesToRadians = 0.017453292519943295;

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
  double angle;  // degrees, as PageWord::line_angle; 0 for a level line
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
    // A turn that is not a number, or too large to be a scan's skew, lays the line level.
    const double angle = std::fabs(word.line_angle) <= kMostFollowedTurn ? word.line_angle : 0.0;
    boxes.push_back({run_bytes(word.text), left, top, right, bottom, word.line, angle});
  }
  return boxes;
}

// One line of words: where its boxes lie once the line's turn is undone,
// turning the page about its top left corner ("level" coordinates).
struct Line {
  std::size_t first = 0, end = 0;  // its boxes
  double sin_a = 0, cos_a = 1;
  double left = 0, right = 0, top = 0, bottom = 0;  // level, pixels
  double band = 0;                                  // pixels its words may follow the turn within
  bool turned = false;

  double middle() const { return (top + bottom) * 0.5; }
  double font_pixels() const { return (bottom - top) / kLineExtent; }
};

std::vector<Line> lines_of(std::span<const Box> boxes) {
  std::vector<Line> lines;
  for (std::size_t first = 0; first < boxes.size();) {
    Line l;
    l.first = first;
    l.end = first + 1;
    while (l.end < boxes.size() && boxes[l.end].line == boxes[first].line) ++l.end;
    const double angle = boxes[first].angle;
    l.turned = angle != 0.0;
    l.sin_a = std::sin(angle * kDegreesToRadians);
    l.cos_a = std::cos(angle * kDegreesToRadians);
    l.left = l.top = std::numeric_limits<double>::infinity();
    l.right = l.bottom = -std::numeric_limits<double>::infinity();
    for (std::size_t k = l.first; k < l.end; ++k) {
      const Box& b = boxes[k];
      if (!l.turned) {
        l.left = std::min(l.left, b.left);
        l.right = std::max(l.right, b.right);
        l.top = std::min(l.top, b.top);
        l.bottom = std::max(l.bottom, b.bottom);
        continue;
      }
      const double cx = (b.left + b.right) * 0.5, cy = (b.top + b.bottom) * 0.5;
      const double ux = cx * l.cos_a + cy * l.sin_a, uy = cy * l.cos_a - cx * l.sin_a;
      const double half_w = (b.right - b.left) * 0.5, half_h = (b.bottom - b.top) * 0.5;
      l.left = std::min(l.left, ux - half_w);
      l.right = std::max(l.right, ux + half_w);
      l.top = std::min(l.top, uy - half_h);
      l.bottom = std::max(l.bottom, uy + half_h);
    }
    lines.push_back(l);
    first = l.end;
  }
  // The band, narrowed where a neighbouring line that overlaps this one
  // across is close.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    if (!l.turned) continue;
    l.band = kFollowBand * l.font_pixels();
    for (const std::size_t j : {i - 1, i + 1}) {
      if (j >= lines.size()) continue;  // i - 1 wraps around for the first line
      const Line& n = lines[j];
      if (n.right <= l.left || l.right <= n.left) continue;
      const double gap = std::fabs(n.middle() - l.middle());
      l.band = std::min(l.band, gap - kNeighbourClearance * std::max(l.font_pixels(), n.font_pixels()));
    }
    l.band = std::max(l.band, 0.0);
  }
  return lines;
}

// Whether two lines of the recogniser are parts of one line of the page,
// split at a wide gap: side by side, at much the same height. Their words
// then share one band, or a reader would see two lines at two heights.
bool one_row(const Line& a, const Line& b) {
  if (!a.turned || !b.turned || a.sin_a != b.sin_a) return false;
  if (a.right > b.left && b.right > a.left) return false;
  const double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return overlap > 0.5 * std::min(a.bottom - a.top, b.bottom - b.top);
}

// Lines of the recogniser that make one line of the page, and the band
// their words follow the turn within.
struct WordRow {
  std::size_t first = 0, end = 0;  // its lines
  double left = 0, right = 0;      // level, pixels
  double band = 0;
  double font_pixels = 0;
  double own_middle = 0;     // page pixels: its turned middle at its own middle across
  double shared_middle = 0;  // the same at the middle of all the text across
  bool shared = false;
  double middle() const { return shared ? shared_middle : own_middle; }
};

std::vector<WordRow> rows_of(const std::vector<Line>& lines) {
  double text_left = std::numeric_limits<double>::infinity(), text_right = -text_left;
  for (const Line& l : lines) {
    text_left = std::min(text_left, l.left);
    text_right = std::max(text_right, l.right);
  }
  std::vector<WordRow> rows;
  for (std::size_t first = 0; first < lines.size();) {
    WordRow r;
    r.first = first;
    r.end = first + 1;
    while (r.end < lines.size() && one_row(lines[r.end - 1], lines[r.end])) ++r.end;
    r.left = r.band = std::numeric_limits<double>::infinity();
    r.right = -r.left;
    for (std::size_t i = r.first; i < r.end; ++i) {
      r.left = std::min(r.left, lines[i].left);
      r.right = std::max(r.right, lines[i].right);
      r.band = std::min(r.band, lines[i].band);
      r.font_pixels = std::max(r.font_pixels, lines[i].font_pixels());
    }
    const Line& l = lines[first];
    const auto turned_middle = [&](double across) { return across * l.sin_a + l.middle() * l.cos_a; };
    r.own_middle = turned_middle((r.left + r.right) * 0.5);
    r.shared_middle = turned_middle((text_left + text_right) * 0.5);
    rows.push_back(r);
    first = r.end;
  }
  // A band about a row's own middle serves its words best, but a short row
  // beside a long one has its middle elsewhere across, so on a turned page
  // their bands may come close where they overlap. Two such rows take their
  // middles at the same place across instead, which keeps them the distance
  // their lines have.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      WordRow &a = rows[i], &b = rows[i + 1];
      if (a.right <= b.left || b.right <= a.left) continue;
      const double needed = (a.band + b.band) * 0.5 + kNeighbourClearance * std::max(a.font_pixels, b.font_pixels);
      if (std::fabs(b.middle() - a.middle()) >= needed || (a.shared && b.shared)) continue;
      a.shared = b.shared = true;
      changed = true;
    }
  }
  return rows;
}

// Where the bottom of each word's box goes, in page pixels: its line's level
// bottom, or for a turned line its middle where the word stands, kept within
// its row's band, and half the line below.
std::vector<double> word_bottoms(std::span<const Box> boxes, const std::vector<Line>& lines) {
  std::vector<double> bottoms(boxes.size());
  for (const WordRow& r : rows_of(lines)) {
    for (std::size_t i = r.first; i < r.end; ++i) {
      const Line& l = lines[i];
      for (std::size_t k = l.first; k < l.end; ++k) {
        if (!l.turned) {
          bottoms[k] = l.bottom;
          continue;
        }
        const Box& b = boxes[k];
        const double cx = (b.left + b.right) * 0.5, cy = (b.top + b.bottom) * 0.5;
        const double across = cx * l.cos_a + cy * l.sin_a;
        const double middle = across * l.sin_a + l.middle() * l.cos_a;
        bottoms[k] =
            std::clamp(middle, r.middle() - r.band * 0.5, r.middle() + r.band * 0.5) + (l.bottom - l.top) * 0.5;
      }
    }
  }
  return bottoms;
}

void lay_out_words(std::string& s, std::span<const Box> boxes, const PdfPage& page, const ImageRect& image) {
  const double scale = image.width / page.width;  // the same both ways: the image keeps its aspect
  const std::vector<Line> lines = lines_of(boxes);
  const std::vector<double> bottoms = word_bottoms(boxes, lines);
  for (const Line& l : lines) {
    const double size = written_size((l.bottom - l.top) * scale / kLineExtent);
    set_font(s, size);
    const double least_gap = kLeastGap * size / scale;  // pixels
    for (std::size_t k = l.first; k < l.end; ++k) {
      const Box& b = boxes[k];
      // A word nearly touching the next ends a little early (it never
      // loses more than half its width), so that the gap reads as a space.
      const double right = k + 1 < l.end
                               ? std::max(std::min(b.right, boxes[k + 1].left - least_gap), (b.left + b.right) * 0.5)
                               : b.right;
      move_to(s, image.x + b.left * scale, image.y + (page.height - bottoms[k]) * scale + kHelveticaDescent * size);
      show(s, b.bytes, rounded(scale_to(b.bytes, size, (right - b.left) * scale)));
      if (k + 1 < l.end) {
        const std::uint8_t space[] = {kSpace};
        s += ' ';
        show(s, space, rounded(scale_to(space, size, (boxes[k + 1].left - right) * scale)));
      }
      s += '\n';
    }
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
