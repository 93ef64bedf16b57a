// How the renderer draws one widget kind. Every kind has one binding, kept
// beside the kind's own code (bind_layout.cpp, bind_display.cpp,
// bind_controls.cpp) and registered in one table keyed by kind
// (bindings.cpp). A binding makes the Qt widgets of a mounted node, shows a
// tree's values on them, says what must match for a node to be reused, and
// how the node sits in its parent's layout. Walking trees, reusing nodes and
// placing children are the renderer's, the same for every kind.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QBoxLayout>
#include <QWidget>

#include "vimo_ui/widget.h"
#include "vimo_ui/widgets.h"

namespace vimo_ui::qt {

class FlowLayout;
struct Binding;

// Called after every user input a control passed on.
using InputSink = std::function<void()>;

// The direction of the layout a child is placed in.
enum class Axis : std::uint8_t { Vertical, Horizontal, Flow };

// One mounted widget: its Qt widgets and what placing it needs. A kind that
// keeps more (its parts, the values last shown, what input reaches) mounts
// a node type derived from this one.
struct Node {
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node() = default;

  const Binding* binding = nullptr;
  Kind kind = Kind::Custom;
  std::string type;   // the widget's type name
  std::string key;    // control id: follows a control wherever it moves
  std::string shape;  // what else must match for the node to be reused

  QWidget* widget = nullptr;        // the outer widget placed in the parent
  QWidget* content = nullptr;       // the parent of the children's widgets
  QBoxLayout* box = nullptr;        // where children go, for box layouts
  FlowLayout* flow = nullptr;       // where children go, for flowing rows and grids
  QBoxLayout* header = nullptr;     // a titled card's title row
  bool header_takes_first = false;  // the first child sits in the title row
  QWidget* header_widget = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  std::vector<std::pair<QWidget*, int>> placed;  // children as last laid out, with stretch
  bool trailing_stretch = false;
  bool dirty = true;  // children were made or dropped since the last layout

  // What a user reads as this node's identity (a button's label, a card's
  // title): focus does not stay on a button whose identity changed under it.
  QString identity;
  // The window key family that presses this icon button (Back, Refresh).
  std::optional<IconRole> key_role;
  // The editing key that presses this button (Undo, Redo).
  std::optional<EditKey> edit_key;
  // A button that takes the focus when nothing in the window has it.
  bool takes_focus = false;
  // A control whose label the screen already shows as text beside it or as
  // its card's title; the label is then its accessible name only.
  bool captioned_by_screen = false;
  // A container of a set width and height: the height its pictures fit in.
  int box_height = 0;

  // How it sits in its parent; bindings set these.
  bool expands_v = false;  // wants spare height (a scroll area, a flexible gap)
  bool grows_h = false;    // takes spare width in a row
  int row_stretch = 0;     // its stretch factor in a horizontal row
};

struct Binding {
  // Makes the node and its Qt widgets under `parent`; sets at least
  // node.widget, and box or flow when the kind draws children.
  std::unique_ptr<Node> (*create)(const Widget&, QWidget* parent, const InputSink& input) = nullptr;
  // Shows the widget's values; after create and on every reuse.
  void (*apply)(Node&, const Widget&) = nullptr;
  // The parts that decide the Qt structure or style class; empty when none.
  std::string (*shape)(const Widget&) = nullptr;
  // Adapts a child to the direction of the layout it is placed in.
  void (*sit)(Node&, Axis) = nullptr;
  Qt::Alignment in_column = {};  // controls keep their natural width in a column
  bool draws_children = false;
  bool grows_h = false;
  bool fills_height = false;  // always takes the height it is given
  // Shows or hides the control's own visible label (see Node::captioned_by_screen).
  void (*caption)(Node&) = nullptr;
};

// The one binding of each kind.
const Binding& binding_for(Kind kind);

// Turns a kind's binding struct B into its table entry. B names:
//   using Data = the plain-data widget class;
//   using Mounted = the node type it mounts (Node or derived);
//   static void create(Mounted&, const Data&, QWidget* parent, const InputSink&);
// and optionally apply(Mounted&, const Data&), shape(const Data&),
// sit(Mounted&, Axis), caption(Mounted&), and the constants in_column, draws_children,
// grows_h, fills_height.
template <class B>
constexpr Binding bind() {
  using Data = typename B::Data;
  using Mounted = typename B::Mounted;
  Binding b;
  b.create = [](const Widget& w, QWidget* parent, const InputSink& input) -> std::unique_ptr<Node> {
    auto n = std::make_unique<Mounted>();
    B::create(*n, static_cast<const Data&>(w), parent, input);
    return n;
  };
  if constexpr (requires { &B::apply; })
    b.apply = [](Node& n, const Widget& w) { B::apply(static_cast<Mounted&>(n), static_cast<const Data&>(w)); };
  else
    b.apply = [](Node&, const Widget&) {};
  if constexpr (requires { &B::shape; })
    b.shape = [](const Widget& w) { return B::shape(static_cast<const Data&>(w)); };
  if constexpr (requires { &B::sit; }) b.sit = [](Node& n, Axis axis) { B::sit(static_cast<Mounted&>(n), axis); };
  if constexpr (requires { &B::caption; }) b.caption = [](Node& n) { B::caption(static_cast<Mounted&>(n)); };
  if constexpr (requires { B::in_column; }) b.in_column = B::in_column;
  if constexpr (requires { B::draws_children; }) b.draws_children = B::draws_children;
  if constexpr (requires { B::grows_h; }) b.grows_h = B::grows_h;
  if constexpr (requires { B::fills_height; }) b.fills_height = B::fills_height;
  return b;
}

// Each defined beside its kind.
extern const Binding custom_binding, column_binding, row_binding, container_binding, spacer_binding, scrollable_binding,
    card_binding, card_grid_binding, divider_binding;
extern const Binding banner_binding, text_binding, progress_bar_binding, page_preview_binding, icon_binding,
    image_binding;
extern const Binding button_binding, dropdown_binding, number_input_binding, toggle_binding, toggle_group_binding,
    crop_editor_binding, text_input_binding;

}  // namespace vimo_ui::qt
