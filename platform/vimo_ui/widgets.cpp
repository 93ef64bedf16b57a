// Builders, enum names and the few behaviours of the built-in widget kinds.
#include "vimo_ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "vimo_ui/client_json.h"

namespace vimo_ui {

// Maps each role to its lowercase, hyphenated name. The final return is reached only by a value
// outside the listed enumerators, which then reads as "printer".
std::string_view icon_role_name(IconRole role) {
  switch (role) {
    case IconRole::Printer: return "printer";
    case IconRole::Add: return "add";
    case IconRole::Find: return "find";
    case IconRole::Scanner: return "scanner";
    case IconRole::Back: return "back";
    case IconRole::Open: return "open";
    case IconRole::SeeAll: return "see-all";
    case IconRole::CheckDevices: return "check-devices";
    case IconRole::Refresh: return "refresh";
  }
  return "printer";
}

// Same pattern as icon_role_name: a value outside the enumerators falls back to "success".
std::string_view tone_name(Tone tone) {
  switch (tone) {
    case Tone::Success: return "success";
    case Tone::Warning: return "warning";
    case Tone::Error: return "error";
  }
  return "success";
}

// A value outside the enumerators falls back to "body".
std::string_view text_style_name(TextStyle style) {
  switch (style) {
    case TextStyle::Heading: return "heading";
    case TextStyle::Body: return "body";
    case TextStyle::Secondary: return "secondary";
  }
  return "body";
}

// A value outside the enumerators falls back to "action".
std::string_view button_kind_name(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::Action: return "action";
    case ButtonKind::Icon: return "icon";
    case ButtonKind::Emphasised: return "emphasised";
    case ButtonKind::Plain: return "plain";
  }
  return "action";
}

// The header action, when present, comes before the body items, so any walk of the tree meets it
// first. A null header is skipped, while items are passed on as stored.
std::vector<const Widget*> Card::children() const {
  std::vector<const Widget*> out;
  if (header_action) out.push_back(header_action.get());
  for (const auto& c : items) out.push_back(c.get());
  return out;
}

// Lists children in the same order as children(), so const and mutable walks of the tree agree.
std::vector<Widget*> Card::children_mut() {
  std::vector<Widget*> out;
  if (header_action) out.push_back(header_action.get());
  for (auto& c : items) out.push_back(c.get());
  return out;
}

// Needs both a closure and the enabled flag. A disabled button that has an action still returns
// false and does not run it.
bool Button::press() const {
  if (!action || !enabled) return false;
  action();
  return true;
}

// A button with an empty control id offers nothing to automation. Otherwise it offers exactly one
// action, carrying its label and the execution kind set when it was built.
std::vector<ControlAction> Button::control_actions() const {
  if (control_id.empty()) return {};
  return {ControlAction{control_id, label, execution, ControlType::Button}};
}

// An id that is not this button's, or an empty control id, gives a default-constructed result
// rather than handled or failed. The enabled check comes before press(), so a disabled button
// reports that reason instead of a missing action.
vimo_actions::InvokeResult Button::perform_control_action(std::string_view id, std::string_view) {
  if (id != control_id || control_id.empty()) return {};
  if (!enabled) return vimo_actions::InvokeResult::failed("the control is disabled");
  // Like a click on it, an invocation of a button without message changes nothing.
  return press() ? vimo_actions::InvokeResult::handled()
                 : vimo_actions::InvokeResult::failed("the control has no action");
}

// Only Enter, Return and Space count. Any other key, or an action without the key-action prefix,
// gets a default result. Past that, the outcome matches perform_control_action.
vimo_actions::InvokeResult Button::perform_semantic_action(std::string_view action) {
  const auto key = key_action(action);
  if (!key || (*key != "Enter" && *key != "Return" && *key != "Space")) return {};
  if (!enabled) return vimo_actions::InvokeResult::failed("the control is disabled");
  return press() ? vimo_actions::InvokeResult::handled()
                 : vimo_actions::InvokeResult::failed("the control has no action");
}

