// The bindings of the kinds a user acts on: buttons, dropdowns, number
// fields, toggles, segmented controls and the crop editor. Each passes the
// user's input on (an action, a message, a cell write) and tells the
// renderer; a program's write to a bound cell shows at the next render.
#include <algorithm>
#include <cmath>
#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "vimo_ui/qt/binding.h"
#include "vimo_ui/qt/crop_editor.h"
#include "vimo_ui/qt/number_field.h"
#include "vimo_ui/qt/parts.h"
#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/text_label.h"
#include "vimo_ui/qt/views.h"

namespace vimo_ui::qt {

namespace {

// What a control bound to a cell last showed, so a render only touches the
// Qt widget when the cell (or the cell itself) changed.
struct Seen {
  const void* cell = nullptr;
  // Starts at all ones with no cell, so the first changed() on any non-empty cell is true because
  // the pointers differ.
  std::uint64_t version = ~std::uint64_t{0};

  template <class T>
  bool changed(const LocalState<T>& c) const {
    // An empty cell never counts as changed, so the control keeps what it shows. A different cell
    // at the same version does count, because the pointer differs.
    return c && (c.get() != cell || c->version() != version);
  }
  template <class T>
  void mark(const LocalState<T>& c, std::uint64_t v) {
    cell = c.get();
    version = v;
  }
};

// Writes a user's value into the cell; a refused write puts the cell's value
// back on the control (through `show`) rather than one nobody holds.
template <class T, class Show>
bool write_cell(const LocalState<T>& cell, Seen& seen, T value, Show show) {
  // Without a cell nothing is written, and false tells callers such as the segmented control to
  // skip their change handler.
  if (!cell) return false;
  if (cell->set(std::move(value))) {
    // Marking the version just written makes the next render see the user's own write as already
    // shown, so the widget is not reset under the user's typing.
    seen.mark(cell, cell->version());
    return true;
  }
  // When set() refuses the value, the cell keeps its old one and the control is put back to it.
  show(cell->get());
  return false;
}

struct ButtonBinding {
  using Data = Button;
  struct Mounted : Node {
    ToolkitButton* button = nullptr;
    std::optional<IconRole> icon;
    QColor ink;
    std::function<void()> action;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;
  static std::string shape(const Button& b) { return std::string(button_kind_name(b.button_kind)); }

  static void create(Mounted& n, const Button& b, QWidget* parent, const InputSink& input) {
    // Emphasised and Plain map to their own looks; every other kind, Icon included, gets the
    // Action look.
    n.button = new ToolkitButton(b.button_kind == ButtonKind::Emphasised ? ToolkitButton::Look::Emphasised
                                 : b.button_kind == ButtonKind::Plain    ? ToolkitButton::Look::Plain
                                                                         : ToolkitButton::Look::Action,
                                 parent);
    Mounted* m = &n;
    // The lambda holds a pointer to the mounted node and the sink by reference. The button is the
    // connection's context, so the connection ends when the button is destroyed.
    QObject::connect(n.button, &QPushButton::clicked, n.button, [m, &input] {
      if (m->action) {
        auto action = m->action;  // the call may lead to this node being replaced later
        action();
      }
      // The renderer is told of the click even when the button carries no action.
      input();
    });
    n.widget = n.button;
  }

