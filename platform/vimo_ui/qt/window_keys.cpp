// Window keys, Tab order and where focus may stay.
#include "vimo_ui/qt/window_keys.h"

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>

#include "vimo_ui/qt/binding.h"

namespace vimo_ui::qt {

namespace {

// Walks the whole tree depth first and collects each node that matches, is visible and enabled,
// and whose widget is a QAbstractButton; a matching node that is not a button is skipped, but its
// children are still searched.
template <class Matches>
void find_keyed(const Node& n, const Matches& matches, std::vector<QAbstractButton*>& out) {
  if (matches(n) && n.widget->isVisible() && n.widget->isEnabled())
    if (auto* b = qobject_cast<QAbstractButton*>(n.widget)) out.push_back(b);
  for (const auto& c : n.children) find_keyed(*c, matches, out);
}

// Two candidates would make the key a guess.
template <class Matches>
bool press_one(const Node* root, const Matches& matches) {
  if (!root) return false;
  std::vector<QAbstractButton*> found;
  find_keyed(*root, matches, found);
  // No match or several matches click nothing. For example, with two shown back buttons on a page,
  // Escape does nothing and press returns false.
  if (found.size() != 1) return false;
  found.front()->click();
  return true;
}

// A control's stops: itself or the parts of it that take focus, in its own
// window (a dropdown's popup list is not on the page's chain).
void collect_stops(const Node& n, std::vector<QWidget*>& out) {
  // A control that draws its children itself gets its stops from its child nodes, not from its own
  // widget's descendants.
  if (n.binding && n.binding->draws_children) {
    for (const auto& c : n.children) collect_stops(*c, out);
    return;
  }
  auto consider = [&](QWidget* w) {
    // Only widgets that accept Tab focus and sit in the same top-level window as the node's widget
    // are kept.
    if (!(w->focusPolicy() & Qt::TabFocus) || w->window() != n.widget->window()) return;
    // A part its control passes focus to is reached through the control.
    if (w != n.widget && w->parentWidget() && w->parentWidget()->focusProxy() == w) return;
    out.push_back(w);
  };
  consider(n.widget);
  // findChildren searches all descendants, not only direct children, so every inner part that
  // takes focus becomes a stop in creation order.
  for (QWidget* w : n.widget->findChildren<QWidget*>()) consider(w);
}

// Depth-first search for the bound node that does not draw its children and whose widget is the
// focus or contains it. card_title is left holding the identity of the innermost Card around that
// node.
const Node* find_owner(const Node& n, const QWidget* focus, QString& card_title) {
  const QString outer = card_title;
  if (n.kind == Kind::Card) card_title = n.identity;
  if (n.binding && !n.binding->draws_children) {
    if (n.widget == focus || n.widget->isAncestorOf(focus)) return &n;
  } else {
    for (const auto& c : n.children)
      if (const Node* found = find_owner(*c, focus, card_title)) return found;
  }
  // When a subtree holds no match, the title is restored so a sibling branch does not inherit this
  // subtree's card.
  card_title = outer;
  return nullptr;
}

}  // namespace

// The shortcuts are children of the window, so they live as long as it does. With WindowShortcut,
// they fire wherever the focus is inside that window.
WindowKeys::WindowKeys(QWidget* window, std::function<const Node*()> root) : root_(std::move(root)) {
  auto bind = [&](const QKeySequence& keys, IconRole role) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    // The tree is fetched through root_ at each press, so a key always acts on the page as it is
    // now.
    connect(shortcut, &QShortcut::activated, this, [this, role] { press(role); });
  };
  bind(QKeySequence(Qt::Key_Escape), IconRole::Back);
  bind(QKeySequence(Qt::ALT | Qt::Key_Left), IconRole::Back);
  bind(QKeySequence(Qt::Key_F5), IconRole::Refresh);
  bind(QKeySequence(Qt::CTRL | Qt::Key_R), IconRole::Refresh);
  auto bind_edit = [&](const QKeySequence& keys, EditKey key) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, key] { press(key); });
  };
  bind_edit(QKeySequence(Qt::CTRL | Qt::Key_Z), EditKey::Undo);
  bind_edit(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), EditKey::Redo);
}

bool WindowKeys::press(IconRole role) const {
  return press_one(root_ ? root_() : nullptr, [role](const Node& n) { return n.key_role == role; });
}

bool WindowKeys::press(EditKey key) const {
  return press_one(root_ ? root_() : nullptr, [key](const Node& n) { return n.edit_key == key; });
}

void WindowKeys::order_tabs(const Node& root) {
  std::vector<QWidget*> stops;
  collect_stops(root, stops);
  // Chains neighbouring pairs: for stops a, b, c it sets (a, b) and then (b, c). With fewer than
  // two stops, nothing is set.
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

namespace {

// Widgets made in this render are shown a moment later: only a widget
// hidden on purpose is passed over.
bool shown_or_about_to_be(const QWidget* w) {
  // A widget counts as shown unless it is hidden and that hidden state was set explicitly.
  return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Preorder search, so a node that takes focus wins over anything beneath it.
QWidget* first_taking_focus(const Node& n) {
  if (n.takes_focus && shown_or_about_to_be(n.widget) && n.widget->isEnabled()) return n.widget;
  for (const auto& c : n.children)
    if (QWidget* found = first_taking_focus(*c)) return found;
  return nullptr;
}

}  // namespace

void WindowKeys::focus_default(const Node& root, QWidget* window, bool lost) {
  // A window that is not active never has its focus moved.
  if (!window->isActiveWindow()) return;
  const QWidget* focus = QApplication::focusWidget();
  // Existing focus inside the window is kept unless `lost` says it ended up there by accident.
  if (!lost && focus && window->isAncestorOf(focus)) return;
  if (QWidget* next = first_taking_focus(root)) next->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> WindowKeys::focus_identity(const Node& root, const QWidget* focus) {
  if (!focus) return std::nullopt;
  QString card_title;
  const Node* owner = find_owner(root, focus, card_title);
  if (!owner || owner->kind != Kind::Button) return std::nullopt;
  // The button's key, identity and card title are joined with the 0x1F separator; the title stays
  // as first set when no Card encloses the button.
  return QString::fromStdString(owner->key) + u'\x1f' + owner->identity + u'\x1f' + card_title;
}

}  // namespace vimo_ui::qt
