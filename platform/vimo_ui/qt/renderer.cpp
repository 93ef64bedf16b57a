// Mounting, matching and placing, the same for every kind.
#include "vimo_ui/qt/renderer.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>

#include "vimo_ui/kinds.h"
#include "vimo_ui/qt/binding.h"
#include "vimo_ui/qt/flow_layout.h"
#include "vimo_ui/qt/page_scroll.h"
#include "vimo_ui/qt/parts.h"
#include "vimo_ui/qt/window_keys.h"

namespace vimo_ui::qt {

namespace {

// A program widget may answer null children; they draw nothing.
std::vector<const Widget*> children_of(const Widget& w) {
  std::vector<const Widget*> kids = w.children();
  std::erase(kids, nullptr);
  return kids;
}

std::string shape_of(const Binding& b, const Widget& w) { return b.shape ? b.shape(w) : std::string(); }

// A mounted node can show this widget: same kind, type and shape.
bool reusable(const Node& n, Kind kind, const Widget& w) {
  return n.kind == kind && n.type == w.type_name() && n.shape == shape_of(*n.binding, w);
}

// The page's title: its first heading. A tree with another title is another
// page, which starts at the top.
QString page_title(const Widget& w) {
  if (effective_kind(w) == Kind::Text) {
    const auto& t = static_cast<const Text&>(w);
    if (t.style == TextStyle::Heading) return qs(t.text);
  }
  for (const Widget* c : children_of(w)) {
    QString title = page_title(*c);
    if (!title.isNull()) return title;
  }
  return {};
}

PageScrollArea* main_scroll_area(const Node& n) {
  if (n.kind == Kind::Scrollable) return static_cast<PageScrollArea*>(n.widget);
  for (const auto& c : n.children)
    if (auto* area = main_scroll_area(*c)) return area;
  return nullptr;
}

// Whether a row shows text of its own beside its controls.
bool row_with_text(const Node& n) {
  const bool row = (n.flow && n.flow->column_width() == 0) || (n.box && n.box->direction() == QBoxLayout::LeftToRight);
  if (!row) return false;
  return std::any_of(n.children.begin(), n.children.end(), [](const auto& c) { return c->kind == Kind::Text; });
}

// A control's own label is hidden where the screen shows text for it: a
// text in the same row, or the title of its card when it reads the same.
void caption_controls(Node& n, const QString& card_title) {
  const bool texts = row_with_text(n);
  for (auto& child : n.children) {
    Node& c = *child;
    if (c.binding->caption) {
      const bool captioned =
          texts || (!card_title.isEmpty() && c.identity.compare(card_title, Qt::CaseInsensitive) == 0);
      if (captioned != c.captioned_by_screen) {
        c.captioned_by_screen = captioned;
        c.binding->caption(c);
      }
    }
    caption_controls(c, c.kind == Kind::Card ? c.identity : card_title);
  }
}

}  // namespace

// Window tests drive the program with pointer and keys from outside; with
// VIMO_UI_CONTROL_MAP set to a file, the renderer writes there where each
// control with an id is, after every render, resize and scroll, so that
// they need not know the layout's pixels. One line per shown control: its
// id, then x, y, width and height in the window.
class ControlMap : public QObject {
 public:
  ControlMap(QWidget* window, QString path, std::function<const Node*()> root)
      : window_(window), path_(std::move(path)), root_(std::move(root)) {
    timer_.setSingleShot(true);
    timer_.setInterval(50);  // once the layouts have placed the widgets
    timer_.callOnTimeout(this, [this] { write(); });
    window_->installEventFilter(this);
  }
  void schedule() { timer_.start(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize) schedule();
    return QObject::eventFilter(watched, event);
  }