  static void apply(Mounted& n, const Button& b) {
    const QString text = qs(b.label);
    if (n.button->text() != text) {
      n.button->setText(text);
      n.button->setAccessibleName(text);
      n.button->updateGeometry();
      n.button->sync_tooltip();
    }
    if (n.button->height() != b.height || n.button->minimumHeight() != b.height)
      n.button->setFixedHeight(std::max(1, b.height));
    if (n.button->isEnabled() != b.enabled) n.button->setEnabled(b.enabled);
    // Disabled wins over kind, so a disabled emphasised button is drawn in secondary ink, not
    // on_accent.
    const QColor ink = !b.enabled                                ? colors().secondary
                       : b.button_kind == ButtonKind::Emphasised ? colors().on_accent
                                                                 : colors().text;
    // The icon is rebuilt only when its role or its ink changes. For example, disabling an icon
    // button switches its ink from text to secondary and recolours the icon.
    if (b.icon != n.icon || ink != n.ink) {
      n.icon = b.icon;
      n.ink = ink;
      n.button->setIcon(b.icon ? role_icon(*b.icon, ink) : QIcon());
    }
    const QString id = qs(b.control_id);
    if (n.button->property("control_id").toString() != id) n.button->setProperty("control_id", id);
    // Replaced on each apply, so a click always runs the action from the latest render.
    n.action = b.action;
    n.identity = text;
    // Only a plain icon button answers a window key: an emphasised button may
    // carry the same icon for another purpose (printing again).
    const bool keyed =
        b.button_kind == ButtonKind::Icon && b.icon && (*b.icon == IconRole::Back || *b.icon == IconRole::Refresh);
    n.key_role = keyed ? b.icon : std::nullopt;
    n.edit_key = b.edit_key;
    n.takes_focus = b.takes_focus;
  }
};

// A label above its field, the pair no wider than a form field.
QWidget* labelled_field(QLabel*& label, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = bare_column(box);
  l->setSpacing(6);
  label = wrapped_label(box);
  set_label_style(label, TextStyle::Secondary, 13);
  l->addWidget(label);
  box->setMaximumWidth(field_max_width);
  return box;
}

// A field's own label shows above it unless the screen already shows text
// for it; the label stays the field's accessible name, and its tooltip while hidden.
void show_caption(const Node& n, QLabel* label, QWidget* field) {
  // The label shows only when it has text and the screen is not already captioning the field.
  const bool visible = !label->text().isEmpty() && !n.captioned_by_screen;
  // setVisible is called only when visibility actually changes.
  if (label->isHidden() == visible) label->setVisible(visible);
  // The tooltip carries the label only while the screen's caption hides it; otherwise the tooltip
  // is cleared.
  const QString tip = n.captioned_by_screen ? label->text() : QString();
  if (field->toolTip() != tip) field->setToolTip(tip);
}

struct DropdownBinding {
  using Data = Dropdown;
  struct Mounted : Node {
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
    std::vector<std::string> values;
    std::vector<std::string> labels;
    int chosen = -1;  // the option as last chosen or shown
    std::function<void(const std::string&)> on_change;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;

  static void create(Mounted& n, const Dropdown&, QWidget* parent, const InputSink& input) {
    n.widget = labelled_field(n.label, parent);
    n.combo = new QComboBox(n.widget);
    n.combo->setMaxVisibleItems(12);
    n.combo->setFixedHeight(36);
    n.widget->layout()->addWidget(n.combo);
    Mounted* m = &n;
    // activated: only a user's choice, never a change the renderer makes.
    QObject::connect(n.combo, &QComboBox::activated, n.combo, [m, &input](int i) {
      // Rejects -1 and any index past the stored values.
      if (i < 0 || static_cast<std::size_t>(i) >= m->values.size()) return;
      if (i == m->chosen) return;  // picked what was already chosen
      m->chosen = i;
      // The value and the handler are copied out of the node before the handler runs, so nothing
      // it triggers can pull them from under the call.
      const std::string value = m->values[static_cast<std::size_t>(i)];
      if (m->on_change) {
        auto on_change = m->on_change;
        on_change(value);
      }
      input();
    });
  }

