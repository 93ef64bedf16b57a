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

DocumentCheck check_of(std::optional<thumbnail::Refusal> refusal) {
  if (!refusal) return DocumentCheck::Ready;
  switch (*refusal) {
    case thumbnail::Refusal::Empty: return DocumentCheck::Empty;
    case thumbnail::Refusal::Password: return DocumentCheck::Password;
    case thumbnail::Refusal::NoPrinting: return DocumentCheck::NoPrinting;
    case thumbnail::Refusal::Unsupported: break;
  }
  return DocumentCheck::Unsupported;
}

// Runs on the preview worker: the file is opened here, once, and read
// through that open file only.
Previewed preview(thumbnail::Thumbnailer& thumbnailer, const std::string& path) {
  bool not_a_file = false;
  auto document = OpenedDocument::open(path, not_a_file);
  if (!document) {
    return {std::unexpected(std::string("cannot open the document")),
            not_a_file ? DocumentCheck::NotAFile : DocumentCheck::Unreadable, nullptr};
  }
  const std::string reading = document->reading_path();
  const auto category = thumbnailer.category_for_path(reading);
  const DocumentCheck check = check_of(thumbnailer.printing_refusal(reading, category));
  // A PDF that forbids printing can still be shown; the others have nothing to show.
  const bool drawn = check == DocumentCheck::Ready || check == DocumentCheck::NoPrinting;
  auto picture = drawn ? thumbnailer.generate(reading, category, kPreviewSize)
                       : thumbnail::Result(std::unexpected(std::string("not drawn")));
  return {std::move(picture), check, std::move(document)};
}

void start_preview(PrintSession& s, Context& cx, const std::string& path) {
  // An earlier document's drawing has nowhere to go any more.
  cx.thumbnailer->stop_previews();
  s.preview = PreviewLoading{};
  s.check = DocumentCheck::Checking;
  s.document.reset();
  auto [tx, rx] = vimo_ui::oneshot<Previewed>();
  s.pending_preview = std::move(rx);
  // A worker that cannot start drops its sender: the check reads as not run.
  cx.workers.start(std::string(service::kPreviewWorker),
                   [thumbnailer = cx.thumbnailer, path, tx = std::move(tx)]() mutable {
                     std::move(tx).send(preview(*thumbnailer, path));
                   });
}

}  // namespace

void choose_document(PrintSession& s, Context& cx) {
  if (s.pending_pick) return;
  s.copies->set(1.0);
  s.two_sided->set(false);
  s.preview = PreviewUnavailable{};
  s.pending_preview.reset();
  cx.thumbnailer->stop_previews();
  s.document.reset();
  s.check = DocumentCheck::Checking;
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

void preview_made(PrintSession& s, Previewed previewed) {
  s.pending_preview.reset();
  if (previewed.picture && previewed.picture->rgba) {
    s.preview = std::move(*previewed.picture);
  } else {
    s.preview = PreviewUnavailable{};
  }
  s.check = previewed.document ? previewed.check
                               : (previewed.check == DocumentCheck::Ready ? DocumentCheck::Unchecked : previewed.check);
  s.document = std::move(previewed.document);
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

bool print_document(PrintSession& s, Context& cx) {
  if (!s.document_path || !s.target) {
    // Taken out either way, as a second press must find nothing.
    s.document_path.reset();
    s.target.reset();
    return false;
  }
  // Print is shown disabled then; a press from a script changes nothing.
  if (!s.document || s.check != DocumentCheck::Ready) return false;
  if (s.document->changed()) {
    s.check = DocumentCheck::Changed;
    s.preview = PreviewUnavailable{};
    return true;
  }
  const std::string path = *std::exchange(s.document_path, std::nullopt);
  const std::string target = *std::exchange(s.target, std::nullopt);
  SharedDocument document = std::exchange(s.document, nullptr);
  const std::string document_name = last_component_text(path).value_or("Document");
  s.preview = PreviewUnavailable{};
  s.pending_preview.reset();
  s.check = DocumentCheck::Checking;
  const std::uint16_t copies = round_copies(s.copies->get());
  // The field shows what is sent, whether or not it was left before Print.
  s.copies->set(copies);
  const bool two_sided = s.two_sided->get();
  cx.workers.start(std::string(service::kPrintDocumentWorker),
                   [printing = cx.printing, document = std::move(document), queue = target, copies, two_sided,
                    texts = notices::print_document(document_name, target), sender = cx.sender, document_name] {
                     msg::OperationFinished done{texts.failure_title, texts.failure_body, false};
                     // Checked again at the last moment: what is sent is what was shown.
                     if (document->changed()) {
                       done.body = notices::document_changed();
                     } else if (printing->print_file({document->fd(), document_name}, queue, copies, two_sided)) {
                       done = {texts.success_title, texts.success_body, true};
                     }
                     // A receiver that is gone means nobody waits for the answer any more.
                     sender.send(Message{std::move(done)});
                   });
  return false;
}

}  // namespace pagora::print