 private:
  void write() const {
    const Node* root = root_();
    if (!root) return;
    QByteArray lines;
    std::vector<const Node*> stack{root};
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      if (!n->key.empty() && n->widget->isVisible()) {
        const QPoint at = n->widget->mapTo(window_, QPoint(0, 0));
        lines += QByteArray::fromStdString(n->key) + ' ' + QByteArray::number(at.x()) + ' ' +
                 QByteArray::number(at.y()) + ' ' + QByteArray::number(n->widget->width()) + ' ' +
                 QByteArray::number(n->widget->height()) + '\n';
      }
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(lines);
      file.commit();
    }
  }

  QWidget* window_;
  QString path_;
  std::function<const Node*()> root_;
  QTimer timer_;
};

Renderer::Renderer(QWidget* frame, std::function<void()> on_input)
    : frame_(frame), on_input_(std::move(on_input)), input_([this] {
        if (on_input_) on_input_();
      }) {
  if (!frame_->layout()) bare_column(frame_);
  if (frame_->isWindow()) {
    // The window's size is the user's: a page whose content needs more room
    // than the window has scrolls or wraps inside it, and a rebuild never
    // makes the window grow. Every page fits the narrowest window allowed.
    frame_->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    frame_->setMinimumSize(min_window_width, min_window_height);
  }
  scroll_ = std::make_unique<PageScroll>(frame_);
  keys_ = std::make_unique<WindowKeys>(frame_, [this] { return root_.get(); });
  if (const QString map = qEnvironmentVariable("VIMO_UI_CONTROL_MAP"); !map.isEmpty()) {
    control_map_ = std::make_unique<ControlMap>(frame_, map, [this] { return root_.get(); });
    // Scrolling moves every control of the page.
    QObject::connect(scroll_->bar(), &QScrollBar::valueChanged, control_map_.get(), &ControlMap::schedule);
  }
}

Renderer::~Renderer() {
  // The mounted widgets call back into this renderer; they go with it.
  scroll_->track(nullptr, false);
  if (root_) delete root_->widget;
}

QWidget* Renderer::root_widget() const { return root_ ? root_->widget : nullptr; }

QWidget* Renderer::widget_at(std::span<const std::size_t> path) const {
  const Node* n = root_.get();
  for (std::size_t i : path) {
    if (!n || i >= n->children.size()) return nullptr;
    n = n->children[i].get();
  }
  return n ? n->widget : nullptr;
}

QWidget* Renderer::widget_for_control(std::string_view control_id) const {
  std::vector<const Node*> stack;
  if (root_) stack.push_back(root_.get());
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->key == control_id) return n->widget;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

void Renderer::render(const Widget& root) {
  stats_ = {};
  const QString title = page_title(root);
  const bool new_page = root_ && title != page_title_;
  page_title_ = title;
  QPointer<QWidget> focused = QApplication::focusWidget();
  if (focused && !frame_->isAncestorOf(focused)) focused = nullptr;
  const auto focused_was = root_ ? WindowKeys::focus_identity(*root_, focused) : std::nullopt;
  const bool had_focus = focused;

  if (root_ && reusable(*root_, effective_kind(root), root)) {
    update(*root_, root);
  } else {
    if (root_) drop(std::move(root_));
    root_ = create(root, frame_);
    frame_->layout()->addWidget(root_->widget);
  }
  settle_window(new_page, focused, focused_was, had_focus && !focused);
}

void Renderer::settle_window(bool new_page, const QWidget* focused, const std::optional<QString>& focused_was,
                             bool focus_lost) {
  caption_controls(*root_, {});
  if (stats_.created > 0 || stats_.dropped > 0) WindowKeys::order_tabs(*root_);
  // A button that now does something else (Cancel became Confirm cancel,
  // another job's card moved under it) must not take a second press meant
  // for the first one.
  if (focused_was && focused && focused->hasFocus() && WindowKeys::focus_identity(*root_, focused) != focused_was)
    const_cast<QWidget*>(focused)->clearFocus();
  WindowKeys::focus_default(*root_, frame_->window(), focus_lost);
  scroll_->track(main_scroll_area(*root_), new_page);
  if (control_map_) control_map_->schedule();
}

