// Printing a document: preview, copies, two-sided, printer.
#include <fmt/format.h>

#include "printing/screen.h"

#include "model/text.h"
#include "printing/operations.h"
#include "screens/screens.h"

namespace pagora::print {

using namespace vimo_ui;
using namespace screens;

namespace {

// Each card is held to at least 260 px by at_least, so the three cards need at least 780 px side
// by side; below that the wrapping row moves cards onto new lines.
constexpr int kCardMinWidth = 260;
// The preview box has this one width for the image and the placeholders alike, so the document
// card keeps its width whatever state the preview is in.
constexpr int kPreviewWidth = 180;
constexpr int kPreviewHeight = 220;
constexpr int kPlaceholderHeight = 138;

// Only the width is fixed; the height is a minimum, so content taller than `height` can still grow
// the box.
std::unique_ptr<Container> box(WidgetPtr content, int width, int height) {
  auto b = container(std::move(content));
  b->fixed_width = width;
  b->min_height = height;
  return b;
}

// Picks one of three shapes from the Preview variant: the rendered image in a 180×220 box, a
// progress bar while the preview is loading, and otherwise the "unavailable" placeholder, both
// placeholders in the shorter 180×138 box.
WidgetPtr preview_box(const Preview& preview, const std::string& document_name) {
  if (const auto* image = std::get_if<PreviewImage>(&preview)) {
    auto picture = std::make_unique<Image>();
    picture->rgba = image->rgba;
    picture->width = image->width;
    picture->height = image->height;
    // The label names the document shown, e.g. "Preview of report.pdf".
    picture->label = fmt::format("Preview of {}", document_name);
    return box(std::move(picture), kPreviewWidth, kPreviewHeight);
  }
  // No fraction is passed because the preview worker reports no progress to show.
  if (std::holds_alternative<PreviewLoading>(preview)) {
    return box(progress_bar(std::nullopt, "Preparing document preview"), kPreviewWidth, kPlaceholderHeight);
  }
  // Reached only for PreviewUnavailable, the one alternative left after the two checks above.
  return box(column(icon(IconRole::Printer, 42), space(10), body("Preview unavailable"),
                    secondary("The original document is unchanged.")),
             kPreviewWidth, kPlaceholderHeight);
}

// What stands in place of "Ready to print" when the document cannot be sent.
std::optional<std::string> refusal_text(DocumentCheck check) {
  // Every check but Ready yields a text, Checking included, so the card never says "Ready to
  // print" while the check is still running.
  switch (check) {
    case DocumentCheck::Ready: return std::nullopt;
    case DocumentCheck::Checking: return "Checking the document…";
    case DocumentCheck::Unreadable: return "This file cannot be read.";
    case DocumentCheck::NotAFile: return "This is not a file that can be printed.";
    case DocumentCheck::Empty: return "This file is empty.";
    case DocumentCheck::Password:
      return "This PDF is protected by a password. Open it in a PDF viewer and print from there.";
    case DocumentCheck::NoPrinting: return "This PDF does not allow printing.";
    case DocumentCheck::Unsupported:
      return "Pagora cannot print this kind of file. Open it in its own app and print from there.";
    case DocumentCheck::Unchecked: return "The document could not be checked. Choose it again.";
    case DocumentCheck::Changed: return "The document changed since it was previewed.";
  }
  // Reached only by a value outside the enumerators; the card then reads "Ready to print", while
  // the Print button, which compares against Ready itself, stays disabled.
  return std::nullopt;
}

// The refusal text, when there is one, takes the place of both "Ready" lines, so a document that
// cannot be sent shows a single line under its preview.
WidgetPtr document_card(const Preview& preview, DocumentCheck check, const std::string& document_name) {
  auto content = column(preview_box(preview, document_name), space(10));
  if (auto refused = refusal_text(check)) {
    content->items.push_back(body(*refused));
  } else {
    content->items.push_back(body("Ready to print"));
    content->items.push_back(secondary("The printer will render this document"));
  }
  return titled_card(document_name, nullptr, std::move(content));
}

WidgetPtr options_card(const PrintScreenInput& input) {
  auto copies = std::make_unique<NumberInput>();
  copies->id = "pagora.print.copies";
  copies->label = "Number of copies";
  // The field reads and writes the session's own copies cell, so a typed value is already in the
  // session when Print is pressed.
  copies->cell = input.session.copies;
  // These bounds match round_copies, so typing 150 settles at 99, 2.5 at 2 and 3.5 at 4 (halves to
  // even).
  copies->minimum = 1;
  copies->maximum = 99;
  copies->step = 1;
  // The field settles on the number the job will carry.
  copies->settle = [](double typed) { return static_cast<double>(round_copies(typed)); };
  auto two_sided = std::make_unique<Toggle>();
  two_sided->id = "pagora.print.two-sided";
  two_sided->label = "Print on both sides";
  two_sided->cell = input.session.two_sided;
  return titled_card("Printing options", nullptr,
                     column(row(body("Copies"), flex_space(), std::move(copies), secondary("1–99")), space(18),
                            row(body("Print on both sides"), flex_space(), std::move(two_sided))));
}

WidgetPtr printer_card(const PrintScreenInput& input, const MessageSender& sender) {
  auto choice = std::make_unique<Dropdown>();
  choice->id = "pagora.print.printer";
  choice->label = "Printer";
  choice->placeholder = "Choose a printer";
  // Queues that are not loaded give no options, leaving only the placeholder; each option's value
  // is the queue name, and its label is the display name with the state, e.g. "Office (Idle)".
  for (const auto& queue : loaded_or_empty(input.snapshot.queues)) {
    choice->options.push_back(
        {queue.name, fmt::format("{} ({})", printer_display_name(queue.name), printer_state_label(queue))});
  }
  // Shows the session's target, so the printer preselected when the document was picked appears
  // already chosen.
  choice->selected = input.session.target;
  // The choice reaches the session only through the ChoosePrintPrinter message; the builder itself
  // changes nothing.
  choice->on_change = [sender](const std::string& queue_name) { sender.send(msg::ChoosePrintPrinter{queue_name}); };
  return titled_card("Printer", nullptr,
                     column(std::move(choice), space(10), secondary("Choose where to send this document.")));
}

WidgetPtr at_least(WidgetPtr card, int width) {
  auto c = container(std::move(card));
  c->min_width = width;
  return c;
}

}  // namespace

WidgetPtr print_screen(const PrintScreenInput& input, const MessageSender& sender) {
  // The name is the last component of the path, e.g. "report.pdf"; a path with none shows
  // "Selected document".
  const std::string document_name = last_component_text(input.document_path).value_or("Selected document");

  auto content = column();
  // The card reflects the snapshot's failed categories with printers asked for; when it yields no
  // card, neither the card nor its gap is added.
  if (auto card = partial_failure_card(failed_categories(input.snapshot, {.printers = true}), sender)) {
    content->items.push_back(std::move(card));
    content->items.push_back(space(12));
  }
  auto cards = row(at_least(document_card(input.session.preview, input.session.check, document_name), kCardMinWidth),
                   at_least(options_card(input), kCardMinWidth), at_least(printer_card(input, sender), kCardMinWidth));
  // Three cards of at least 260 px do not fit a narrow window side by side.
  cards->wrap = true;
  content->items.push_back(std::move(cards));
  content->items.push_back(space(24));

  // Cancel is always offered; the flexible space pushes the buttons to the right edge.
  auto actions = row(flex_space(), action_button("pagora.print.cancel", "Cancel", sender, msg::ClosePrintDocument{}));
  // Without a chosen printer there is no Print button at all; with one, it exists but is disabled
  // until the check is Ready.
  if (input.session.target) {
    auto print = emphasised_button(IconRole::Printer, "pagora.print.submit", "Print", sender, msg::PrintDocument{});
    // Back from the file picker, the keyboard is on what comes next.
    print->takes_focus = true;
    // Only a document checked fit to print can be sent.
    print->enabled = input.session.check == DocumentCheck::Ready;
    actions->items.push_back(std::move(print));
  }

  return page_frame(column(back_bar("Print a document", "Review the document and choose a printer", sender), space(16),
                           scrollable(std::move(content)), space(8), divider(), space(12), std::move(actions)),
                    1120);
}

}  // namespace pagora::print
