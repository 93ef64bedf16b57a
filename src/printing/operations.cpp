// The print flow from choosing a document to sending the job.
#include "printing/operations.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/text.h"
#include "printing/notices.h"

namespace pagora::print {

using vimo_ui::PickAnswer;

namespace {

// The longest side of the preview picture, in pixels.
constexpr std::uint32_t kPreviewSize = 720;

void start_preview(PrintSession& s, Context& cx, const std::string& path) {
  s.preview = PreviewLoading{};
  auto [tx, rx] = vimo_ui::oneshot<thumbnail::Result>();
  s.pending_preview = std::move(rx);
  // A worker that cannot start drops its sender: the preview reads as unavailable.
  cx.workers.start(std::string(service::kPreviewWorker),
                   [thumbnailer = cx.thumbnailer, path, tx = std::move(tx)]() mutable {
                     const auto category = thumbnailer->category_for_path(path);
                     std::move(tx).send(thumbnailer->generate(path, category, kPreviewSize));
                   });
}

}  // namespace

void choose_document(PrintSession& s, Context& cx) {
  if (s.pending_pick) return;
  s.copies->set(1.0);
  s.two_sided->set(false);
  s.preview = PreviewUnavailable{};
  s.pending_preview.reset();
  s.pending_pick = vimo_ui::PickRequest::open("Choose a document to print", "Choose")
                       .with_thread_name("pagora-document-picker")
                       .filter(vimo_ui::FileFilter::named("Documents and images")
                                   .mimetype("application/pdf")
                                   .mimetype("image/png")
                                   .mimetype("image/jpeg")
                                   .mimetype("text/plain"))
                       .with_all_files()
                       .send(cx.portal);
}

std::optional<std::string> default_print_target(const std::optional<ServiceSnapshot>& snapshot) {
  if (!snapshot || !snapshot->queues || snapshot->queues->empty()) return std::nullopt;
  for (const auto& q : *snapshot->queues) {
    if (q.is_default) return q.name;
  }
  return snapshot->queues->front().name;
}

Picked document_picked(PrintSession& s, Context& cx, PickAnswer answer) {
  s.pending_pick.reset();
  if (auto* picked = std::get_if<PickAnswer::Picked>(&answer.value)) {
    s.document_path = picked->path;
    s.target = default_print_target(cx.snapshot);
    start_preview(s, cx, picked->path);
    return Picked::PrintScreen;
  }
  if (std::holds_alternative<PickAnswer::Failed>(answer.value)) {
    cx.notice = notices::document_picker_failed();
    return Picked::PickerFailed;
  }
  return Picked::Nothing;
}

void preview_made(PrintSession& s, thumbnail::Result result) {
  s.pending_preview.reset();
  if (result && result->rgba) {
    s.preview = std::move(*result);
  } else {
    s.preview = PreviewUnavailable{};
  }
}

void choose_printer(PrintSession& s, std::string queue_name) { s.target = std::move(queue_name); }

std::uint16_t round_copies(double value) {
  if (std::isnan(value)) return 1;
  const double limited = std::clamp(value, 1.0, 99.0);
  double whole = std::floor(limited);
  const double fraction = limited - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::uint16_t>(whole);
}

void print_document(PrintSession& s, Context& cx) {
  auto path = std::exchange(s.document_path, std::nullopt);
  auto target = std::exchange(s.target, std::nullopt);
  if (!path || !target) return;
  const std::string document_name = last_component_text(*path).value_or("Document");
  s.preview = PreviewUnavailable{};
  s.pending_preview.reset();
  const std::uint16_t copies = round_copies(s.copies->get());
  // The field shows what is sent, whether or not it was left before Print.
  s.copies->set(copies);
  const bool two_sided = s.two_sided->get();
  service::start_operation(
      cx.workers, service::kPrintDocumentWorker,
      [printing = cx.printing, path = *path, queue = *target, copies, two_sided] {
        return printing->print_document(path, queue, copies, two_sided);
      },
      notices::print_document(document_name, *target), cx.sender);
}

}  // namespace pagora::print