  static void apply(Mounted& n, const Dropdown& d) {
    set_text(n.label, qs(d.label));
    n.identity = qs(d.label);
    caption(n);
    std::vector<std::string> values;
    std::vector<std::string> labels;
    for (const auto& o : d.options) {
      values.push_back(o.value);
      labels.push_back(o.label);
    }
    // The combo's signals stay silent while the renderer clears, refills and selects; the blocker
    // is released when apply returns.
    const QSignalBlocker block(n.combo);
    // Items are rebuilt only when the values or the labels differ, so an unchanged list keeps the
    // popup's items and state.
    if (values != n.values || labels != n.labels) {
      n.combo->clear();
      // A choice from the print service cannot reorder how it reads.
      for (const auto& l : labels) n.combo->addItem(without_direction_controls(qs(l)));
      n.values = std::move(values);
      n.labels = std::move(labels);
    }
    const QString placeholder = qs(d.placeholder);
    if (n.combo->placeholderText() != placeholder) n.combo->setPlaceholderText(placeholder);
    int index = -1;
    // A selected value that is not among the options leaves the index at -1, which shows the
    // placeholder. For example, "A4" among "Letter" and "Legal" gives -1.
    if (d.selected) {
      const auto it = std::find(n.values.begin(), n.values.end(), *d.selected);
      if (it != n.values.end()) index = static_cast<int>(it - n.values.begin());
    }
    if (n.combo->currentIndex() != index) n.combo->setCurrentIndex(index);
    // chosen follows what is shown, so the user re-picking the shown option is ignored by the
    // activated handler.
    n.chosen = index;
    // With no label, the placeholder serves as the accessible name.
    n.combo->setAccessibleName(qs(d.label.empty() ? d.placeholder : d.label));
    n.on_change = d.on_change;
  }

  static void caption(Mounted& n) { show_caption(n, n.label, n.combo); }
};

struct NumberInputBinding {
  using Data = NumberInput;
  struct Mounted : Node {
    QLabel* label = nullptr;
    NumberField* spin = nullptr;
    LocalState<double> cell;
    Seen seen;
    std::function<double(double)> settle;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;

  static void write(Mounted& m, double value) {
    write_cell(m.cell, m.seen, value, [&m](double shown) { m.spin->show_value(shown); });
  }

  static void create(Mounted& n, const NumberInput&, QWidget* parent, const InputSink& input) {
    n.widget = labelled_field(n.label, parent);
    n.spin = new NumberField(n.widget);
    n.spin->setMinimumWidth(120);
    n.spin->setFixedHeight(36);
    n.widget->layout()->addWidget(n.spin);
    Mounted* m = &n;
    // Each edit is written to the cell at once and reported. The value is not settled here; that
    // happens when the field is left.
    n.spin->on_edit = [m, &input](double v) {
      if (!m->cell) return;
      write(*m, v);
      input();
    };
    // Leaving the field shows the value the program will use, and the cell
    // holds it, before anything acts on it.
    n.spin->on_settle = [m, &input] {
      if (!m->cell || !m->settle) return;
      // settle is either the program's own or a call to settle_in_range with the field's current
      // bounds and step.
      const double settled = m->settle(m->spin->typed_value());
      const double held = m->cell->get();
      m->spin->show_value(settled);
      // When the cell already holds the settled value, only the display is corrected, with no
      // write and no input.
      if (held == settled) return;
      write(*m, settled);
      input();
    };
  }

  static void apply(Mounted& n, const NumberInput& f) {
    set_text(n.label, qs(f.label));
    n.identity = qs(f.label);
    caption(n);
    if (n.spin->minimum() != f.minimum || n.spin->maximum() != f.maximum || n.spin->step() != f.step)
      n.spin->set_range(f.minimum, f.maximum, f.step);
    n.spin->setAccessibleName(qs(f.label));
    n.cell = f.cell;
    // The default settle captures this render's bounds by value, so it always matches the range
    // just set.
    n.settle = f.settle ? f.settle : [minimum = f.minimum, maximum = f.maximum, step = f.step](double typed) {
      return settle_in_range(typed, minimum, maximum, step);
    };
    if (n.seen.changed(f.cell)) {
      const auto [value, version] = f.cell->snapshot();
      // The user's own text stays while it reads as the cell's value ("2.50" for 2.5).
      const double shown = n.spin->typed_value();
      // NaN never equals itself, so without the explicit check a NaN already shown would be
      // rewritten on every change.
      if (!(shown == value || (std::isnan(shown) && std::isnan(value)))) n.spin->show_value(value);
      n.seen.mark(f.cell, version);
    }
    // A field without a cell is disabled rather than hidden.
    n.spin->setEnabled(static_cast<bool>(f.cell));
  }