void Renderer::drop(std::unique_ptr<Node> node) {
  std::size_t count = 0;
  std::vector<const Node*> stack{node.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    ++count;
    for (const auto& c : n->children) stack.push_back(c.get());
  }
  stats_.dropped += count;
  // Deleting the outer widget deletes every widget of the subtree.
  delete node->widget;
}

std::unique_ptr<Node> Renderer::create(const Widget& w, QWidget* parent) {
  ++stats_.created;
  const Kind kind = effective_kind(w);
  const Binding& b = binding_for(kind);
  std::unique_ptr<Node> node = b.create(w, parent, input_);
  Node& n = *node;
  n.binding = &b;
  n.kind = kind;
  n.type = std::string(w.type_name());
  n.key = std::string(control_key(w, kind));
  n.shape = shape_of(b, w);
  if (!n.content) n.content = n.widget;
  n.grows_h = b.grows_h;
  n.row_stretch = b.grows_h ? 1 : 0;
  b.apply(n, w);
  if (b.draws_children) {
    for (const Widget* c : children_of(w)) n.children.push_back(create(*c, n.content));
    place_children(n);
  }
  return node;
}

void Renderer::update(Node& n, const Widget& w) {
  ++stats_.reused;
  n.binding->apply(n, w);
  if (n.binding->draws_children) reconcile_children(n, w);
}

void Renderer::reconcile_children(Node& n, const Widget& w) {
  const auto kids = children_of(w);
  std::vector<std::unique_ptr<Node>> old = std::move(n.children);
  std::vector<std::unique_ptr<Node>> next(kids.size());
  std::vector<Kind> kinds(kids.size());
  std::vector<std::string_view> keys(kids.size());
  for (std::size_t j = 0; j < kids.size(); ++j) {
    kinds[j] = effective_kind(*kids[j]);
    keys[j] = control_key(*kids[j], kinds[j]);
  }
  auto compatible = [&](const Node& o, std::size_t j) { return reusable(o, kinds[j], *kids[j]); };

  // Controls with ids follow their id wherever they moved.
  std::unordered_multimap<std::string_view, std::size_t> by_key;
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!old[i]->key.empty()) by_key.emplace(old[i]->key, i);
  if (!by_key.empty()) {
    for (std::size_t j = 0; j < kids.size(); ++j) {
      if (keys[j].empty()) continue;
      auto [first, last] = by_key.equal_range(keys[j]);
      // Equal ids are paired in order.
      std::size_t best = old.size();
      auto best_it = last;
      for (auto it = first; it != last; ++it)
        if (old[it->second] && compatible(*old[it->second], j) && it->second < best) {
          best = it->second;
          best_it = it;
        }
      if (best_it != last) {
        next[j] = std::move(old[best]);
        by_key.erase(best_it);
      }
    }
  }
  // The rest by position: the old node at the same index when it matches,
  // otherwise the next unused one of the same kind, so that an item that
  // disappears does not shift every later one.
  std::size_t cursor = 0;
  for (std::size_t j = 0; j < kids.size(); ++j) {
    if (next[j] || !keys[j].empty()) continue;
    if (j < old.size() && old[j] && old[j]->key.empty() && compatible(*old[j], j)) {
      next[j] = std::move(old[j]);
      cursor = std::max(cursor, j + 1);
      continue;
    }
    for (std::size_t i = cursor; i < old.size(); ++i) {
      if (old[i] && old[i]->key.empty() && compatible(*old[i], j)) {
        next[j] = std::move(old[i]);
        cursor = i + 1;
        break;
      }
    }
  }

  by_key.clear();  // its keys point into the old nodes
  for (auto& o : old) {
    if (!o) continue;
    drop(std::move(o));
    n.dirty = true;
  }

  for (std::size_t j = 0; j < kids.size(); ++j) {
    if (next[j]) {
      update(*next[j], *kids[j]);
    } else {
      next[j] = create(*kids[j], n.content);
      n.dirty = true;
    }
  }
  n.children = std::move(next);
  place_children(n);
}

