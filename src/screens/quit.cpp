// The question asked before quitting with scanned pages not saved.
#include <fmt/format.h>

#include "screens/screens.h"

namespace pagora::screens {

using namespace vimo_ui;

// Builds the whole quit page afresh from the count alone; each of the three answers only sends its
// event through `sender`, so nothing here changes state.
WidgetPtr quit_screen(std::size_t unsaved_pages, const MessageSender& sender) {
  // A count of 1 gives "1 scanned page is", 3 gives "3 scanned pages are", and the banner adds
  // "not saved" after either.
  const std::string pages =
      unsaved_pages == 1 ? "1 scanned page is" : fmt::format("{} scanned pages are", unsaved_pages);
  // Save alone is emphasised and built with `button` and `sends`; Discard and Cancel use the
  // plainer `action_button`.
  auto save = button(ButtonKind::Emphasised, "pagora.quit.save", "Save", sends(sender, ev::QuitSave{}));
  auto answers = row(std::move(save), action_button("pagora.quit.discard", "Discard", sender, ev::QuitDiscard{}),
                     action_button("pagora.quit.cancel", "Cancel", sender, ev::QuitCancel{}));
  // The three answers are allowed to wrap rather than stay on one line.
  answers->wrap = true;
  return page_frame(
      scrollable(column(space(24), heading("Quit Pagora?", 28), space(20),
                        banner(Tone::Warning, fmt::format("{} not saved", pages),
                               "Save them as a PDF before quitting, or discard them. Cancel keeps Pagora open."),
                        space(16), std::move(answers))),
      720);
}

}  // namespace pagora::screens
