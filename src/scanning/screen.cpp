// The scan screen, top to bottom as it appears.
#include "scanning/screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "ocr/text.h"
#include "scanning/settings.h"
#include "screens/loading.h"

namespace pagora::scanning {

namespace {

using namespace vimo_ui;
using screens::action_button;

std::unique_ptr<Button> primary_button(std::string control_id, std::string label, const MessageSender& sender,
                                       Event message) {
  return button(ButtonKind::Emphasised, std::move(control_id), std::move(label),
                screens::sends(sender, std::move(message)));
}

WidgetPtr segments(const SettingRow& row, LocalState<std::uint32_t> cell, const MessageSender& sender) {
  auto group = std::make_unique<ToggleGroup>();
  group->control_id = row.control_id;
  for (auto label : row.labels) group->labels.emplace_back(label);
  group->cell = std::move(cell);
  // The paper source decides which scan buttons are offered.
  if (row.setting == Setting::Source) {
    group->on_change = [sender](std::uint32_t) { sender.send(ev::SettingChanged{}); };
  }
  return group;
}

// A text that says work is under way, with a bar that moves while it is.
WidgetPtr busy(std::unique_ptr<Text> text, std::string bar_label, std::optional<double> done = std::nullopt) {
  return column(std::move(text), space(6), progress_bar(done, std::move(bar_label)));
}

// What a capture under way says: the one page of "Scan page", or the sheet a
// batch has reached, with how far its data has come when the scanner tells.
WidgetPtr capture_under_way(const ScanSession& session) {
  const Batch* batch = session.batch();
  if (!batch) return busy(body("Scanning page…"), "Scanning page");
  if (batch->stopping) return busy(body("Stopping…"), "Scanning page");
  return busy(body(fmt::format("Scanning page {}…", batch->sheet)), "Scanning page", batch->fraction);
}

// "Scan all pages" is for a stack of sheets: offered for the feeder only.
bool feeder_chosen(const ScanSession& session) { return session.settings[Setting::Source]->get() != 0; }

bool is_blank(std::string_view text) { return ocr::text::trim(text).empty(); }

std::string pages_word(std::size_t count) { return count == 1 ? "page" : "pages"; }

// "Discard N scanned pages?" with its answers, asked where the pages are shown.
std::vector<WidgetPtr> discard_question(const ScanSession& session, const MessageSender& sender) {
  std::vector<WidgetPtr> items;
  const std::size_t count = session.pages.size();
  items.push_back(banner(Tone::Warning, fmt::format("Discard {} scanned {}?", count, pages_word(count)),
                         session.unsaved() ? "They have not been saved. This cannot be undone."
                                           : "They are saved; the saved file stays as it is."));
  items.push_back(space(14));
  items.push_back(row(action_button("pagora.scan.new", "Discard", sender, ev::DiscardPages{}),
                      action_button("pagora.scan.keep", "Keep pages", sender, ev::KeepPages{})));
  items.push_back(space(16));
  return items;
}

WidgetPtr new_document_button(const MessageSender& sender) {
  return action_button("pagora.scan.new", "New document", sender, ev::NewDocument{});
}

// ---- Capture mode ----

WidgetPtr scanner_card(const ScanScreenInput& input, const MessageSender& sender) {
  auto list = column();
  const auto add = [&](WidgetPtr item) {
    if (!list->items.empty()) list->items.push_back(space(8));
    list->items.push_back(std::move(item));
  };
  if (!input.snapshot.scanners) {
    add(screens::partial_failure_card(screens::failed_categories(input.snapshot, {.scanners = true}), sender));
  } else if (input.snapshot.scanners->empty()) {
    add(body("No scanner is available. Check its cable or network connection, then refresh Pagora."));
  } else {
    for (const auto& scanner : *input.snapshot.scanners) {
      const bool selected = input.session.scanner == scanner.id;
      add(action_button("pagora.scan.device", selected ? fmt::format("Selected: {}", scanner.name) : scanner.name,
                        sender, msg::SelectScanner{scanner.id}));
    }
  }
  return titled_card("Scanner", nullptr, std::move(list));
}

WidgetPtr settings_card(const ScanScreenInput& input, const MessageSender& sender) {
  auto settings = column();
  for (const SettingRow& row : setting_rows()) {
    if (!settings->items.empty()) settings->items.push_back(space(14));
    settings->items.push_back(body(std::string(row.heading)));
    settings->items.push_back(space(6));
    settings->items.push_back(segments(row, input.session.settings[row.setting], sender));
  }
  return titled_card("Page settings", nullptr, std::move(settings));
}

WidgetPtr document_card(const ScanScreenInput& input, const MessageSender& sender) {
  const std::size_t count = input.session.pages.size();
  if (count == 0) return titled_card("Current document", nullptr, body("No pages captured yet"));
  auto content = column(body(fmt::format("{} pages captured — new scans will be added", count)), space(10));
  // The pages held stay reachable whatever happens to the scanner.
  auto buttons = row(action_button("pagora.scan.review", "Review pages", sender, ev::ReviewPages{}));
  if (!input.session.confirming_discard) buttons->items.push_back(new_document_button(sender));
  buttons->wrap = true;
  content->items.push_back(std::move(buttons));
  return titled_card("Current document", nullptr, std::move(content));
}

std::vector<WidgetPtr> capture_mode(const ScanScreenInput& input, const MessageSender& sender) {
  std::vector<WidgetPtr> items;
  items.push_back(document_card(input, sender));
  items.push_back(space(16));
  items.push_back(scanner_card(input, sender));
  items.push_back(space(16));
  items.push_back(settings_card(input, sender));
  items.push_back(space(16));
  // While a page scans, Cancel stops that scan and the screen stays; the
  // back button leaves with the scan still running.
  const bool scanning = input.session.scanning();
  auto actions = row(scanning ? action_button("pagora.scan.cancel", "Cancel", sender, ev::CancelScan{})
                              : action_button("pagora.scan.cancel", "Cancel", sender, msg::ShowDashboard{}));
  if (scanning) {
    actions->items.push_back(capture_under_way(input.session));
  } else if (input.session.scanner) {
    actions->items.push_back(primary_button("pagora.scan.start", "Scan page", sender, msg::StartScan{}));
    if (feeder_chosen(input.session)) {
      actions->items.push_back(action_button("pagora.scan.all", "Scan all pages", sender, ev::ScanAllPages{}));
    }
  }
  items.push_back(std::move(actions));
  return items;
}

// ---- Review mode ----

// The page tools, in an order where the ones always offered come first: a
// tool that comes or goes after an edit never moves another under the pointer.
WidgetPtr page_tools(const ScanPage& page, const MessageSender& sender) {
  auto tools = row(action_button("pagora.scan.rotate-left", "Rotate left", sender, ev::RotatePageLeft{}),
                   action_button("pagora.scan.rotate", "Rotate right", sender, msg::RotatePage{}),
                   action_button("pagora.scan.rotate-half", "Rotate 180°", sender, ev::RotatePageHalf{}),
                   action_button("pagora.scan.apply-crop", "Apply crop", sender, msg::ApplyCrop{}));
  if (page.recognizing) {
    tools->items.push_back(busy(secondary("Updating recognized text…"), "Updating recognized text"));
  } else if (page.text_stale) {
    tools->items.push_back(
        action_button("pagora.scan.recognize", "Update recognized text", sender, msg::RecognizeText{}));
  }
  if (page.text && !is_blank(*page.text)) {
    tools->items.push_back(
        action_button("pagora.scan.copy-text", "Copy recognized text", sender, msg::CopyRecognizedText{}));
  }
  tools->wrap = true;
  return tools;
}

// The page card's column: what the page is, its tools, then its text. The
// tools sit above everything whose height an edit changes (the status, the
// text), so an edit never moves them.
WidgetPtr page_column(const ScanScreenInput& input, const ScanPage& page, const MessageSender& sender) {
  const ScanSession& session = input.session;
  auto col = column(heading(fmt::format("Page {} of {}", session.selected + 1, session.pages.size()), 20), space(6),
                    secondary(page.height < page.width ? "Landscape page" : "Portrait page"),
                    secondary(fmt::format("Reading text as {}", page.language)), space(16), heading("Page tools", 16),
                    space(8), page_tools(page, sender), space(14), body(page.status));
  if (page.blank) {
    col->items.push_back(space(6));
    col->items.push_back(secondary("Blank page"));
  }
  if (page.text) {
    const std::string preview(ocr::text::first_characters(*page.text, kTextPreviewCharacters));
    if (!is_blank(preview)) {
      col->items.push_back(space(12));
      col->items.push_back(titled_card("Recognized text", nullptr, body(preview)));
    }
  }
  return col;
}

// The page view's box: wide enough for the crop handles on a narrow window
// (480 px less its margins), low enough to leave the page tools in view.
constexpr int kEditorWidth = 400;
constexpr int kEditorHeight = 520;

// A place in a row of buttons that keeps its size whether its button is
// offered or not, so that the buttons after it never slide into it.
constexpr int kSlotWidth = 240;
constexpr int kButtonHeight = 44;

WidgetPtr slot(std::unique_ptr<Button> button) {
  auto box = button ? container(std::move(button)) : container(space(0));
  box->fixed_width = kSlotWidth;
  box->min_height = kButtonHeight;
  return box;
}

std::unique_ptr<Button> offered(bool when, std::unique_ptr<Button> button) {
  return when ? std::move(button) : nullptr;
}

std::unique_ptr<Button> undo_button(std::string control_id, std::string label, bool enabled, Event event,
                                    std::optional<EditKey> key, const MessageSender& sender) {
  auto b = action_button(std::move(control_id), std::move(label), sender, std::move(event));
  b->enabled = enabled;
  b->edit_key = key;
  return b;
}

WidgetPtr pages_card(const ScanScreenInput& input, const MessageSender& sender) {
  const ScanSession& session = input.session;
  const std::size_t selected = session.selected;
  const std::size_t count = session.pages.size();
  const bool has_previous = selected > 0;
  const bool has_next = selected + 1 < count;
  auto steps = row(
      slot(offered(has_previous, action_button("pagora.scan.previous", "Previous page", sender, msg::PreviousPage{}))),
      slot(offered(has_next, action_button("pagora.scan.next", "Next page", sender, msg::NextPage{}))));
  steps->wrap = true;
  auto moves = row(slot(offered(has_previous, action_button("pagora.scan.move-earlier", "Move before previous page",
                                                            sender, msg::MovePageEarlier{}))),
                   slot(offered(has_next, action_button("pagora.scan.move-later", "Move after next page", sender,
                                                        msg::MovePageLater{}))));
  moves->wrap = true;
  // Removing keeps a line of its own, under the places of the buttons above.
  auto removal = row(action_button("pagora.scan.delete-page", "Remove this page", sender, msg::RemovePage{}));
  const auto blank = static_cast<std::size_t>(std::ranges::count_if(session.pages, &ScanPage::blank));
  if (blank > 0) {
    removal->items.push_back(action_button("pagora.scan.remove-blank", fmt::format("Remove blank pages ({})", blank),
                                           sender, ev::RemoveBlankPages{}));
  }
  removal->wrap = true;
  auto history = row(
      undo_button("pagora.scan.undo", "Undo", session.history.can_undo(), ev::UndoPageStep{}, EditKey::Undo, sender),
      undo_button("pagora.scan.redo", "Redo", session.history.can_redo(), ev::RedoPageStep{}, EditKey::Redo, sender));
  return titled_card("Pages in this document", nullptr,
                     column(body(fmt::format("Page {} selected · {} {} total", selected + 1, count, pages_word(count))),
                            space(10), std::move(steps), space(8), std::move(moves), space(14), std::move(removal),
                            space(14), std::move(history)));
}

std::vector<WidgetPtr> review_mode(const ScanScreenInput& input, const ScanPage& page, const MessageSender& sender) {
  std::vector<WidgetPtr> items;
  if (input.session.scanning()) {
    // Pages arrive while the user reviews them; the scan can be stopped here too.
    items.push_back(
        row(capture_under_way(input.session), action_button("pagora.scan.cancel", "Cancel", sender, ev::CancelScan{})));
    items.push_back(space(16));
  }
  auto save = primary_button("pagora.scan.save-document", "Save document", sender, msg::SaveScannedDocument{});
  // A page scanned, or a save picker closed: the keyboard is on saving.
  save->takes_focus = true;
  auto document_row =
      row(std::move(save), action_button("pagora.scan.again", "Scan another page", sender, msg::ScanAnotherPage{}));
  if (!input.session.confirming_discard) document_row->items.push_back(new_document_button(sender));
  document_row->wrap = true;
  items.push_back(std::move(document_row));
  if (input.session.saving && !input.session.saving->status.empty()) {
    const std::string& status = input.session.saving->status;
    items.push_back(space(8));
    items.push_back(busy(secondary(status), status));
  }
  items.push_back(space(16));

  auto editor = std::make_unique<ImageCropEditor>();
  // The page's picture: the frame is in fractions of the page, so it needs
  // no more than what the screen shows.
  editor->rgba = page.picture.rgba;
  editor->width = page.picture.width;
  editor->height = page.picture.height;
  editor->cell = input.session.crop;
  // A box of one size whatever the page's shape: turning or cropping a page,
  // or showing another one, moves nothing on the screen.
  auto editor_box = container(std::move(editor));
  editor_box->fixed_width = kEditorWidth;
  editor_box->min_height = kEditorHeight;
  auto card_box = container(plain_card(page_column(input, page, sender)));
  card_box->min_width = 280;
  auto page_row = row(std::move(editor_box), std::move(card_box));
  // The one row of the screen that flows: in a narrow window the page card
  // moves under the editor.
  page_row->wrap = true;
  items.push_back(std::move(page_row));

  items.push_back(space(12));
  items.push_back(pages_card(input, sender));
  items.push_back(space(12));
  items.push_back(row(action_button("pagora.scan.save-page", "Export this page", sender, msg::SaveScannedPage{}),
                      action_button("pagora.scan.done", "Back to Pagora", sender, msg::ShowDashboard{})));
  return items;
}

}  // namespace

WidgetPtr scan_screen(const ScanScreenInput& input, const MessageSender& sender) {
  const ScanPage* page = input.session.current_page();
  auto col =
      column(page ? screens::back_bar("Scanned document", "Review the page before saving it", sender)
                  : screens::back_bar("Scan a document", "Choose the scanner and how this page should look", sender),
             space(20));
  if (input.notice) {
    col->items.push_back(screens::notice_banner(*input.notice));
    // A removal's notice offers to bring the page back; in review the page
    // tools' Undo answers the key.
    if (input.session.removal_notice == input.notice && input.session.history.can_undo()) {
      col->items.push_back(space(8));
      col->items.push_back(row(undo_button("pagora.scan.undo-remove", "Undo", true, ev::UndoPageStep{},
                                           page ? std::nullopt : std::optional(EditKey::Undo), sender)));
    }
    col->items.push_back(space(14));
  }
  if (input.session.confirming_discard && !input.session.pages.empty()) {
    for (auto& item : discard_question(input.session, sender)) col->items.push_back(std::move(item));
  }
  for (auto& item : page ? review_mode(input, *page, sender) : capture_mode(input, sender)) {
    col->items.push_back(std::move(item));
  }
  return scrollable(std::move(col));
}

}  // namespace pagora::scanning
