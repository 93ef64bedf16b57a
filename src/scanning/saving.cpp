// The save pickers and what their answers write.
#include "scanning/saving.h"

#include <cerrno>
#include <filesystem>
#include <new>

#include "model/text.h"
#include "scanning/export.h"
#include "scanning/notices.h"
#include "scanning/workers.h"

namespace pagora::scanning {

using vimo_ui::PickAnswer;

namespace {

Show open_save_picker(ScanSession& s, Context& cx, SaveRequest request) {
  if (s.pending_save_pick) return Show::Nothing;
  s.save_request = request;
  auto pick = request.kind == SaveKind::Page
                  ? vimo_ui::PickRequest::save("Save scanned page", "Save", "Scanned page.png")
                        .with_thread_name("pagora-scan-save-picker")
                  : vimo_ui::PickRequest::save("Save scanned document", "Save", "Scanned document.pdf")
                        .with_thread_name("pagora-scan-document-save-picker");
  s.pending_save_pick = std::move(pick).send(cx.portal);
  return Show::Nothing;
}

// Runs `save` on the save worker and sends its outcome in the texts that fit.
template <class Save>
bool start_save(Context& cx, SaveKind kind, std::uint64_t revision, notices::SaveTexts texts, Save save) {
  return cx.workers.start(std::string(service::kSaveWorker), [kind, revision, texts = std::move(texts),
                                                              save = std::move(save), sender = cx.sender]() mutable {
    sender.send(Event{ev::SaveFinished{kind, revision, notices::save_outcome(texts, save())}});
  });
}

}  // namespace

Show save_scanned_page(ScanSession& s, Context& cx) {
  if (!s.current_page()) return Show::Nothing;
  return open_save_picker(s, cx, {SaveKind::Page, false});
}

Show save_scanned_document(ScanSession& s, Context& cx, bool then_quit) {
  if (s.pages.empty()) return Show::Nothing;
  return open_save_picker(s, cx, {SaveKind::Document, then_quit});
}

std::string with_default_extension(const std::string& path, SaveKind kind) {
  std::filesystem::path p{path};
  // "." and ".." name folders, not files without an extension.
  const auto name = p.filename();
  if (!name.empty() && name != "." && name != ".." && !p.has_extension()) p += kind == SaveKind::Page ? ".png" : ".pdf";
  return p.string();
}

Show save_picked(ScanSession& s, Context& cx, PickAnswer answer) {
  s.pending_save_pick.reset();
  const SaveRequest request = std::exchange(s.save_request, SaveRequest{});
  if (std::holds_alternative<PickAnswer::Failed>(answer.value)) {
    cx.notice = notices::save_picker_failed();
    return Show::ScanScreen;
  }
  const auto* picked = std::get_if<PickAnswer::Picked>(&answer.value);
  if (!picked) return Show::Nothing;  // cancelled
  std::string path = with_default_extension(picked->path, request.kind);
  const std::string file_name = last_component_text(path).value_or("the page");

  if (request.kind == SaveKind::Page) {
    const ScanPage* page = s.current_page();
    if (!page) return Show::Nothing;
    // The page's bytes as they are, shared with the page, never copied.
    SharedBytes bytes = page->encoded;
    if (!bytes || bytes->empty()) return Show::Nothing;
    start_save(cx, SaveKind::Page, s.revision, notices::save_page(file_name),
               [path = std::move(path), bytes] { return save_file(path, *bytes); });
    return Show::Nothing;
  }
  // The pages share their buffers with the document, so this copy is cheap,
  // and the worker makes the PDF: a long document is seconds of compression
  // that must not freeze the window. A PDF is never empty, even of no pages.
  const bool started = start_save(cx, SaveKind::Document, s.revision, notices::save_document(file_name),
                                  [path = std::move(path), pages = s.pages] {
                                    std::vector<std::uint8_t> pdf;
                                    try {
                                      pdf = document_pdf(pages);
                                    } catch (const std::bad_alloc&) {
                                      // Nothing was written; the old file stands.
                                      return std::expected<void, posix_file::SaveError>(
                                          std::unexpected(posix_file::save_error(ENOMEM, posix_file::SaveStep::Write)));
                                    }
                                    return save_file(path, pdf);
                                  });
  if (started) s.saving = SaveInFlight{s.revision, request.then_quit};
  return Show::Nothing;
}

bool save_finished(ScanSession& s, Context& cx, ev::SaveFinished finished) {
  cx.notice = std::move(finished.outcome);
  if (finished.kind != SaveKind::Document) return false;
  const bool then_quit = s.saving && s.saving->then_quit;
  s.saving.reset();
  if (!cx.notice->success) return false;
  // Saved as it was when the save began; a change made since still counts.
  s.saved_revision = std::max(s.saved_revision, finished.revision);
  return then_quit && !s.unsaved();
}

}  // namespace pagora::scanning
