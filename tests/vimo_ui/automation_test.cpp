// The toolkit's automation: control resources collected from a tree, the
// routing of raw invocations and of actions to controls, key actions, and
// the answers to hostile client input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vimo_ui/automation.h"
#include "vimo_ui/channel.h"
#include "vimo_ui/client_json.h"
#include "vimo_ui/widgets.h"

namespace vimo_ui {
namespace {

using vimo_actions::ExecutionKind;
using vimo_actions::InvokeResult;
using vimo_actions::InvokeStatus;

// A root that offers one resource of its own and executes "demo.operation".
class Root final : public Widget {
 public:
  // The single child that children() and children_mut() hand out; Tree sets it to the column of
  // controls, so the walk that collects control resources reaches them only through this pointer.
  WidgetPtr view;
  // Each argument that reached invoke_resource_operation for "demo.operation", in arrival order
  // and verbatim, so a JSON string argument keeps its quotes.
  std::vector<std::string> invoked;

  Kind kind() const override { return Kind::Custom; }
  std::string_view type_name() const override { return "demo::Root"; }
  std::vector<const Widget*> children() const override { return {view.get()}; }
  std::vector<Widget*> children_mut() override { return {view.get()}; }
  // One resource of the root's own, "demo", with the single action "go"; its argument is the JSON
  // string "go", and the listing test expects this resource ahead of every control resource.
  std::vector<vimo_actions::Resource> resources() const override {
    return {{"demo",
             "demo.app",
             "Demo",
             {},
             {{"go", "Go somewhere", ExecutionKind::Navigate, "demo.operation", "\"go\"", std::nullopt, {}}}}};
  }
  std::vector<std::string> resource_operation_types() const override { return {"demo.operation"}; }
  // Any other operation type returns a default-built result and records nothing; only
  // "demo.operation" is appended to invoked and answered as handled.
  InvokeResult invoke_resource_operation(ExecutionKind, std::string_view type, std::string_view argument) override {
    if (type != "demo.operation") return {};
    invoked.emplace_back(argument);
    return InvokeResult::handled();
  }
};

// Every routing and hostile case builds a fresh Tree, so no case sees messages or a selection left
// by another.
struct Tree {
  Sender<std::string> tx;
  Receiver<std::string> rx;
  Root root;
  // The selection starts at 1 rather than 0, so both a write of 0 (a missing index) and a write of
  // 2 show up as a change.
  LocalState<std::uint32_t> mode = local_state<std::uint32_t>(1);