void Renderer::place_children(Node& n) {
  const Axis axis = n.flow                                          ? Axis::Flow
                    : n.box->direction() == QBoxLayout::TopToBottom ? Axis::Vertical
                                                                    : Axis::Horizontal;

  // The first child of a card with a header action sits in the title row.
  std::size_t first = 0;
  QWidget* header_widget = nullptr;
  if (n.header && n.header_takes_first && !n.children.empty()) {
    header_widget = n.children[0]->widget;
    first = 1;
  }
  // dirty: a dropped widget's address may have been reused by a new one.
  if (n.header && (n.dirty || header_widget != n.header_widget)) {
    if (n.header_widget) n.header->removeWidget(n.header_widget);
    if (header_widget) n.header->addWidget(header_widget, 0, Qt::AlignVCenter);
    n.header_widget = header_widget;
  }

  // Controls keep their natural width in a wrapped row; what grows shares the spare width.
  const bool flowing_row = n.flow && n.flow->column_width() == 0;
  bool any_v = false;
  bool any_h = false;
  std::vector<std::pair<QWidget*, int>> want;
  for (std::size_t i = first; i < n.children.size(); ++i) {
    Node& c = *n.children[i];
    if (c.binding->sit) {
      c.binding->sit(c, axis);
    } else if (flowing_row) {
      const auto policy = c.grows_h ? QSizePolicy::Expanding : QSizePolicy::Preferred;
      if (c.widget->sizePolicy().horizontalPolicy() != policy) {
        QSizePolicy sp = c.widget->sizePolicy();
        sp.setHorizontalPolicy(policy);
        c.widget->setSizePolicy(sp);
      }
    }
    any_v = any_v || c.expands_v;
    int stretch = 0;
    if (axis == Axis::Vertical) {
      stretch = c.expands_v ? 1 : 0;
    } else if (axis == Axis::Horizontal) {
      stretch = c.row_stretch;
      any_h = any_h || stretch > 0;
    }
    want.emplace_back(c.widget, stretch);
  }
  // Flexible gaps in a column only matter when it has spare height.
  n.expands_v = n.binding->fills_height || (n.box && any_v);
  const bool trailing = n.box && !(axis == Axis::Vertical ? any_v : any_h);

  if (!n.dirty && want == n.placed && trailing == n.trailing_stretch) return;
  n.dirty = false;
  if (n.flow) {
    while (QLayoutItem* item = n.flow->takeAt(0)) delete item;
    for (std::size_t i = 0; i < want.size(); ++i) {
      n.flow->addWidget(want[i].first);
      // A box of other widgets lines up with its neighbours at the top of the line.
      if (n.children[i + first]->binding->draws_children) n.flow->setAlignment(want[i].first, Qt::AlignTop);
    }
  } else {
    while (QLayoutItem* item = n.box->takeAt(0)) delete item;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const Qt::Alignment align = axis == Axis::Vertical ? n.children[i + first]->binding->in_column : Qt::Alignment();
      n.box->addWidget(want[i].first, want[i].second, align);
    }
    if (trailing) n.box->addStretch(1);
  }
  // Pictures in a box of a set size are scaled down into it rather than stretch
  // it: a page of another shape then moves nothing around it.
  if (n.kind == Kind::Container) {
    const int limit = n.box_height > 0 ? n.box_height : QWIDGETSIZE_MAX;
    for (std::size_t i = first; i < n.children.size(); ++i)
      if ((n.children[i]->kind == Kind::Image || n.children[i]->kind == Kind::ImageCropEditor) &&
          n.children[i]->widget->maximumHeight() != limit) {
        n.children[i]->widget->setMaximumHeight(limit);
        n.children[i]->widget->updateGeometry();
      }
  }
  n.placed = std::move(want);
  n.trailing_stretch = trailing;
}

}  // namespace vimo_ui::qt
