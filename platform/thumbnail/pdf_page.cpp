// poppler-qt6 draws the page. One Poppler::Document per call, made and used
// on one thread: documents must never be shared between threads, while
// separate documents on separate threads are safe.
//
// The drawing runs on a thread of its own so that the caller answers within
// the limit whatever poppler does: poppler asks an abort callback between
// drawing operations, which ends a page of millions of operations soon after
// the deadline, but it cannot stop inside one operation, nor while it parses.
#include "thumbnail/pdf_page.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QImage>
#include <QVariant>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "thread_name/thread_name.h"
#include "thumbnail/picture.h"

namespace thumbnail {

using detail::Outcome;

namespace {

using Clock = std::chrono::steady_clock;

struct Drawing {
  Clock::time_point deadline;
  std::atomic<bool> abandoned{false};
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Outcome> result;

  bool should_stop() const { return abandoned.load() || Clock::now() >= deadline; }
};

bool should_abort(const QVariant& closure) {
  return reinterpret_cast<const Drawing*>(closure.value<quintptr>())->should_stop();
}

// poppler reports damaged files on stderr; the program writes no log.
void silence_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });
}

Outcome draw(posix_file::UniqueFd fd, std::uint32_t size, const Drawing& drawing) {
  QFile file;
  if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    return Outcome::failure("cannot read the file");
  }
  // The QFile closes it from now on.
  static_cast<void>(fd.release());
  const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&file);
  if (!document) return Outcome::failure("not a readable PDF");
  if (document->isLocked()) return Outcome::failure("the PDF is locked with a password");
  if (document->numPages() < 1) return Outcome::failure("the PDF has no pages");
  const std::unique_ptr<Poppler::Page> page = document->page(0);
  if (!page) return Outcome::failure("the first page cannot be read");
  // In points, with the page's own rotation applied.
  const QSizeF points = page->pageSizeF();
  const double longest = std::max(points.width(), points.height());
  if (!(points.width() > 0 && points.height() > 0 && std::isfinite(longest))) {
    return Outcome::failure("the first page has no size");
  }
  if (drawing.should_stop()) return Outcome::failure("the PDF took too long to open");

  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);
  const double dpi = size * 72.0 / longest;
  QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr, &should_abort,
                                     QVariant::fromValue(reinterpret_cast<quintptr>(&drawing)));
  // An aborted drawing still returns what was drawn so far.
  if (drawing.should_stop()) return Outcome::failure("the first page took too long to draw");
  if (image.isNull()) return Outcome::failure("the first page cannot be drawn");
  const auto [width, height] = fit_within(points.width(), points.height(), size);
  // poppler rounds the pixel size up; a row or column too many is cut.
  if (static_cast<std::uint32_t>(image.width()) > size || static_cast<std::uint32_t>(image.height()) > size) {
    image = image.copy(0, 0, static_cast<int>(std::min<std::uint32_t>(image.width(), width)),
                       static_cast<int>(std::min<std::uint32_t>(image.height(), height)));
  }
  return {preview_from(image), {}};
}

// Opening only: poppler reads the trailer, the encryption dictionary and
// the permissions, and draws nothing.
int refusal(posix_file::UniqueFd fd) {
  QFile file;
  if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return 0;
  static_cast<void>(fd.release());
  const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&file);
  if (!document) return 0;  // damaged: the preview says so, the service decides
  if (document->isLocked()) return static_cast<int>(Refusal::Password) + 1;
  if (!document->okToPrint()) return static_cast<int>(Refusal::NoPrinting) + 1;
  return 0;
}

struct Judging {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<int> result;
};

}  // namespace

int pdf_refusal_code(SourceFile file, DrawingLimits limits) {
  silence_poppler();
  auto judging = std::make_shared<Judging>();
  const bool started =
      thread_name::start_detached(std::string(kDrawingThreadName), [judging, fd = file.release()]() mutable {
        const int result = refusal(std::move(fd));
        std::lock_guard lock(judging->mutex);
        judging->result = result;
        judging->done.notify_all();
      });
  if (!started) return 0;
  std::unique_lock lock(judging->mutex);
  if (!judging->done.wait_for(lock, limits.drawing, [&] { return judging->result.has_value(); })) return 0;
  return *judging->result;
}

Outcome first_pdf_page(SourceFile file, std::uint32_t size, DrawingLimits limits) {
  silence_poppler();
  auto drawing = std::make_shared<Drawing>();
  drawing->deadline = Clock::now() + limits.drawing;
  // A thread that cannot be started drops the work, and the descriptor with it.
  const bool started =
      thread_name::start_detached(std::string(kDrawingThreadName), [drawing, fd = file.release(), size]() mutable {
        Outcome result = draw(std::move(fd), size, *drawing);
        std::lock_guard lock(drawing->mutex);
        drawing->result = std::move(result);
        drawing->done.notify_all();
      });
  if (!started) return Outcome::failure("no thread to draw the page on");

  std::unique_lock lock(drawing->mutex);
  if (!drawing->done.wait_until(lock, drawing->deadline + limits.grace, [&] { return drawing->result.has_value(); })) {
    drawing->abandoned = true;
    return Outcome::failure("the first page took too long to draw");
  }
  return std::move(*drawing->result);
}

}  // namespace thumbnail
