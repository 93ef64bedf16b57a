// The save pickers and what their answers write.
#include "surface/saving.h"

#include <filesystem>
#include <new>

#include "model/text.h"
#include "scanning/export.h"
#include "scanning/operations.h"
#include "scanning/workers.h"
#include "surface/notices.h"

namespace pagora::surface {

using vimo_ui::PickAnswer;

namespace {

void open_save_picker(Pagora& app, SaveKind kind) {
  if (app.pending_save_pick || !app.services.portal) return;
  app.save_kind = kind;
  auto request = kind == SaveKind::Page
                     ? vimo_ui::PickRequest::save("Save scanned page", "Save", "Scanned page.png")
                           .with_thread_name("pagora-scan-save-picker")
                     : vimo_ui::PickRequest::save("Save scanned document", "Save", "Scanned document.pdf")
                           .with_thread_name("pagora-scan-document-save-picker");
  app.pending_save_pick = std::move(request).send(*app.services.portal);
}

void start_save(Pagora& app, std::move_only_function<os_actions::printing::Done()> save, OperationTexts texts) {
  if (!app.services.workers) return;
  service::start_operation(*app.services.workers, service::kSaveWorker, std::move(save), std::move(texts), app.sender);
}

}  // namespace

void save_scanned_page(Pagora& app) {
  if (app.current_page) open_save_picker(app, SaveKind::Page);
}

void save_scanned_document(Pagora& app) {
  if (!app.scan_pages.empty()) open_save_picker(app, SaveKind::Document);
}

std::string with_default_extension(const std::string& path, SaveKind kind) {
  std::filesystem::path p{path};
  // "." and ".." name folders, not files without an extension.
  const auto name = p.filename();
  if (!name.empty() && name != "." && name != ".." && !p.has_extension()) p += kind == SaveKind::Page ? ".png" : ".pdf";
  return p.string();
}

void handle_save_answer(Pagora& app, vimo_ui::Take<PickAnswer> answer) {
  app.pending_save_pick.reset();
  const SaveKind kind = std::exchange(app.save_kind, SaveKind::Page);
  if (!answer.has_value() || std::holds_alternative<PickAnswer::Failed>(answer.value->value)) {
    app.notice = notices::save_picker_failed();
    scanning::show_scan_screen(app);
    return;
  }
  const auto* picked = std::get_if<PickAnswer::Picked>(&answer.value->value);
  if (!picked) return;  // cancelled
  std::string path = with_default_extension(picked->path, kind);
  const std::string file_name = last_component_text(path).value_or("the page");

  if (kind == SaveKind::Page) {
    if (!app.current_page) return;
    // The page's bytes as they are, shared with the page, never copied.
    SharedBytes bytes = app.current_page->encoded;
    if (!bytes || bytes->empty()) return;
    start_save(
        app, [path = std::move(path), bytes] { return scanning::write_file(path, *bytes); },
        notices::save_page(file_name));
    return;
  }
  // The pages share their buffers with the document, so this copy is cheap,
  // and the worker makes the PDF: a long document is seconds of compression
  // that must not freeze the window. A PDF is never empty, even of no pages.
  start_save(
      app,
      [path = std::move(path), pages = app.scan_pages]() -> os_actions::printing::Done {
        try {
          const auto pdf = scanning::document_pdf(pages);
          return scanning::write_file(path, pdf);
        } catch (const std::bad_alloc&) {
          return std::unexpected(std::string("not enough memory to make the document"));
        }
      },
      notices::save_document(file_name));
}

}  // namespace pagora::surface