  static void caption(Mounted& n) { show_caption(n, n.label, n.spin); }
};

struct ToggleBinding {
  using Data = Toggle;
  struct Mounted : Node {
    QCheckBox* check = nullptr;
    LocalState<bool> cell;
    Seen seen;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;

  static void create(Mounted& n, const Toggle&, QWidget* parent, const InputSink& input) {
    n.check = new QCheckBox(parent);
    Mounted* m = &n;
    // clicked fires for the user's click but not for setChecked, so renders that set the box do
    // not write back.
    QObject::connect(n.check, &QCheckBox::clicked, n.check, [m, &input](bool on) {
      write_cell(m->cell, m->seen, on, [m](bool shown) {
        const QSignalBlocker block(m->check);
        m->check->setChecked(shown);
      });
      // Input is reported only when there was a cell to write.
      if (m->cell) input();
    });
    n.widget = n.check;
  }

  static void apply(Mounted& n, const Toggle& t) {
    n.identity = qs(t.label);
    if (n.check->accessibleName() != n.identity) n.check->setAccessibleName(n.identity);
    caption(n);
    n.cell = t.cell;
    if (n.seen.changed(t.cell)) {
      const auto [value, version] = t.cell->snapshot();
      // Signals are blocked while the cell's value is shown, so a render never looks like a user's
      // change.
      const QSignalBlocker block(n.check);
      if (n.check->isChecked() != value) n.check->setChecked(value);
      n.seen.mark(t.cell, version);
    }
    n.check->setEnabled(static_cast<bool>(t.cell));
  }

  // Beside the screen's own text the box stands alone; its label is still its name.
  static void caption(Mounted& n) {
    // When the screen captions the box, the box shows no text and its name moves to the tooltip;
    // the accessible name stays set either way.
    const QString text = n.captioned_by_screen ? QString() : n.identity;
    if (n.check->text() != text) n.check->setText(text);
    const QString tip = n.captioned_by_screen ? n.identity : QString();
    if (n.check->toolTip() != tip) n.check->setToolTip(tip);
  }
};

// A segmented control is one Tab stop: arriving by Tab, from either side,
// lands on its chosen segment, and Tab or Shift+Tab on any segment leaves
// the control. The arrow keys move between segments, as in any exclusive
// button group.
class SegmentKeys : public QObject {
 public:
  explicit SegmentKeys(QButtonGroup* group) : QObject(group), group_(group) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* segment = qobject_cast<QAbstractButton*>(watched);
    const QList<QAbstractButton*> segments = group_->buttons();
    // The filter acts only on buttons of a non-empty group. It always returns false, so every
    // event still reaches the segment.
    if (!segment || segments.isEmpty()) return false;
    if (event->type() == QEvent::FocusIn) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      QAbstractButton* chosen = group_->checkedButton();
      // Focus is redirected only on arrival by Tab or Backtab, and only to a chosen segment that
      // is visible and enabled. A click or an arrow key keeps focus where it lands.
      if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && chosen && chosen != segment &&
          chosen->isVisible() && chosen->isEnabled()) {
        chosen->setFocus(reason);
      }
    } else if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
      const bool backward =
          key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
      // Tab goes on from the control's far end, as if the focus were there.
      if (forward) segments.back()->setFocus(Qt::OtherFocusReason);
      if (backward) segments.front()->setFocus(Qt::OtherFocusReason);
    }
    return false;
  }

 private:
  QButtonGroup* group_;
};

struct ToggleGroupBinding {
  using Data = ToggleGroup;
  struct Mounted : Node {
    QButtonGroup* group = nullptr;
    SegmentKeys* keys = nullptr;
    std::vector<std::string> labels;
    LocalState<std::uint32_t> cell;
    Seen seen;
    std::function<void(std::uint32_t)> on_change;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;