// Needs a bound cell; without one the key is left unanswered. The new value is the negation of the
// current one, and a cell that refuses the write becomes a failure. Unlike Button, no enabled flag
// is checked.
vimo_actions::InvokeResult Toggle::perform_semantic_action(std::string_view action) {
  const auto key = key_action(action);
  if (!key || (*key != "Enter" && *key != "Return" && *key != "Space") || !cell) return {};
  return cell->set(!cell->get()) ? vimo_actions::InvokeResult::handled()
                                 : vimo_actions::InvokeResult::failed("the control did not take the value");
}

// A count of 0 is treated as 1, so the clamp range is never empty. Page 0 with count 3 gives 1,
// page 5 with count 3 gives 3, and page 4 with count 0 gives 1.
std::uint32_t PagePreview::shown_page() const {
  const std::uint32_t c = std::max<std::uint32_t>(count, 1);
  return std::clamp<std::uint32_t>(page, 1, c);
}

// The selection changes only to a value present among the options. on_change runs after selected
// is written, so a listener sees the new value. Choosing the option already selected still calls
// on_change.
bool Dropdown::choose(const std::string& value) {
  const bool known = std::any_of(options.begin(), options.end(), [&](const Option& o) { return o.value == value; });
  if (!known) return false;
  selected = value;
  if (on_change) on_change(value);
  return true;
}

// Non-key actions and a dropdown without options are left unanswered; this also keeps
// options.size() - 1 from wrapping.
vimo_actions::InvokeResult Dropdown::perform_semantic_action(std::string_view action) {
  const auto key = key_action(action);
  if (!key || options.empty()) return {};
  // With nothing selected, or a selected value no option has, this is options.end().
  const auto current =
      std::find_if(options.begin(), options.end(), [&](const Option& o) { return selected && o.value == *selected; });
  const std::size_t last = options.size() - 1;
  std::size_t target = 0;
  if (*key == "Home") {
    target = 0;
  } else if (*key == "End") {
    target = last;
  } else if (*key == "Down") {
    // Down with no selection picks the first option and stops at the last. With three options and
    // index 2 selected, min(3, 2) keeps 2.
    target = current == options.end() ? 0 : std::min<std::size_t>(current - options.begin() + 1, last);
  } else if (*key == "Up") {
    // Up with no selection picks the last option. The subtraction is done on signed ptrdiff_t, so
    // index 0 minus 1 clamps to 0 instead of wrapping.
    target = current == options.end()
                 ? last
                 : static_cast<std::size_t>(std::max<std::ptrdiff_t>(current - options.begin() - 1, 0));
  } else {
    return {};
  }
  // target always names an existing option, so choose succeeds and on_change runs, even when the
  // target equals the current selection.
  choose(options[target].value);
  return vimo_actions::InvokeResult::handled();
}

// NaN returns minimum at once, because clamp would pass it through; infinities clamp to the nearer
// end. std::clamp requires minimum not above maximum. With minimum 0, maximum 10 and step 2: typed
// 5 is 2.5 steps, rounded to 2, giving 4; typed 7 is 3.5, rounded to 4, giving 8.
double settle_in_range(double typed, double minimum, double maximum, double step) {
  if (std::isnan(typed)) return minimum;
  // A zero, negative, infinite or NaN step skips rounding and keeps this clamped value. The second
  // clamp catches rounding past the end: with maximum 8 and step 3, typed 8 is 2.67 steps, rounded
  // to 3, giving 9, which clamps back to 8.
  double v = std::clamp(typed, minimum, maximum);
  // Steps count from the minimum; nearbyint rounds halves to even in the
  // default rounding mode.
  if (step > 0 && std::isfinite(step))
    v = std::clamp(minimum + std::nearbyint((v - minimum) / step) * step, minimum, maximum);
  return v;
}

// A custom settle replaces the default entirely, so minimum, maximum and step limit the result
// only when settle is empty.
double NumberInput::settled_value(double typed) const {
  return settle ? settle(typed) : settle_in_range(typed, minimum, maximum, step);
}

