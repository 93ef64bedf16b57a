// One row per built-in kind: its names, the class that carries it, its
// control id, and the fields its description shows.
#include "vimo_ui/kinds.h"

#include <array>
#include <cmath>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "vimo_ui/widgets.h"

namespace vimo_ui {

namespace {

// Insertion order keeps kind and type first and children last, for people reading it.
using json = nlohmann::ordered_json;

// Declared ahead of the per-kind functions because describe_card calls it for the header action,
// and describe calls them back through the table.
json describe(const Widget& w);

json number(double v) {
  // JSON has no NaN or infinity.
  return std::isfinite(v) ? json(v) : json(nullptr);
}

// The fallback after the switch covers a byte that names none of the three enumerators, such as a
// value cast from client input; it reads as "none".
std::string_view execution_name(vimo_actions::ExecutionKind kind) {
  switch (kind) {
    case vimo_actions::ExecutionKind::None: return "none";
    case vimo_actions::ExecutionKind::Perform: return "perform";
    case vimo_actions::ExecutionKind::Navigate: return "navigate";
  }
  return "none";
}

// ---- What each kind adds to its description, and its control id. ----

void describe_row(const Row& r, json& j) { j["wrap"] = r.wrap; }

// Each optional limit is written only when set, so a container with no limits shows just
// card_surface beside kind, type and children.
void describe_container(const Container& c, json& j) {
  if (c.max_width) j["max_width"] = *c.max_width;
  if (c.min_width) j["min_width"] = *c.min_width;
  if (c.min_height) j["min_height"] = *c.min_height;
  if (c.fixed_width) j["fixed_width"] = *c.fixed_width;
  j["card_surface"] = c.card_surface;
  if (c.padding) {
    const Insets& p = *c.padding;
    j["padding"] = {{"top", p.top}, {"right", p.right}, {"bottom", p.bottom}, {"left", p.left}};
  }
}

// A spacer with no fixed height shows the string "flexible" where a number would be.
void describe_spacer(const Spacer& s, json& j) { j["height"] = s.height ? json(*s.height) : json("flexible"); }

// The header action becomes a nested description under its own key, so it appears once, and a card
// without one has no such key.
void describe_card(const Card& c, json& j) {
  j["title"] = c.title ? json(*c.title) : json(nullptr);
  if (c.header_action) j["header_action"] = describe(*c.header_action);
}

// The header action is described on its own, not again among the body's children.
std::vector<const Widget*> card_body(const Card& c) {
  // The pointers are borrowed from the card's items and live as long as the card; describe skips
  // any that are null.
  std::vector<const Widget*> out;
  for (const auto& item : c.items) out.push_back(item.get());
  return out;
}

void describe_card_grid(const CardGrid& g, json& j) { j["column_width"] = g.column_width; }

// A missing message shows as null rather than being left out, so every banner has the same keys.
void describe_banner(const Banner& b, json& j) {
  j["tone"] = std::string(tone_name(b.tone));
  j["title"] = b.title;
  j["message"] = b.message ? json(*b.message) : json(nullptr);
}

// The view points into the button's own string, which is why a control key stays valid only as
// long as the widget.
std::string_view button_key(const Button& b) { return b.control_id; }

// sends_message comes from has_action, so a button with an execution kind but nothing to send says
// false.
void describe_button(const Button& b, json& j) {
  j["control_id"] = b.control_id;
  j["label"] = b.label;
  j["button_kind"] = std::string(button_kind_name(b.button_kind));
  j["icon"] = b.icon ? json(std::string(icon_role_name(*b.icon))) : json(nullptr);
  j["height"] = b.height;
  j["execution"] = std::string(execution_name(b.execution));
  j["sends_message"] = b.has_action();
  // Only a disabled button says so, so descriptions of the rest stay as they were.
  if (!b.enabled) j["enabled"] = false;
}

void describe_text(const Text& t, json& j) {
  j["text"] = t.text;
  j["style"] = std::string(text_style_name(t.style));
  j["size_px"] = t.size_px;
}

// A value that is present but not finite reads null through number, while no value at all reads
// "indeterminate".
void describe_progress_bar(const ProgressBar& p, json& j) {
  j["value"] = p.value ? number(*p.value) : json("indeterminate");
  j["label"] = p.label;
}

// The page shown comes from shown_page, not a stored field.
void describe_page_preview(const PagePreview& p, json& j) {
  j["label"] = p.label;
  j["page"] = p.shown_page();
  j["count"] = p.count;
}

void describe_icon(const IconWidget& i, json& j) {
  j["role"] = std::string(icon_role_name(i.role));
  j["size_px"] = i.size_px;
}

void describe_image(const Image& i, json& j) {
  j["label"] = i.label;
  j["width"] = i.width;
  j["height"] = i.height;
}

std::string_view dropdown_key(const Dropdown& d) { return d.id; }

// Options keep their order, each an object with its value and label; no selection reads null.
void describe_dropdown(const Dropdown& d, json& j) {
  j["id"] = d.id;
  j["label"] = d.label;
  j["placeholder"] = d.placeholder;
  json options = json::array();
  for (const auto& o : d.options) options.push_back({{"value", o.value}, {"label", o.label}});
  j["options"] = std::move(options);
  j["selected"] = d.selected ? json(*d.selected) : json(nullptr);
}

std::string_view number_input_key(const NumberInput& f) { return f.id; }

// The value is read from the bound cell at the moment of describing; no cell, or a non-finite
// value, gives null.
void describe_number_input(const NumberInput& f, json& j) {
  j["id"] = f.id;
  j["label"] = f.label;
  j["value"] = f.cell ? number(f.cell->get()) : json(nullptr);
  j["minimum"] = number(f.minimum);
  j["maximum"] = number(f.maximum);
  j["step"] = number(f.step);
}

std::string_view toggle_key(const Toggle& t) { return t.id; }

void describe_toggle(const Toggle& t, json& j) {
  j["id"] = t.id;
  j["label"] = t.label;
  j["value"] = t.cell ? json(t.cell->get()) : json(nullptr);
}

std::string_view toggle_group_key(const ToggleGroup& g) { return g.control_id; }

// selected_label is null when the cell's index has no label: with three labels, index 3 gives
// value 3 and selected_label null.
void describe_toggle_group(const ToggleGroup& g, json& j) {
  j["control_id"] = g.control_id;
  j["label"] = g.label;
  j["labels"] = g.labels;
  if (g.cell) {
    const std::uint32_t index = g.cell->get();
    j["value"] = index;
    j["selected_label"] = index < g.labels.size() ? json(g.labels[index]) : json(nullptr);
  } else {
    j["value"] = nullptr;
  }
}

// Each edge goes through number, so a non-finite edge is null while the others keep their numbers.
void describe_crop_editor(const ImageCropEditor& e, json& j) {
  j["width"] = e.width;
  j["height"] = e.height;
  j["label"] = e.label;
  if (e.cell) {
    const CropSelection s = e.cell->get();
    j["value"] = {
        {"left", number(s.left)}, {"top", number(s.top)}, {"right", number(s.right)}, {"bottom", number(s.bottom)}};
  } else {
    j["value"] = nullptr;
  }
}

std::string_view text_input_key(const TextInput& t) { return t.id; }

void describe_text_input(const TextInput& t, json& j) {
  j["id"] = t.id;
  j["label"] = t.label;
  j["placeholder"] = t.placeholder;
  j["value"] = t.cell ? json(t.cell->get()) : json(nullptr);
  j["enabled"] = t.enabled;
}

// ---- The table. ----

struct KindRow {
  // A null function pointer means the kind has no such part: no control key, nothing extra to
  // describe, or the widget's own children.
  Kind kind;
  std::string_view label;
  std::string_view type_name;
  bool (*is)(const Widget&);
  std::string_view (*key)(const Widget&);
  void (*describe)(const Widget&, json&);
  std::vector<const Widget*> (*described_children)(const Widget&);
};

// Passed as a template argument to kind_row where a kind has no function of that role.
constexpr std::nullptr_t none = nullptr;

// A row for class W; Key, Describe and Children are functions taking a
// const W& (or `none`).
template <class W, auto Key, auto Describe, auto Children = none>
constexpr KindRow kind_row(Kind kind, std::string_view label, std::string_view type_name) {
  // All four functions start null; only the parts given are filled in below.
  KindRow r{kind, label, type_name, nullptr, nullptr, nullptr, nullptr};
  // The Custom row matches any widget; every other row needs the widget to really be of class W.
  if constexpr (std::is_same_v<W, Widget>)
    r.is = [](const Widget&) { return true; };
  else
    r.is = [](const Widget& w) { return dynamic_cast<const W*>(&w) != nullptr; };
  // The static_cast relies on the widget being a W, which effective_kind establishes with the
  // row's is test before any kind reaches these functions.
  if constexpr (!std::is_null_pointer_v<decltype(Key)>)
    r.key = [](const Widget& w) { return Key(static_cast<const W&>(w)); };
  if constexpr (!std::is_null_pointer_v<decltype(Describe)>)
    r.describe = [](const Widget& w, json& j) { Describe(static_cast<const W&>(w), j); };
  if constexpr (!std::is_null_pointer_v<decltype(Children)>)
    r.described_children = [](const Widget& w) { return Children(static_cast<const W&>(w)); };
  return r;
}

// The table is indexed by the numeric value of Kind; kind_count fixes its size, and the check
// below keeps each row at its kind's index.
constexpr std::array<KindRow, kind_count> rows = {
    kind_row<Widget, none, none>(Kind::Custom, "Custom", "vimo_ui::Custom"),
    kind_row<Column, none, none>(Kind::Column, "Column", "vimo_ui::Column"),
    kind_row<Row, none, describe_row>(Kind::Row, "Row", "vimo_ui::Row"),
    kind_row<Container, none, describe_container>(Kind::Container, "Container", "vimo_ui::Container"),
    kind_row<Spacer, none, describe_spacer>(Kind::Spacer, "Spacer", "vimo_ui::Spacer"),
    kind_row<Scrollable, none, none>(Kind::Scrollable, "Scrollable", "vimo_ui::Scrollable"),
    kind_row<Card, none, describe_card, card_body>(Kind::Card, "Card", "vimo_ui::Card"),
    kind_row<CardGrid, none, describe_card_grid>(Kind::CardGrid, "CardGrid", "vimo_ui::CardGrid"),
    kind_row<Banner, none, describe_banner>(Kind::Banner, "Banner", "vimo_ui::Banner"),
    kind_row<Button, button_key, describe_button>(Kind::Button, "Button", "vimo_ui::Button"),
    kind_row<Text, none, describe_text>(Kind::Text, "Text", "vimo_ui::Text"),
    kind_row<ProgressBar, none, describe_progress_bar>(Kind::ProgressBar, "ProgressBar", "vimo_ui::ProgressBar"),
    kind_row<PagePreview, none, describe_page_preview>(Kind::PagePreview, "PagePreview", "vimo_ui::PagePreview"),
    kind_row<IconWidget, none, describe_icon>(Kind::IconWidget, "IconWidget", "vimo_ui::IconWidget"),
    kind_row<Image, none, describe_image>(Kind::Image, "Image", "vimo_ui::Image"),
    kind_row<Divider, none, none>(Kind::Divider, "Divider", "vimo_ui::Divider"),
    kind_row<Dropdown, dropdown_key, describe_dropdown>(Kind::Dropdown, "Dropdown", "vimo_ui::Dropdown"),
    kind_row<NumberInput, number_input_key, describe_number_input>(Kind::NumberInput, "NumberInput",
                                                                   "vimo_ui::NumberInput"),
    kind_row<Toggle, toggle_key, describe_toggle>(Kind::Toggle, "Toggle", "vimo_ui::Toggle"),
    kind_row<ToggleGroup, toggle_group_key, describe_toggle_group>(Kind::ToggleGroup, "ToggleGroup",
                                                                   "vimo_ui::ToggleGroup"),
    kind_row<ImageCropEditor, none, describe_crop_editor>(Kind::ImageCropEditor, "ImageCropEditor",
                                                          "vimo_ui::ImageCropEditor"),
    kind_row<TextInput, text_input_key, describe_text_input>(Kind::TextInput, "TextInput", "vimo_ui::TextInput"),
};

// Runs at compile time: a row out of place, or a slot left to default so its kind reads as the
// first enumerator, fails the build.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind != static_cast<Kind>(i)) return false;
  return true;
}
static_assert(rows_in_kind_order(), "one row per kind, in the order of Kind");

// A Kind outside the table falls back to row 0, Custom, which has no key and describes nothing
// beyond kind, type and children.
const KindRow& row_of(Kind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < rows.size() ? rows[i] : rows[0];
}

// Recursion follows the tree's depth; children come from the row's own list when it has one,
// otherwise from the widget, and null children are skipped.
json describe(const Widget& w) {
  const Kind kind = effective_kind(w);
  const KindRow& r = row_of(kind);
  json j;
  j["kind"] = std::string(w.kind_name());
  j["type"] = std::string(w.type_name());
  if (r.describe) r.describe(w, j);
  json children = json::array();
  for (const Widget* c : r.described_children ? r.described_children(w) : w.children())
    if (c) children.push_back(describe(*c));
  j["children"] = std::move(children);
  return j;
}

}  // namespace

// Labels and type names come straight from the table, so they cannot drift from describe's
// choices.
std::string_view kind_label(Kind kind) { return row_of(kind).label; }

std::string_view builtin_type_name(Kind kind) { return row_of(kind).type_name; }

// A widget that reports Kind::Button but is not a Button class becomes Custom, so no row's cast is
// ever applied to the wrong class.
Kind effective_kind(const Widget& w) {
  const Kind kind = w.kind();
  if (kind == Kind::Custom) return kind;
  return row_of(kind).is(w) ? kind : Kind::Custom;
}

// Kinds without a key function answer an empty view.
std::string_view control_key(const Widget& w, Kind kind) {
  const KindRow& r = row_of(kind);
  return r.key ? r.key(w) : std::string_view();
}

// An indent below zero makes nlohmann's dump write everything on one line.
std::string describe_json(const Widget& root, int indent) {
  // Texts come from outside (document names, printer names): replace any
  // invalid UTF-8 instead of failing the whole description.
  return describe(root).dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace vimo_ui