  // Checks the segment the index names; an index naming no segment shows none.
  static void show_index(Mounted& n, std::uint32_t index) {
    // Button ids are the segment indices given to addButton, so the index looks up its segment
    // directly.
    if (auto* b = n.group->button(static_cast<int>(index))) {
      if (!b->isChecked()) b->setChecked(true);
    } else if (auto* checked = n.group->checkedButton()) {
      // An exclusive group refuses to uncheck its checked button, so exclusivity is dropped
      // briefly. For example, a cell holding 5 with three segments leaves none checked.
      n.group->setExclusive(false);
      checked->setChecked(false);
      n.group->setExclusive(true);
    }
  }

  static void create(Mounted& n, const ToggleGroup&, QWidget* parent, const InputSink& input) {
    auto* box = new QWidget(parent);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    n.group = new QButtonGroup(box);
    n.group->setExclusive(true);
    n.keys = new SegmentKeys(n.group);
    Mounted* m = &n;
    QObject::connect(n.group, &QButtonGroup::idClicked, box, [m, &input](int id) {
      // A click with no cell does nothing at all, not even reporting input.
      if (!m->cell || id < 0) return;
      const bool took = write_cell(m->cell, m->seen, static_cast<std::uint32_t>(id),
                                   [m](std::uint32_t shown) { show_index(*m, shown); });
      // on_change runs only when the cell accepted the index, but the renderer is told either way.
      if (took && m->on_change) {
        auto on_change = m->on_change;
        on_change(static_cast<std::uint32_t>(id));
      }
      input();
    });
    n.widget = box;
  }

  static void apply(Mounted& n, const ToggleGroup& g) {
    bool rebuilt = false;
    if (g.labels != n.labels) {
      // A change of labels rebuilds every segment: old buttons leave the group and are deleted,
      // then the layout's items are freed.
      for (QAbstractButton* b : n.group->buttons()) {
        n.group->removeButton(b);
        delete b;
      }
      auto* l = static_cast<QHBoxLayout*>(n.widget->layout());
      while (QLayoutItem* item = l->takeAt(0)) delete item;
      const int count = static_cast<int>(g.labels.size());
      for (int i = 0; i < count; ++i) {
        auto* b = new ToolkitButton(ToolkitButton::Look::Segment, n.widget);
        b->setText(qs(g.labels[static_cast<std::size_t>(i)]));
        b->setFixedHeight(36);
        using Segment = ToolkitButton::Segment;
        // The shape follows position: one label gives Only; three give First, Middle and Last.
        b->set_segment(count == 1       ? Segment::Only
                       : i == 0         ? Segment::First
                       : i == count - 1 ? Segment::Last
                                        : Segment::Middle);
        n.group->addButton(b, i);
        // All segments share the one SegmentKeys filter that the group owns.
        b->installEventFilter(n.keys);
        l->addWidget(b);
      }
      n.labels = g.labels;
      rebuilt = true;
    }
    // With no label, the control id serves as the accessible name.
    n.widget->setAccessibleName(qs(g.label.empty() ? g.control_id : g.label));
    n.cell = g.cell;
    n.on_change = g.on_change;
    // New segments start unchecked, so after a rebuild the cell's value is shown even when its
    // version has not changed.
    if (g.cell && (rebuilt || n.seen.changed(g.cell))) {
      const auto [value, version] = g.cell->snapshot();
      show_index(n, value);
      n.seen.mark(g.cell, version);
    }
  }
};

struct CropEditorBinding {
  using Data = ImageCropEditor;
  struct Mounted : Node {
    CropEditorView* editor = nullptr;
    Pixels pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    LocalState<CropSelection> cell;
    Seen seen;
  };

  static void create(Mounted& n, const ImageCropEditor&, QWidget* parent, const InputSink& input) {
    n.editor = new CropEditorView(parent);
    Mounted* m = &n;
    n.editor->set_on_change([m, &input](const CropSelection& s) {
      if (!m->cell) return;
      write_cell(m->cell, m->seen, s, [m](const CropSelection& shown) { m->editor->set_selection(shown); });
      input();
    });
    n.widget = n.editor;
  }