// Needs a bound cell. A stored value that is not finite counts as minimum before stepping.
vimo_actions::InvokeResult NumberInput::perform_semantic_action(std::string_view action) {
  const auto key = key_action(action);
  if (!key || !cell) return {};
  const double now = std::isfinite(cell->get()) ? cell->get() : minimum;
  double next = now;
  // Up and Down move one step from the current value without snapping to the step grid. With step
  // 2 and a value of 3, Up gives 5.
  if (*key == "Up")
    next = now + step;
  else if (*key == "Down")
    next = now - step;
  else if (*key == "Home")
    next = minimum;
  else if (*key == "End")
    next = maximum;
  else
    return {};
  // Every outcome is clamped to the range, so Up at maximum writes the same value again. A cell
  // that refuses the write is reported as a failure.
  return cell->set(std::clamp(next, minimum, maximum))
             ? vimo_actions::InvokeResult::handled()
             : vimo_actions::InvokeResult::failed("the control did not take the value");
}

// Refuses the write when there is no cell, the field is disabled, or the text is longer than
// max_length bytes; a multi-byte character counts as several. Otherwise the cell's own answer is
// returned.
bool TextInput::set_text(std::string text) {
  if (!cell || !enabled || text.size() > max_length) return false;
  return cell->set(std::move(text));
}

// A field with an empty id offers nothing to automation. Its one action is always Perform with
// type Text.
std::vector<ControlAction> TextInput::control_actions() const {
  if (id.empty()) return {};
  return {ControlAction{id, label, vimo_actions::ExecutionKind::Perform, ControlType::Text}};
}

vimo_actions::InvokeResult TextInput::perform_control_action(std::string_view control_id,
                                                             std::string_view argument_json) {
  using vimo_actions::InvokeResult;
  // The checks run from the id through the parsed entry, its control, enabled and length, so each
  // refusal names its own reason. set_text repeats the enabled and length checks, which leaves a
  // refusing cell as the only failure it can add here.
  if (id.empty() || control_id != id) return {};
  auto entry = client_json::read_text_entry(argument_json);
  if (!entry.value) return InvokeResult::failed("invalid text entry: " + entry.error);
  if (entry.value->control != id) return InvokeResult::failed("the entry names another control");
  if (!enabled) return InvokeResult::failed("the control is disabled");
  if (entry.value->text.size() > max_length) return InvokeResult::failed("the text is too long for the field");
  return set_text(std::move(entry.value->text)) ? InvokeResult::handled()
                                                : InvokeResult::failed("the control did not take the text");
}

// Only Enter and Return submit; unlike Button, Space is not accepted. A missing callback and a
// disabled field give the same failure.
vimo_actions::InvokeResult TextInput::perform_semantic_action(std::string_view action) {
  const auto key = key_action(action);
  if (!key || (*key != "Enter" && *key != "Return")) return {};
  if (!on_submit || !enabled) return vimo_actions::InvokeResult::failed("the field has nothing to submit");
  on_submit();
  return vimo_actions::InvokeResult::handled();
}

// The index must be below the number of labels. on_change runs only after the cell accepted the
// index, so a refused write notifies no one.
bool ToggleGroup::select(std::uint32_t index) {
  if (!cell || index >= labels.size()) return false;
  if (!cell->set(index)) return false;
  if (on_change) on_change(index);
  return true;
}

// The binding id serves as both the action's id and its label, with kind Navigate and type
// Segmented.
std::vector<ControlAction> ToggleGroup::control_actions() const {
  if (control_id.empty()) return {};
  return {ControlAction{binding_id(), binding_id(), vimo_actions::ExecutionKind::Navigate, ControlType::Segmented}};
}

vimo_actions::InvokeResult ToggleGroup::perform_control_action(std::string_view id, std::string_view argument_json) {
  using vimo_actions::InvokeResult;
  // Automation addresses the group by binding_id(), not by the bare control id, and the decoded
  // selection must name that same id.
  if (control_id.empty() || id != binding_id()) return {};
  auto selection = client_json::read_selection(argument_json);
  if (!selection.value) return InvokeResult::failed("invalid segment selection: " + selection.error);
  if (selection.value->control != id) return InvokeResult::failed("the selection names another control");
  // segment_index checks the decoded index against the number of labels, so an out-of-range value
  // is refused before select is tried.
  const auto index = client_json::segment_index(selection.value->index, labels.size());
  if (!index) return InvokeResult::failed("segment index out of range");
  return select(*index) ? InvokeResult::handled() : InvokeResult::failed("the control did not take the index");
}

