// The bindings of the kinds that arrange others: program widgets, columns,
// rows, containers, gaps, scroll areas, cards, card grids, and the divider.
#include <algorithm>
#include <optional>

#include <QFrame>
#include <QScrollArea>

#include "vimo_ui/qt/binding.h"
#include "vimo_ui/qt/flow_layout.h"
#include "vimo_ui/qt/page_scroll.h"
#include "vimo_ui/qt/parts.h"
#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/text_label.h"
#include "vimo_ui/qt/views.h"

namespace vimo_ui::qt {

namespace {

constexpr int card_title_gap = 12;
constexpr int grid_spacing = 16;

// A program widget is drawn as a column of its children.
struct CustomBinding {
  using Data = Widget;
  using Mounted = Node;
  static constexpr bool draws_children = true;
  static constexpr bool grows_h = true;
  static void create(Node& n, const Widget&, QWidget* parent, const InputSink&) {
    n.widget = new QWidget(parent);
    n.box = bare_column(n.widget);
  }
};

struct ColumnBinding : CustomBinding {
  using Data = Column;
};

struct RowBinding {
  using Data = Row;
  using Mounted = Node;
  static constexpr bool draws_children = true;
  static constexpr bool grows_h = true;
  static std::string shape(const Row& r) { return r.wrap ? "wrap" : "line"; }
  static void create(Node& n, const Row& r, QWidget* parent, const InputSink&) {
    n.widget = new QWidget(parent);
    if (r.wrap) {
      n.flow = new FlowLayout(n.widget, 0, row_spacing, row_spacing);
    } else {
      n.box = new QHBoxLayout(n.widget);
      n.box->setContentsMargins(0, 0, 0, 0);
      n.box->setSpacing(row_spacing);
    }
  }
};

// A column in a widget that may be narrower than its layout is offered:
// Qt asks a widget's layout for its height at the width its parent has, not
// the width the widget will get, so a width-limited box would be measured
// as if it were wider (a picture in it taller) and its card would stretch.
class LimitedColumn : public QVBoxLayout {
 public:
  explicit LimitedColumn(QWidget* owner) : QVBoxLayout(owner) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
  }
  int heightForWidth(int width) const override {
    if (const QWidget* owner = parentWidget()) {
      const QMargins m = contentsMargins();
      width = std::min(width, owner->maximumWidth() - m.left() - m.right());
    }
    return QVBoxLayout::heightForWidth(width);
  }
};

struct ContainerBinding {
  using Data = Container;
  // What a container's Qt widget is set to; reapplied only when it changes.
  struct Limits {
    std::optional<int> max_width;
    std::optional<int> min_width;
    std::optional<int> fixed_width;
    std::optional<int> min_height;
    bool card_surface = false;
    std::optional<Insets> padding;
    friend bool operator==(const Limits&, const Limits&) = default;
  };
  struct Mounted : Node {
    std::optional<Limits> shown;
  };
  static constexpr bool draws_children = true;

  static void create(Mounted& n, const Container&, QWidget* parent, const InputSink&) {
    n.widget = new Surface(Surface::Look::None, parent);
    n.box = new LimitedColumn(n.widget);
  }

  static void apply(Mounted& n, const Container& c) {
    const Limits limits{c.max_width, c.min_width, c.fixed_width, c.min_height, c.card_surface, c.padding};
    if (n.shown == limits) return;
    n.dirty = true;  // its pictures are fitted to the box when the children are placed
    QWidget* f = n.widget;
    int min_w = c.min_width.value_or(0);
    int max_w = c.max_width.value_or(QWIDGETSIZE_MAX);
    if (c.fixed_width) min_w = max_w = *c.fixed_width;
    f->setMinimumWidth(std::max(0, min_w));
    f->setMaximumWidth(std::max(0, max_w));
    f->setMinimumHeight(std::max(0, c.min_height.value_or(0)));
    f->setSizePolicy(c.max_width ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (!n.shown || n.shown->card_surface != c.card_surface || n.shown->padding != c.padding) {
      static_cast<Surface*>(f)->set_look(c.card_surface ? Surface::Look::Card : Surface::Look::None);
      QMargins margins;
      if (c.padding)
        margins = QMargins(c.padding->left, c.padding->top, c.padding->right, c.padding->bottom);
      else if (c.card_surface)
        margins = QMargins(card_padding, card_padding, card_padding, card_padding);
      n.box->setContentsMargins(margins);
    }
    const QMargins m = n.box->contentsMargins();
    n.box_height = c.fixed_width && c.min_height ? std::max(1, *c.min_height - m.top() - m.bottom()) : 0;
    // A width limit makes it fill a row up to that limit; a fixed width takes no spare width at all.
    n.grows_h = !c.fixed_width;
    n.row_stretch = c.max_width ? 1000 : n.grows_h ? 1 : 0;
    n.shown = limits;
  }
};

struct SpacerBinding {
  using Data = Spacer;
  struct Mounted : Node {
    std::optional<int> height;
  };
  static void create(Mounted& n, const Spacer&, QWidget* parent, const InputSink&) { n.widget = new QWidget(parent); }
  static void apply(Mounted& n, const Spacer& s) { n.height = s.height; }

