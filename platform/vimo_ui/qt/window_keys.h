// The keyboard across a rendered window: Escape and Alt+Left press the
// page's back button, F5 and Ctrl+R its refresh button, Ctrl+Z and
// Ctrl+Shift+Z its undo and redo buttons; Tab follows reading
// order; and focus does not stay on a button that became another one.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QWidget>

#include "vimo_ui/widgets.h"

namespace vimo_ui::qt {

struct Node;

class WindowKeys : public QObject {
 public:
  // root: the mounted tree as it is when a key is pressed (may be null).
  WindowKeys(QWidget* window, std::function<const Node*()> root);

  // Presses the one shown, enabled icon button of this role; false when
  // there is none or more than one.
  bool press(IconRole role) const;
  // The same for the one shown, enabled button answering an editing key.
  bool press(EditKey key) const;

  // Makes the Tab chain follow the tree's reading order.
  static void order_tabs(const Node& root);
  // Gives the focus to the first shown, enabled button that takes it, when
  // the window is active and nothing in it has the focus, or when `lost`:
  // the control that had it went with the page it was on, and Qt passed
  // the focus on to whatever came next.
  static void focus_default(const Node& root, QWidget* window, bool lost);
  // What makes a focused button the button it is (its label, id and the
  // title of its card); nullopt when the focus is on no button of the tree.
  static std::optional<QString> focus_identity(const Node& root, const QWidget* focus);

 private:
  std::function<const Node*()> root_;
};

}  // namespace vimo_ui::qt