  static void apply(Mounted& n, const ImageCropEditor& e) {
    const QString name = e.label.empty() ? QStringLiteral("Crop frame") : qs(e.label);
    if (n.editor->accessibleName() != name) n.editor->setAccessibleName(name);
    // The image is replaced only when the pixels or the dimensions differ from what is held.
    if (e.rgba != n.pixels || e.width != n.width || e.height != n.height) {
      n.pixels = e.rgba;
      n.width = e.width;
      n.height = e.height;
      // The page is shown from the shared buffer itself, not a copy of it.
      n.editor->set_image(image_over(e.rgba, e.width, e.height));
    }
    n.cell = e.cell;
    // A selection the user made and the cell accepted is already marked, so it is not pushed back
    // onto the editor.
    if (n.seen.changed(e.cell)) {
      const auto [value, version] = e.cell->snapshot();
      n.editor->set_selection(value);
      n.seen.mark(e.cell, version);
    }
  }
};

struct TextInputBinding {
  using Data = TextInput;
  struct Mounted : Node {
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
    LocalState<std::string> cell;
    Seen seen;
    std::function<void()> on_submit;
  };
  static constexpr Qt::Alignment in_column = Qt::AlignLeft;

  static void create(Mounted& n, const TextInput&, QWidget* parent, const InputSink& input) {
    n.widget = labelled_field(n.label, parent);
    n.edit = new QLineEdit(n.widget);
    n.edit->setFixedHeight(36);
    n.edit->setMinimumWidth(240);
    n.widget->layout()->addWidget(n.edit);
    Mounted* m = &n;
    // textEdited: only the user's typing, never a text the program shows.
    QObject::connect(n.edit, &QLineEdit::textEdited, n.edit, [m, &input](const QString& text) {
      if (!m->cell) return;
      write_cell(m->cell, m->seen, text.toStdString(),
                 [m](const std::string& shown) { m->edit->setText(QString::fromStdString(shown)); });
      input();
    });
    // Return runs the submit handler only when the render gave one, and reports input after it.
    QObject::connect(n.edit, &QLineEdit::returnPressed, n.edit, [m, &input] {
      if (!m->on_submit) return;
      auto submit = m->on_submit;  // the call may lead to this node being replaced later
      submit();
      input();
    });
  }

  static void apply(Mounted& n, const TextInput& t) {
    set_text(n.label, qs(t.label));
    n.identity = qs(t.label);
    caption(n);
    const QString placeholder = qs(t.placeholder);
    if (n.edit->placeholderText() != placeholder) n.edit->setPlaceholderText(placeholder);
    if (n.edit->accessibleName() != n.identity) n.edit->setAccessibleName(n.identity);
    // max_length is capped at 32767, which fits QLineEdit's int length. For example, 100000
    // becomes 32767.
    const int length = static_cast<int>(std::min<std::size_t>(t.max_length, 32767));
    if (n.edit->maxLength() != length) n.edit->setMaxLength(length);
    n.cell = t.cell;
    if (n.seen.changed(t.cell)) {
      const auto [value, version] = t.cell->snapshot();
      const QString text = QString::fromStdString(value);
      // The text is replaced only when it differs, so a matching edit keeps its cursor and
      // selection.
      if (n.edit->text() != text) n.edit->setText(text);
      n.seen.mark(t.cell, version);
    }
    n.on_submit = t.on_submit;
    // The field is disabled when the render says so, or when there is no cell to write.
    const bool enabled = t.enabled && static_cast<bool>(t.cell);
    if (n.edit->isEnabled() != enabled) n.edit->setEnabled(enabled);
  }

  static void caption(Mounted& n) { show_caption(n, n.label, n.edit); }
};

}  // namespace

// constinit makes each binding constant-initialised, so it is ready before any dynamic initialiser
// could use it.
constinit const Binding button_binding = bind<ButtonBinding>();
constinit const Binding dropdown_binding = bind<DropdownBinding>();
constinit const Binding number_input_binding = bind<NumberInputBinding>();
constinit const Binding toggle_binding = bind<ToggleBinding>();
constinit const Binding toggle_group_binding = bind<ToggleGroupBinding>();
constinit const Binding crop_editor_binding = bind<CropEditorBinding>();
constinit const Binding text_input_binding = bind<TextInputBinding>();

}  // namespace vimo_ui::qt