  // A gap takes its direction from the layout it sits in: a fixed gap is so
  // many px along it, a flexible one takes the spare room along it.
  static void sit(Mounted& n, Axis axis) {
    QWidget* w = n.widget;
    const bool across = axis != Axis::Vertical;
    if (n.height) {
      if (across) {
        w->setFixedSize(*n.height, 0);
      } else {
        w->setFixedSize(QWIDGETSIZE_MAX, *n.height);
        w->setMinimumWidth(0);
      }
      w->setSizePolicy(across ? QSizePolicy::Fixed : QSizePolicy::Minimum,
                       across ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    } else {
      const bool horizontal = axis == Axis::Horizontal;
      w->setMinimumSize(0, 0);
      w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      w->setSizePolicy(horizontal ? QSizePolicy::Expanding : QSizePolicy::Minimum,
                       horizontal ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    }
    n.expands_v = !n.height && axis == Axis::Vertical;
    n.row_stretch = n.height ? 0 : 1;
  }
};

struct ScrollableBinding {
  using Data = Scrollable;
  using Mounted = Node;
  static constexpr bool draws_children = true;
  static constexpr bool grows_h = true;
  static constexpr bool fills_height = true;
  static void create(Node& n, const Scrollable&, QWidget* parent, const InputSink&) {
    auto* area = new PageScrollArea(parent);
    auto* content = new QWidget;
    n.box = bare_column(content);
    n.box->setContentsMargins(24, 24, 24, 32);
    area->setWidget(content);
    n.widget = area;
    n.content = content;
  }
};

struct CardBinding {
  using Data = Card;
  struct Mounted : Node {
    QLabel* title = nullptr;
  };
  static constexpr bool draws_children = true;
  static constexpr bool grows_h = true;
  static std::string shape(const Card& c) {
    return std::string(c.title ? "titled" : "plain") + (c.header_action ? "+action" : "");
  }
  static void create(Mounted& n, const Card& c, QWidget* parent, const InputSink&) {
    auto* frame = new Surface(Surface::Look::Card, parent);
    auto* outer = bare_column(frame);
    outer->setContentsMargins(card_padding, card_padding, card_padding, card_padding);
    if (c.title) {
      n.header = new QHBoxLayout;
      n.header->setSpacing(row_spacing);
      n.title = wrapped_label(frame);
      // A card's title is one line; a long one is elided in the middle.
      static_cast<TextLabel*>(n.title)->set_single_line(true);
      set_label_style(n.title, TextStyle::Heading, 18);
      n.title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      n.header->addWidget(n.title, 1);
      outer->addLayout(n.header);
      outer->addSpacing(card_title_gap);
      // The header action comes first among the children and sits beside the title.
      n.header_takes_first = static_cast<bool>(c.header_action);
    }
    n.box = bare_column(nullptr);
    outer->addLayout(n.box, 1);
    n.widget = frame;
  }
  static void apply(Mounted& n, const Card& c) {
    if (n.title && c.title) set_text(n.title, qs(*c.title));
    n.identity = c.title ? qs(*c.title) : QString();
  }
};

struct CardGridBinding {
  using Data = CardGrid;
  using Mounted = Node;
  static constexpr bool draws_children = true;
  static constexpr bool grows_h = true;
  static void create(Node& n, const CardGrid& g, QWidget* parent, const InputSink&) {
    n.widget = new QWidget(parent);
    n.flow = new FlowLayout(n.widget, std::max(1, g.column_width), grid_spacing, grid_spacing);
  }
  static void apply(Node& n, const CardGrid& g) { n.flow->set_column_width(std::max(1, g.column_width)); }
};

struct DividerBinding {
  using Data = Divider;
  using Mounted = Node;
  static void create(Node& n, const Divider&, QWidget* parent, const InputSink&) {
    auto* line = new Surface(Surface::Look::Divider, parent);
    line->setFixedHeight(1);
    n.widget = line;
  }
};

}  // namespace

constinit const Binding custom_binding = bind<CustomBinding>();
constinit const Binding column_binding = bind<ColumnBinding>();
constinit const Binding row_binding = bind<RowBinding>();
constinit const Binding container_binding = bind<ContainerBinding>();
constinit const Binding spacer_binding = bind<SpacerBinding>();
constinit const Binding scrollable_binding = bind<ScrollableBinding>();
constinit const Binding card_binding = bind<CardBinding>();
constinit const Binding card_grid_binding = bind<CardGridBinding>();
constinit const Binding divider_binding = bind<DividerBinding>();

}  // namespace vimo_ui::qt
