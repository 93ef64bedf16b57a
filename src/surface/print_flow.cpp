// The print flow from choosing a document to sending the job.
#include "surface/print_flow.h"

#include "model/text.h"
#include "surface/dispatch.h"
#include "surface/notices.h"

namespace pagora::surface {

using vimo_ui::PickAnswer;

// Returns at once while a document pick is outstanding, so a second press opens no second picker.
// Copies go back to 1, two-sided goes off and any preview is dropped before the portal check, so
// the form is reset even when no picker can open. The pending pick is answered later through
// handle_document_answer.
void choose_document(Pagora& app) {
  if (app.pending_document_pick) return;
  app.copies->set(1.0);
  app.two_sided->set(false);
  app.preview = screens::PreviewUnavailable{};
  app.pending_preview.reset();
  if (!app.services.portal) return;
  app.pending_document_pick = vimo_ui::PickRequest::open("Choose a document to print", "Choose")
                                  .with_thread_name("pagora-document-picker")
                                  .filter(vimo_ui::FileFilter::named("Documents and images")
                                              .mimetype("application/pdf")
                                              .mimetype("image/png")
                                              .mimetype("image/jpeg")
                                              .mimetype("text/plain"))
                                  .with_all_files()
                                  .send(*app.services.portal);
}

// Returns the first queue marked default, else the first queue. For example, queues [A,
// B(default)] give "B" and [A, B] give "A". An absent snapshot, absent queue list or empty list
// gives nullopt.
std::optional<std::string> default_print_target(const std::optional<ServiceSnapshot>& snapshot) {
  if (!snapshot || !snapshot->queues || snapshot->queues->empty()) return std::nullopt;
  for (const auto& q : *snapshot->queues) {
    if (q.is_default) return q.name;
  }
  return snapshot->queues->front().name;
}

namespace {

// The longest side of the preview picture, in pixels.
constexpr std::uint32_t kPreviewSize = 720;

// Storing the new receiver replaces any earlier one, so a slower earlier thumbnail is never
// handled. The worker captures its own copy of the thumbnailer handle and the path. When the
// handle is null it returns without sending, and handle_preview then shows the preview as
// unavailable.
void start_preview(Pagora& app, const std::string& path) {
  app.preview = screens::PreviewLoading{};
  auto [tx, rx] = vimo_ui::oneshot<thumbnail::Result>();
  app.pending_preview = std::move(rx);
  auto thumbnailer = app.services.thumbnailer;
  // A worker that cannot start drops its sender: the preview reads as unavailable.
  app.services.workers->start(std::string(service::kPreviewWorker), [thumbnailer, path, tx = std::move(tx)]() mutable {
    if (!thumbnailer) return;
    const auto category = thumbnailer->category_for_path(path);
    std::move(tx).send(thumbnailer->generate(path, category, kPreviewSize));
  });
}

}  // namespace

// Clearing the pending pick first lets choose_document open a picker again. An empty Take and a
// Failed answer both show the picker notice on the dashboard. An answer that is neither Picked nor
// Failed changes nothing else and leaves the current screen.
void handle_document_answer(Pagora& app, vimo_ui::Take<PickAnswer> answer) {
  app.pending_document_pick.reset();
  if (!answer.has_value()) {
    app.notice = notices::document_picker_failed();
    app.show_dashboard();
    return;
  }
  auto& value = answer.value->value;
  if (auto* picked = std::get_if<PickAnswer::Picked>(&value)) {
    app.document_path = picked->path;
    app.print_target = default_print_target(app.snapshot);
    start_preview(app, picked->path);
    app.show_print_screen();
  } else if (std::holds_alternative<PickAnswer::Failed>(value)) {
    app.notice = notices::document_picker_failed();
    app.show_dashboard();
  }
}

// A picture is kept only when the Take holds a value, that result holds a thumbnail, and the
// thumbnail has RGBA pixels. Every other case shows the preview as unavailable. The print screen
// is redrawn either way.
void handle_preview(Pagora& app, vimo_ui::Take<thumbnail::Result> result) {
  app.pending_preview.reset();
  if (result.has_value() && result.value->has_value() && (*result.value)->rgba) {
    app.preview = **result.value;
  } else {
    app.preview = screens::PreviewUnavailable{};
  }
  app.show_print_screen();
}

void choose_print_printer(Pagora& app, std::string queue_name) {
  app.print_target = std::move(queue_name);
  app.show_print_screen();
}

// Both fields are taken before the check, so a repeated press cannot send the same job twice. When
// either is missing, nothing is sent but both are still cleared. The name falls back to "Document"
// when the path has no last component. Copies and two-sided are read from their cells here and
// captured by value, so the worker never reads the cells.
void print_document(Pagora& app) {
  auto path = std::exchange(app.document_path, std::nullopt);
  auto target = std::exchange(app.print_target, std::nullopt);
  if (!path || !target) return;
  const std::string document_name = last_component_text(*path).value_or("Document");
  app.preview = screens::PreviewUnavailable{};
  app.pending_preview.reset();
  const std::uint16_t copies = round_copies(app.copies->get());
  const bool two_sided = app.two_sided->get();
  auto printing = app.services.printing;
  service::start_operation(
      *app.services.workers, service::kPrintDocumentWorker,
      [printing, path = *path, queue = *target, copies, two_sided] {
        return printing->print_document(path, queue, copies, two_sided);
      },
      notices::print_document(document_name, *target), app.sender);
}

// Restores the same defaults choose_document sets, one copy and one-sided, and also forgets the
// document and target before returning to the dashboard.
void close_print_document(Pagora& app) {
  app.document_path.reset();
  app.pending_preview.reset();
  app.preview = screens::PreviewUnavailable{};
  app.print_target.reset();
  app.copies->set(1.0);
  app.two_sided->set(false);
  app.show_dashboard();
}

}  // namespace pagora::surface
