// A text file previewed as its printout would start: a white A4 page with
// the first lines in a monospaced font, long lines continued on the next
// line, and nothing after the first form feed (the end of the first page).
#include "thumbnail/text_page.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cmath>

#include "thumbnail/picture.h"
#include "unicode/boundary.h"
#include "unicode/utf8.h"

namespace thumbnail {

using detail::Outcome;

namespace {

constexpr char32_t kReplacement = U'\uFFFD';
constexpr std::size_t kTabStop = 8;
constexpr double kA4WidthOverHeight = 210.0 / 297.0;

// Drops a character cut in two by the end of a partial read: a last
// sequence that more bytes could still have made whole, which Qt would
// otherwise show as broken. Bytes that nothing could make whole stay.
std::span<const std::uint8_t> without_cut_character(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return bytes;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t last = unicode::character_start(text, text.size() - 1);
  const bool cut = unicode::decode(text, last, unicode::Surrogates::Reject).fault == unicode::Decoded::Fault::Truncated;
  return cut ? bytes.first(last) : bytes;
}

bool shown_as_replacement(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::vector<std::u32string> page_lines(std::span<const std::uint8_t> bytes, bool complete, std::size_t columns,
                                       std::size_t rows) {
  if (!complete) bytes = without_cut_character(bytes);
  // Qt's decoder turns every invalid sequence into U+FFFD.
  const std::u32string text =
      QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
          .toStdU32String();
  columns = std::max<std::size_t>(columns, 1);

  std::vector<std::u32string> lines;
  std::u32string line;
  const auto end_line = [&] {
    lines.push_back(std::move(line));
    line.clear();
  };
  for (std::size_t i = 0; i < text.size() && lines.size() < rows; ++i) {
    const char32_t c = text[i];
    if (c == U'\f') break;
    if (c == U'\n' || c == U'\v') {
      end_line();
    } else if (c == U'\r') {
      end_line();
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    } else if (c == U'\t') {
      do {
        if (line.size() == columns) end_line();
        line.push_back(U' ');
      } while (line.size() % kTabStop != 0 && line.size() < columns);
    } else {
      if (line.size() == columns) end_line();
      line.push_back(shown_as_replacement(c) ? kReplacement : c);
    }
  }
  if (!line.empty() && lines.size() < rows) lines.push_back(std::move(line));
  if (lines.size() > rows) lines.resize(rows);
  return lines;
}

Outcome text_page(const SourceFile& file, std::uint32_t size) {
  // Fonts come from the application's font database; Qt 6 draws text on
  // any thread once it exists.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return Outcome::failure("no application to draw text with");
  }
  const Read read = file.head(kTextBytes);
  if (!read.error.empty()) return Outcome::failure(read.error);
  if (read.bytes.empty()) return Outcome::failure("the file is empty");

  const auto height = static_cast<int>(size);
  const auto width = std::max(1, static_cast<int>(std::lround(size * kA4WidthOverHeight)));
  const int margin = static_cast<int>(std::lround(width * 0.06));
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size / 60.0))));
  const QFontMetrics metrics(font);
  const int advance = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
  const int line_height = std::max(1, metrics.lineSpacing());
  const auto columns = static_cast<std::size_t>(std::max(1, (width - 2 * margin) / advance));
  const auto rows = static_cast<std::size_t>(std::max(1, (height - 2 * margin) / line_height));
  const auto lines = page_lines(read.bytes, read.bytes.size() >= file.size(), columns, rows);

  QImage page(width, height, QImage::Format_RGBA8888);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    // Wide characters (CJK) take two columns; clip what runs past the margin.
    painter.setClipRect(margin, margin, width - 2 * margin, height - 2 * margin);
    int baseline = margin + metrics.ascent();
    for (const auto& line : lines) {
      painter.drawText(margin, baseline, QString::fromStdU32String(line));
      baseline += line_height;
    }
  }
  return {preview_from(page), {}};
}

}  // namespace thumbnail