  Tree() {
    // The sender is moved into tx before the button lambdas below copy it; a lambda built before
    // this assignment would hold the default-built sender instead.
    auto [t, r] = channel<std::string>();
    tx = std::move(t);
    rx = std::move(r);
    // Three labels, so only indices 0, 1 and 2 are valid; the group's resource is listed as
    // "vimo.control:demo.mode.select", with ".select" after its control_id.
    auto group = std::make_unique<ToggleGroup>();
    group->control_id = "demo.mode";
    group->labels = {"A", "B", "C"};
    // The group and Tree::mode share one cell, which is why the tests read t.mode to see what a
    // select wrote.
    group->cell = mode;
    // Two Action buttons share the id "demo.pick" and send different texts, so a test can tell
    // which one ran; "demo.inert" has no message and Navigate kind; the button with an empty id
    // sends a message but yields no resource.
    root.view = column(button(ButtonKind::Action, "demo.pick", "First", [tx = tx] { tx.send("first"); }),
                       button(ButtonKind::Action, "demo.pick", "Second", [tx = tx] { tx.send("second"); }),
                       button(ButtonKind::Plain, "demo.inert", "Inert", {}, ExecutionKind::Navigate),
                       button(ButtonKind::Plain, "", "No id", [tx = tx] { tx.send("no id"); }), std::move(group));
  }
  // Drains whatever is queued right now, so each call returns only what was sent since the
  // previous call.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (auto t = rx.try_take(); t.has_value(); t = rx.try_take()) out.push_back(*t.value);
    return out;
  }
};

// Turns a result into text that a test can compare in one step; a failure carries its error after
// "failed: ", and "?" covers a status value outside the three cases.
std::string status(const InvokeResult& r) {
  switch (r.status) {
    case InvokeStatus::Handled: return "handled";
    case InvokeStatus::NotHandled: return "not handled";
    case InvokeStatus::Failed: return "failed: " + r.error;
  }
  return "?";
}

TEST(Automation, ListsTheRootsResourcesThenOneResourcePerControl) {
  Tree t;
  // The resources are serialized to a string and parsed back, so the checks below test the JSON a
  // client actually receives.
  const auto json = nlohmann::json::parse(automation::resources_json(automation::resources(t.root)));
  std::vector<std::string> ids;
  for (const auto& r : json) ids.push_back(r["id"]);
  // Controls sharing an id give one resource each; a button without id none.
  EXPECT_EQ(ids, (std::vector<std::string>{"demo", "vimo.control:demo.pick", "vimo.control:demo.pick",
                                           "vimo.control:demo.inert", "vimo.control:demo.mode.select"}));
  // Index 1 is the first of the two "demo.pick" buttons, which the title "First" confirms.
  const auto& button = json[1];
  EXPECT_EQ(button["type"], "vimo.control");
  EXPECT_EQ(button["title"], "First");
  EXPECT_EQ(button["actions"][0]["name"], "invoke");
  EXPECT_EQ(button["actions"][0]["description"], "First");
  // The Action button's action carries execution kind 1, the kind the raw tests below invoke it
  // with; the Navigate button at index 3 carries 2.
  EXPECT_EQ(button["actions"][0]["execution_kind"], 1);
  EXPECT_EQ(button["actions"][0]["operation_type"], "vimo.ui.control.invoke");
  EXPECT_EQ(button["actions"][0]["argument"], "demo.pick");  // the JSON argument as a JSON value
  EXPECT_EQ(json[3]["actions"][0]["execution_kind"], 2);
  const auto& group = json[4];
  // The group has no label, so its title falls back to its resource id without the "vimo.control:"
  // prefix.
  EXPECT_EQ(group["type"], "vimo.control.segmented");
  EXPECT_EQ(group["title"], "demo.mode.select");
  const auto& select = group["actions"][0];
  EXPECT_EQ(select["name"], "select");
  EXPECT_EQ(select["label"], "Select");
  EXPECT_EQ(select["description"], "Choose a segment");
  EXPECT_EQ(select["execution_kind"], 2);
  EXPECT_EQ(select["operation_type"], "vimo.ui.segmented.select");
  EXPECT_EQ(select["parameters"],
            nlohmann::json::parse(R"([{"name":"index","type":"integer","description":"Zero-based segment index"}])"));
}

TEST(Automation, InvokingPressesTheFirstControlWithTheIdLikeAClick) {
  Tree t;
  // By resource id and action name, and then by raw operation type with a JSON string argument:
  // both routes press the first "demo.pick" button only, so "first" arrives twice and "second"
  // never.
  EXPECT_EQ(status(automation::invoke_action(t.root, "vimo.control:demo.pick", "invoke", "")), "handled");
  EXPECT_EQ(
      status(automation::invoke_operation(t.root, ExecutionKind::Perform, "vimo.ui.control.invoke", "\"demo.pick\"")),
      "handled");
  EXPECT_EQ(t.sent(), (std::vector<std::string>{"first", "first"}));
  // A button without message does what its click does: nothing.
  EXPECT_EQ(status(automation::invoke_action(t.root, "vimo.control:demo.inert", "invoke", "")),
            "failed: the control has no action");
  // A failed invocation sends nothing at all.
  EXPECT_TRUE(t.sent().empty());
  // The root's own operation type reaches the root.
  EXPECT_EQ(status(automation::invoke_action(t.root, "demo", "go", "")), "handled");
  // The root receives the action's argument text unparsed, quotes included.
  EXPECT_EQ(t.root.invoked, std::vector<std::string>{"\"go\""});
}

TEST(Automation, SelectTakesTheIndexAndReadsAMissingOneAsZero) {
  Tree t;
  // An index of 2 is within the three segments and is written as given.
  EXPECT_EQ(status(automation::invoke_action(t.root, "vimo.control:demo.mode.select", "select", R"({"index":2})")),
            "handled");
  EXPECT_EQ(t.mode->get(), 2u);
  // Empty arguments read as index 0, so the selection moves from 2 to 0 rather than being refused.
  EXPECT_EQ(status(automation::invoke_action(t.root, "vimo.control:demo.mode.select", "select", "")), "handled");
  EXPECT_EQ(t.mode->get(), 0u);
  // The raw operation needs the control's id inside the argument, because the operation type alone
  // does not name a group.
  EXPECT_EQ(status(automation::invoke_operation(t.root, ExecutionKind::Navigate, "vimo.ui.segmented.select",
                                                R"({"control":"demo.mode.select","index":1})")),
            "handled");
  EXPECT_EQ(t.mode->get(), 1u);
  // encode_selection builds exactly the argument shape the raw operation above accepts.
  EXPECT_EQ(client_json::encode_selection("demo.mode.select", 0), R"({"control":"demo.mode.select","index":0})");
}

// A text field is a control resource of its own: a script types into it as
// a user would, and Enter submits what it holds.
TEST(Automation, ATextFieldTakesItsTextAndEnterSubmits) {
  Root root;
  auto cell = local_state(std::string("old"));
  auto [tx, rx] = channel<std::string>();
  auto field = std::make_unique<TextInput>();
  field->id = "demo.address";
  field->label = "Printer address";
  field->cell = cell;
  // A limit of 16 bytes: the two accepted texts below are 10 and 13 bytes long, and the refused
  // long text is 27.
  field->max_length = 16;
  // The handler reads the cell when it runs, so a submit sends the text the field holds at that
  // moment, not the text it was built with.
  field->on_submit = [tx = tx, cell] { tx.send("submit " + cell->get()); };
  // A raw pointer kept before ownership moves into the column; it stays valid for as long as
  // root.view owns the field.
  TextInput* input = field.get();
  root.view = column(std::move(field));

  const auto json = nlohmann::json::parse(automation::resources_json(automation::resources(root)));
  // Two entries: the root's own "demo" resource, then the field.
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[1]["id"], "vimo.control:demo.address");
  EXPECT_EQ(json[1]["type"], "vimo.control.text");
  EXPECT_EQ(json[1]["title"], "Printer address");
  EXPECT_EQ(json[1]["actions"][0]["name"], "set-text");
  EXPECT_EQ(json[1]["actions"][0]["operation_type"], "vimo.ui.text.set");
  EXPECT_EQ(json[1]["actions"][0]["parameters"],
            nlohmann::json::parse(R"([{"name":"text","type":"string","description":"The field's new text"}])"));

  // Typing through set-text writes straight into the bound cell.
  EXPECT_EQ(
      status(automation::invoke_action(root, "vimo.control:demo.address", "set-text", R"({"text":"192.0.2.10"})")),
      "handled");
  EXPECT_EQ(cell->get(), "192.0.2.10");
  EXPECT_EQ(status(automation::invoke_operation(root, ExecutionKind::Perform, "vimo.ui.text.set",
                                                R"({"control":"demo.address","text":"printer.local"})")),
            "handled");
  EXPECT_EQ(cell->get(), "printer.local");
  // Unlike select, where a missing index reads as 0, set-text refuses missing text; each of these
  // leaves the cell at its last accepted value, which the line after the loop checks.
  const std::pair<std::string, std::string> refused[] = {
      {"", "failed: invalid arguments: \"text\" is missing"},
      {R"({"text":5})", "failed: invalid arguments: \"text\" must be a string"},
      {R"({"text":"a","text":"b"})", "failed: invalid arguments: duplicate key \"text\""},
      {R"({"text":"far too long for this field"})", "failed: the text is too long for the field"},
  };
  for (const auto& [arguments, expected] : refused) {
    EXPECT_EQ(status(automation::invoke_action(root, "vimo.control:demo.address", "set-text", arguments)), expected)
        << arguments;
  }
  EXPECT_EQ(cell->get(), "printer.local");
  // The quote inside the text is escaped, so the encoded entry stays one valid JSON object.
  EXPECT_EQ(client_json::encode_text_entry("demo.address", "x\"y"), R"({"control":"demo.address","text":"x\"y"})");

  // Enter on the field runs on_submit, which sends the text the earlier set-text calls wrote.
  EXPECT_EQ(status(input->perform_semantic_action("vimo.key-action:Enter")), "handled");
  EXPECT_EQ(rx.try_take().value.value_or(""), "submit printer.local");
}

// Every input a client controls, with the answer it gets; none changes the
// selection or sends anything.
TEST(Automation, HostileInputFailsCleanlyAndChangesNothing) {
  // Ten thousand nested arrays, deep enough to show whether nesting is refused without descending
  // through every level.
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  // Inserting at position 1 gives {"index":{{{…, so the key is present but its value is an object
  // nested ten thousand deep.
  const std::string deep_object = std::string(10000, '{').insert(1, "\"index\":") + std::string(10000, '}');
  // 4 << 20 is 4,194,304 bytes of 'x', used as an oversized id and argument.
  const std::string huge(4 << 20, 'x');
  struct Case {
    std::string resource, action, arguments, expected;
  };
  // 99999999999999999999 does not fit 64 bits and is refused as "not an integer";
  // 18446744073709551615 fits an unsigned 64-bit value but is out of range; 4294967296, which is
  // 2^32, gives "segment index out of range", so it is not cut down to 32 bits and read as segment
  // 0.
  const std::vector<Case> actions = {
      {"vimo.control:demo.mode.select", "select", R"({"index":3})", "failed: segment index out of range"},
      {"vimo.control:demo.mode.select", "select", R"({"index":-1})", "failed: segment index out of range"},
      {"vimo.control:demo.mode.select", "select", R"({"index":99999999999999999999})",
       "failed: invalid arguments: \"index\" must be an integer"},
      {"vimo.control:demo.mode.select", "select", R"({"index":18446744073709551615})",
       "failed: invalid arguments: \"index\" is out of range"},
      {"vimo.control:demo.mode.select", "select", R"({"index":4294967296})", "failed: segment index out of range"},
      {"vimo.control:demo.mode.select", "select", R"({"index":1.5})",
       "failed: invalid arguments: \"index\" must be an integer"},
      {"vimo.control:demo.mode.select", "select", R"({"index":"1"})",
       "failed: invalid arguments: \"index\" must be an integer"},
      {"vimo.control:demo.mode.select", "select", R"({"index":1,"index":2})",
       "failed: invalid arguments: duplicate key \"index\""},
      {"vimo.control:demo.mode.select", "select", "[1]",
       "failed: invalid arguments: expected a JSON object, found array"},
      {"vimo.control:demo.mode.select", "select", deep,
       "failed: invalid arguments: expected a JSON object, found array"},
      {"vimo.control:demo.mode.select", "select", "{\"index\":1} x", "failed: invalid arguments: "},
      {"vimo.control:demo.mode.select", "select", std::string("{\"index\":1}\0", 12),
       "failed: invalid arguments: syntax error at byte 12: unescaped NUL byte"},
      {"vimo.control:demo.mode.select", "nope", "", "failed: unknown action"},
      {"vimo.control:demo.gone", "invoke", "", "failed: unknown resource"},
      {std::string("vimo.control:demo.pick\0x", 24), "invoke", "", "failed: unknown resource"},
      {huge, "invoke", "", "failed: unknown resource"},
  };
  // For each case, the index stays at 1 and the channel stays empty, whatever the answer.
  for (const auto& c : actions) {
    Tree t;
    const auto got = status(automation::invoke_action(t.root, c.resource, c.action, c.arguments));
    // A prefix match, because some answers add parser detail after the part the case pins down.
    EXPECT_TRUE(got.starts_with(c.expected)) << c.arguments.substr(0, 40) << " -> " << got;
    EXPECT_LT(got.size(), 400u);  // a quoted token never makes the answer as long as the input
    // The selection and the channel are unchanged, so a refusal never applies part of its input.
    EXPECT_EQ(t.mode->get(), 1u);
    EXPECT_TRUE(t.sent().empty());
  }
  struct Raw {
    // A raw byte cast to ExecutionKind, so a value such as 7, which no named kind is shown to
    // have, can be passed.
    std::uint8_t kind;
    std::string type, argument, expected;
  };
  // Kind 0 is answered as not handled, while kinds 7 and 2 fail on the Action button; a JSON
  // string that holds 4 MiB reaches the id lookup and simply finds no control; an id that names
  // another group fails, and so does select under kind 1.
  const std::vector<Raw> raw = {
      {0, "vimo.ui.control.invoke", "\"demo.pick\"", "not handled"},
      {7, "vimo.ui.control.invoke", "\"demo.pick\"", "failed: the control's action has another execution kind"},
      {2, "vimo.ui.control.invoke", "\"demo.pick\"", "failed: the control's action has another execution kind"},
      {1, "vimo.ui.control.invoke", "5", "failed: invalid control invocation: expected a JSON string, found number"},
      {1, "vimo.ui.control.invoke", "\"demo.", "failed: invalid control invocation: "},
      {1, "vimo.ui.control.invoke", "\"" + huge + "\"", "failed: no control with this id on the current screen"},
      {1, "vimo.ui.control.invoke", deep, "failed: invalid control invocation: expected a JSON string, found array"},
      {2, "vimo.ui.segmented.select", R"({"index":2})",
       "failed: invalid segment selection: \"control\" must be a string"},
      {2, "vimo.ui.segmented.select", R"({"control":"demo.mode.select","index":{"a":1}})",
       "failed: invalid segment selection: \"index\" must be an integer"},
      {2, "vimo.ui.segmented.select", deep_object, "failed: invalid segment selection: \"index\" must be an integer"},
      {2, "vimo.ui.segmented.select", R"({"control":"demo.other.select","index":2})",
       "failed: no control with this id on the current screen"},
      {1, "vimo.ui.segmented.select", R"({"control":"demo.mode.select","index":2})",
       "failed: the control's action has another execution kind"},
      {1, "demo.unknown", "\"x\"", "not handled"},
  };
  for (const auto& c : raw) {
    Tree t;
    const auto got =
        status(automation::invoke_operation(t.root, static_cast<ExecutionKind>(c.kind), c.type, c.argument));
    EXPECT_TRUE(got.starts_with(c.expected)) << c.argument.substr(0, 40) << " -> " << got;
    EXPECT_LT(got.size(), 400u);
    EXPECT_EQ(t.mode->get(), 1u);
    EXPECT_TRUE(t.sent().empty());
  }
}

TEST(Automation, AnswersAreJsonObjectsWithTheResultAndAnyError) {
  // The answer is a JSON object; "not handled" is spelled with a hyphen, and only a failure adds
  // an "error" field, whose quotes are escaped.
  EXPECT_EQ(automation::result_json(InvokeResult::handled()), R"({"result":"handled"})");
  EXPECT_EQ(automation::result_json(InvokeResult::not_handled()), R"({"result":"not-handled"})");
  EXPECT_EQ(automation::result_json(InvokeResult::failed("bad \"x\"")), R"({"result":"failed","error":"bad \"x\""})");
  EXPECT_EQ(automation::result_status(automation::result_json(InvokeResult::failed("x"))), InvokeStatus::Failed);
  // Text that is not an answer object, such as an array, yields no status instead of a guess.
  EXPECT_EQ(automation::result_status("[]"), std::nullopt);
}

