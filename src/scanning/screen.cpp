// The scan screen, top to bottom as it appears.
#include "scanning/screen.h"

#include <fmt/format.h>

#include <span>

#include "ocr/text.h"
#include "scanning/choices.h"
#include "screens/loading.h"

namespace pagora::scanning {

namespace {

using namespace vimo_ui;
using screens::action_button;

std::unique_ptr<Button> primary_button(std::string control_id, std::string label, const MessageSender& sender,
                                       Message message) {
  return button(ButtonKind::Emphasised, std::move(control_id), std::move(label),
                screens::sends(sender, std::move(message)));
}

template <std::size_t N>
WidgetPtr segments(std::string control_id, const std::array<std::string_view, N>& labels,
                   LocalState<std::uint32_t> cell) {
  auto group = std::make_unique<ToggleGroup>();
  group->control_id = std::move(control_id);
  for (auto label : labels) group->labels.emplace_back(label);
  group->cell = std::move(cell);
  return group;
}

// A text that says work is under way, with a bar that moves while it is.
WidgetPtr busy(std::unique_ptr<Text> text, std::string bar_label) {
  return column(std::move(text), space(6), progress_bar(std::nullopt, std::move(bar_label)));
}

bool is_blank(std::string_view text) { return ocr::text::trim(text).empty(); }

// ---- Capture mode ----

WidgetPtr scanner_card(const ScanScreenInput& input, const MessageSender& sender) {
  auto list = column();
  const auto add = [&](WidgetPtr item) {
    if (!list->items.empty()) list->items.push_back(space(8));
    list->items.push_back(std::move(item));
  };
  if (!input.snapshot.scanners) {
    add(screens::partial_failure_card(screens::failed_categories(input.snapshot, false, false, true), sender));
  } else if (input.snapshot.scanners->empty()) {
    add(body("No scanner is available. Check its cable or network connection, then refresh Pagora."));
  } else {
    for (const auto& scanner : *input.snapshot.scanners) {
      const bool selected = input.selected_scanner == scanner.id;
      add(action_button("pagora.scan.device", selected ? fmt::format("Selected: {}", scanner.name) : scanner.name,
                        sender, msg::SelectScanner{scanner.id}));
    }
  }
  return titled_card("Scanner", nullptr, std::move(list));
}

WidgetPtr settings_card(const ScanScreenInput& input) {
  return titled_card(
      "Page settings", nullptr,
      column(body("Quality"), space(6), segments("pagora.scan.resolution", kResolutionLabels, input.resolution),
             space(14), body("Appearance"), space(6), segments("pagora.scan.color", kColourLabels, input.colour),
             space(14), body("Paper source"), space(6), segments("pagora.scan.source", kSourceLabels, input.source),
             space(14), body("Text language"), space(6),
             segments("pagora.scan.language", kLanguageLabels, input.language)));
}

std::vector<WidgetPtr> capture_mode(const ScanScreenInput& input, const MessageSender& sender) {
  std::vector<WidgetPtr> items;
  items.push_back(titled_card(
      "Current document", nullptr,
      body(input.page_count > 0 ? fmt::format("{} pages captured — new scans will be added", input.page_count)
                                : std::string("No pages captured yet"))));
  items.push_back(space(16));
  items.push_back(scanner_card(input, sender));
  items.push_back(space(16));
  items.push_back(settings_card(input));
  items.push_back(space(16));
  auto actions = row(action_button("pagora.scan.cancel", "Cancel", sender, msg::ShowDashboard{}));
  if (input.scanning) {
    actions->items.push_back(busy(body("Scanning page…"), "Scanning page"));
  } else if (input.selected_scanner) {
    actions->items.push_back(primary_button("pagora.scan.start", "Scan page", sender, msg::StartScan{}));
  }
  items.push_back(std::move(actions));
  return items;
}

// ---- Review mode ----

WidgetPtr page_column(const ScanScreenInput& input, const ScanPage& page, const MessageSender& sender) {
  auto col = column(heading(fmt::format("Page {} of {}", input.selected_index + 1, input.page_count), 20), space(6),
                    secondary(page.height < page.width ? "Landscape page" : "Portrait page"),
                    secondary(fmt::format("Reading text as {}", page.language)), space(14), body(page.status));
  const bool has_text = page.text && !is_blank(*page.text);
  if (page.text) {
    const std::string preview(ocr::text::first_characters(*page.text, kTextPreviewCharacters));
    if (!is_blank(preview)) {
      col->items.push_back(space(12));
      col->items.push_back(titled_card("Recognized text", nullptr, body(preview)));
    }
  }
  col->items.push_back(space(16));
  col->items.push_back(heading("Page tools", 16));
  col->items.push_back(space(8));
  auto tools = row(action_button("pagora.scan.rotate", "Rotate right", sender, msg::RotatePage{}),
                   action_button("pagora.scan.apply-crop", "Apply crop", sender, msg::ApplyCrop{}));
  if (page.recognizing) {
    tools->items.push_back(busy(secondary("Updating recognized text…"), "Updating recognized text"));
  } else if (page.text_stale) {
    tools->items.push_back(
        action_button("pagora.scan.recognize", "Update recognized text", sender, msg::RecognizeText{}));
  }
  if (has_text) {
    tools->items.push_back(
        action_button("pagora.scan.copy-text", "Copy recognized text", sender, msg::CopyRecognizedText{}));
  }
  col->items.push_back(std::move(tools));
  return col;
}

WidgetPtr pages_card(const ScanScreenInput& input, const MessageSender& sender) {
  const bool has_previous = input.selected_index > 0;
  const bool has_next = input.selected_index + 1 < input.page_count;
  auto buttons = row();
  if (has_previous)
    buttons->items.push_back(action_button("pagora.scan.previous", "Previous page", sender, msg::PreviousPage{}));
  if (has_next) buttons->items.push_back(action_button("pagora.scan.next", "Next page", sender, msg::NextPage{}));
  if (has_previous) {
    buttons->items.push_back(
        action_button("pagora.scan.move-earlier", "Move before previous page", sender, msg::MovePageEarlier{}));
  }
  if (has_next) {
    buttons->items.push_back(
        action_button("pagora.scan.move-later", "Move after next page", sender, msg::MovePageLater{}));
  }
  buttons->items.push_back(action_button("pagora.scan.delete-page", "Remove this page", sender, msg::RemovePage{}));
  return titled_card("Pages in this document", nullptr,
                     column(body(fmt::format("Page {} selected · {} {} total", input.selected_index + 1,
                                             input.page_count, input.page_count == 1 ? "page" : "pages")),
                            space(10), std::move(buttons)));
}

std::vector<WidgetPtr> review_mode(const ScanScreenInput& input, const ScanPage& page, const MessageSender& sender) {
  std::vector<WidgetPtr> items;
  items.push_back(row(primary_button("pagora.scan.save-document", "Save document", sender, msg::SaveScannedDocument{}),
                      action_button("pagora.scan.again", "Scan another page", sender, msg::ScanAnotherPage{})));
  items.push_back(space(16));

  auto editor = std::make_unique<ImageCropEditor>();
  editor->rgba = page.pixels;
  editor->width = page.width;
  editor->height = page.height;
  editor->cell = input.crop;
  auto editor_box = container(std::move(editor));
  editor_box->min_width = 280;
  editor_box->min_height = 360;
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
  const ScanPage* page = input.current_page ? &*input.current_page : nullptr;
  auto col =
      column(page ? screens::back_bar("Scanned document", "Review the page before saving it", sender)
                  : screens::back_bar("Scan a document", "Choose the scanner and how this page should look", sender),
             space(20));
  if (input.notice) {
    col->items.push_back(screens::notice_banner(*input.notice));
    col->items.push_back(space(14));
  }
  for (auto& item : page ? review_mode(input, *page, sender) : capture_mode(input, sender)) {
    col->items.push_back(std::move(item));
  }
  return scrollable(std::move(col));
}

}  // namespace pagora::scanning