// The prefix must be followed by at least one character. "vimo.key-action:Up" gives "Up", while
// the bare prefix or any other text gives nothing. The returned view points into action and lives
// only as long as that text.
std::optional<std::string_view> key_action(std::string_view action) {
  constexpr std::string_view prefix = "vimo.key-action:";
  if (!action.starts_with(prefix) || action.size() == prefix.size()) return std::nullopt;
  return action.substr(prefix.size());
}

// heading takes its size from the caller, while body and secondary use fixed sizes of 14 and 13
// px.
std::unique_ptr<Text> heading(std::string text, int size_px) {
  auto t = std::make_unique<Text>();
  t->text = std::move(text);
  t->style = TextStyle::Heading;
  t->size_px = size_px;
  return t;
}

std::unique_ptr<Text> body(std::string text) {
  auto t = std::make_unique<Text>();
  t->text = std::move(text);
  t->style = TextStyle::Body;
  t->size_px = 14;
  return t;
}

std::unique_ptr<Text> secondary(std::string text) {
  auto t = std::make_unique<Text>();
  t->text = std::move(text);
  t->style = TextStyle::Secondary;
  t->size_px = 13;
  return t;
}

// Gives a fixed gap. flex_space leaves height absent, which makes the spacer flexible.
std::unique_ptr<Spacer> space(int height_px) {
  auto s = std::make_unique<Spacer>();
  s->height = height_px;
  return s;
}

std::unique_ptr<Spacer> flex_space() { return std::make_unique<Spacer>(); }

// Unlike column(), a null child is stored as given rather than skipped.
std::unique_ptr<Scrollable> scrollable(WidgetPtr child) {
  auto s = std::make_unique<Scrollable>();
  s->items.push_back(std::move(child));
  return s;
}

std::unique_ptr<Container> container(WidgetPtr child) {
  auto c = std::make_unique<Container>();
  c->items.push_back(std::move(child));
  return c;
}

std::unique_ptr<Divider> divider() { return std::make_unique<Divider>(); }

std::unique_ptr<IconWidget> icon(IconRole role, int size_px) {
  auto i = std::make_unique<IconWidget>();
  i->role = role;
  i->size_px = size_px;
  return i;
}

std::unique_ptr<Banner> banner(Tone tone, std::string title, std::optional<std::string> message) {
  auto b = std::make_unique<Banner>();
  b->tone = tone;
  b->title = std::move(title);
  b->message = std::move(message);
  return b;
}

std::unique_ptr<ProgressBar> progress_bar(std::optional<double> value, std::string label) {
  auto p = std::make_unique<ProgressBar>();
  p->value = value;
  p->label = std::move(label);
  return p;
}

std::unique_ptr<PagePreview> page_preview(std::string label, std::uint32_t page, std::uint32_t count) {
  auto p = std::make_unique<PagePreview>();
  p->label = std::move(label);
  p->page = page;
  p->count = count;
  return p;
}

// A null header_action leaves the card without one, since Card::children skips it. The body is
// always added as the first item.
std::unique_ptr<Card> titled_card(std::string title, WidgetPtr header_action, WidgetPtr body_widget) {
  auto c = std::make_unique<Card>();
  c->title = std::move(title);
  c->header_action = std::move(header_action);
  c->items.push_back(std::move(body_widget));
  return c;
}

std::unique_ptr<Card> plain_card(WidgetPtr body_widget) {
  auto c = std::make_unique<Card>();
  c->items.push_back(std::move(body_widget));
  return c;
}

// With the default empty action, press() runs nothing and returns false. icon_role stays absent
// unless it is passed.
std::unique_ptr<Button> button(ButtonKind kind, std::string control_id, std::string label, std::function<void()> action,
                               vimo_actions::ExecutionKind execution, std::optional<IconRole> icon_role) {
  auto b = std::make_unique<Button>();
  b->button_kind = kind;
  b->control_id = std::move(control_id);
  b->label = std::move(label);
  b->action = std::move(action);
  b->execution = execution;
  b->icon = icon_role;
  return b;
}

}  // namespace vimo_ui
