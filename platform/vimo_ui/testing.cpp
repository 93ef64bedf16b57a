// Tree walking for screen tests.
#include "vimo_ui/testing.h"

#include <algorithm>

namespace vimo_ui::testing {

// Preorder walk: each node is visited before its children, and null child pointers are skipped.
void walk(const Widget& root, const std::function<void(const Widget&)>& visit) {
  visit(root);
  for (const Widget* child : root.children()) {
    if (child) walk(*child, visit);
  }
}

// Collects the words each node shows, in tree order. Optional words are added only when present,
// for example a Banner's message after its title or a Card's title.
std::vector<std::string> texts(const Widget& root) {
  std::vector<std::string> out;
  walk(root, [&](const Widget& w) {
    switch (w.kind()) {
      case Kind::Text: out.push_back(static_cast<const Text&>(w).text); break;
      case Kind::Button: out.push_back(static_cast<const Button&>(w).label); break;
      case Kind::Banner: {
        const auto& b = static_cast<const Banner&>(w);
        out.push_back(b.title);
        if (b.message) out.push_back(*b.message);
        break;
      }
      case Kind::Card: {
        const auto& c = static_cast<const Card&>(w);
        if (c.title) out.push_back(*c.title);
        break;
      }
      case Kind::ProgressBar: out.push_back(static_cast<const ProgressBar&>(w).label); break;
      case Kind::PagePreview: out.push_back(static_cast<const PagePreview&>(w).label); break;
      case Kind::Image: out.push_back(static_cast<const Image&>(w).label); break;
      case Kind::Dropdown: {
        const auto& d = static_cast<const Dropdown&>(w);
        out.push_back(d.label);
        out.push_back(d.placeholder);
        // A Dropdown adds its label, then its placeholder, then each option's label in order.
        for (const auto& o : d.options) out.push_back(o.label);
        break;
      }
      case Kind::NumberInput: out.push_back(static_cast<const NumberInput&>(w).label); break;
      case Kind::TextInput: {
        const auto& t = static_cast<const TextInput&>(w);
        out.push_back(t.label);
        out.push_back(t.placeholder);
        break;
      }
      case Kind::Toggle: out.push_back(static_cast<const Toggle&>(w).label); break;
      case Kind::ToggleGroup: {
        const auto& g = static_cast<const ToggleGroup&>(w);
        out.insert(out.end(), g.labels.begin(), g.labels.end());
        break;
      }
      // Kinds that show no words of their own: their children are walked.
      case Kind::Custom:
      case Kind::Column:
      case Kind::Row:
      case Kind::Container:
      case Kind::Spacer:
      case Kind::Scrollable:
      case Kind::CardGrid:
      case Kind::IconWidget:
      case Kind::Divider:
      case Kind::ImageCropEditor: break;
    }
  });
  return out;
}

bool has_text(const Widget& root, std::string_view text) {
  const auto all = texts(root);
  // Only a whole entry counts: text that is part of a longer label is not found.
  return std::find(all.begin(), all.end(), text) != all.end();
}

std::vector<const Button*> buttons(const Widget& root) { return find_all<Button>(root); }

// Keeps every button whose control_id equals the given id exactly, in tree order.
std::vector<const Button*> buttons_with_id(const Widget& root, std::string_view control_id) {
  std::vector<const Button*> out;
  for (const Button* b : buttons(root)) {
    if (b->control_id == control_id) out.push_back(b);
  }
  return out;
}

std::vector<std::string> button_labels(const Widget& root) {
  std::vector<std::string> out;
  for (const Button* b : buttons(root)) out.push_back(b->label);
  return out;
}

bool press(const Widget& root, std::string_view control_id) {
  const auto found = buttons_with_id(root, control_id);
  // press() is called only when exactly one button has the id, and the result is that button's own
  // answer. When no button or several buttons have the id, nothing is pressed.
  return found.size() == 1 && found.front()->press();
}

}  // namespace vimo_ui::testing