TEST(Automation, KeyActionsGoToTheToolkitsControls) {
  auto [tx, rx] = channel<std::string>();
  auto go = button(ButtonKind::Action, "demo.go", "Go", [tx = tx] { tx.send("go"); });
  Dropdown dropdown;
  dropdown.options = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
  dropdown.selected = "b";
  NumberInput number;
  number.cell = local_state(3.0);
  number.minimum = 1;
  number.maximum = 4;
  Toggle toggle;
  toggle.cell = local_state(false);

  // Only Enter presses the button; another key, an empty key name and a name without the
  // "vimo.key-action:" prefix are all not handled, so exactly one "go" is queued.
  EXPECT_EQ(status(go->perform_semantic_action("vimo.key-action:Enter")), "handled");
  EXPECT_EQ(status(go->perform_semantic_action("vimo.key-action:Up")), "not handled");
  EXPECT_EQ(status(go->perform_semantic_action("vimo.key-action:")), "not handled");
  EXPECT_EQ(status(go->perform_semantic_action("Enter")), "not handled");
  EXPECT_EQ(rx.try_take().value, std::optional<std::string>("go"));
  // Space flips the toggle's cell from false to true.
  EXPECT_EQ(status(toggle.perform_semantic_action("vimo.key-action:Space")), "handled");
  EXPECT_TRUE(toggle.cell->get());

  // Starting at "b": Down moves to "c" and stays at the last option, Up goes back to "b", Home
  // jumps to "a", Up stays at the first option, and End goes to "c".
  const std::vector<std::pair<std::string, std::string>> dropdown_keys = {{"Down", "c"}, {"Down", "c"}, {"Up", "b"},
                                                                          {"Home", "a"}, {"Up", "a"},   {"End", "c"}};
  for (const auto& [key, expected] : dropdown_keys) {
    EXPECT_EQ(status(dropdown.perform_semantic_action("vimo.key-action:" + key)), "handled");
    EXPECT_EQ(dropdown.selected, std::optional<std::string>(expected)) << key;
  }
  // Starting at 3 within 1 to 4: Up steps to 4 and stays at the maximum, Down steps to 3, Home
  // gives the minimum 1, Down stays at 1, and End gives the maximum 4.
  const std::vector<std::pair<std::string, double>> number_keys = {{"Up", 4},   {"Up", 4},   {"Down", 3},
                                                                   {"Home", 1}, {"Down", 1}, {"End", 4}};
  for (const auto& [key, expected] : number_keys) {
    EXPECT_EQ(status(number.perform_semantic_action("vimo.key-action:" + key)), "handled");
    EXPECT_EQ(number.cell->get(), expected) << key;
  }
  // Tab is not a key the number field handles.
  EXPECT_EQ(status(number.perform_semantic_action("vimo.key-action:Tab")), "not handled");
}

}  // namespace
}  // namespace vimo_ui
