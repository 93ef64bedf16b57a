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

// How the document is saved, offered beside its name: the last choice first.
constexpr std::string_view kOutputChoice = "output";
constexpr std::string_view kLossless = "lossless";
constexpr std::string_view kCompact = "compact";

vimo_ui::PickChoice output_choice(pdf::Output selected) {
  return {std::string(kOutputChoice),
          "File",
          {{std::string(kLossless), "Lossless (larger file)"}, {std::string(kCompact), "Compact (smaller file)"}},
          std::string(selected == pdf::Output::Compact ? kCompact : kLossless),
          {"*.pdf"}};
}

Show open_save_picker(ScanSession& s, Context& cx, SaveRequest request) {
  if (s.pending_save_pick) return Show::Nothing;
  s.save_request = request;
  auto pick = request.kind == SaveKind::Page
                  ? vimo_ui::PickRequest::save("Save scanned page", "Save", "Scanned page.png")
                        .with_thread_name("pagora-scan-save-picker")
                  : vimo_ui::PickRequest::save("Save scanned document", "Save", "Scanned document.pdf")
                        .with_thread_name("pagora-scan-document-save-picker")
                        .choice(output_choice(s.save_output));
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
  // A picker that answers no choice leaves the last one.
  if (const auto output = picked->choice(kOutputChoice)) {
    if (*output == kCompact) s.save_output = pdf::Output::Compact;
    if (*output == kLossless) s.save_output = pdf::Output::Lossless;
  }
  // The pages share their buffers with the document, so this copy is cheap,
  // and the worker makes the PDF: a long document is seconds of compression
  // that must not freeze the window. Pages whose text is out of date are read
  // again there first, so that every page of the file can be searched. A PDF
  // is never empty, even of no pages.
  const pdf::Output output = s.save_output;
  const bool started = cx.workers.start(
      std::string(service::kSaveWorker),
      [path = std::move(path), pages = s.pages, revision = s.revision, texts = notices::save_document(file_name),
       recognizer = cx.recognizer, output, sender = cx.sender]() mutable {
        std::vector<std::size_t> without_text;
        std::expected<void, posix_file::SaveError> done;
        try {
          bool told = false;
          without_text = bring_text_up_to_date(pages, recognizer.get(), [&](std::size_t page) {
            told = true;
            sender.send(Event{ev::SaveProgress{revision, notices::recognizing_page(page, pages.size())}});
          });
          // The text is read; what is left is writing the file.
          if (told) sender.send(Event{ev::SaveProgress{revision, std::string()}});
          done = write_document(path, pages, output);
        } catch (const std::bad_alloc&) {
          // Nothing was written; the old file stands.
          done = std::unexpected(posix_file::save_error(ENOMEM, posix_file::SaveStep::Write));
        }
        sender.send(
            Event{ev::SaveFinished{SaveKind::Document, revision, notices::document_saved(texts, done, without_text)}});
      });
  if (started) s.saving = SaveInFlight{s.revision, request.then_quit};
  return Show::Nothing;
}

Show save_progress(ScanSession& s, ev::SaveProgress progress) {
  if (!s.saving || s.saving->revision != progress.revision) return Show::Nothing;
  s.saving->status = std::move(progress.status);
  return Show::ScanScreen;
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
