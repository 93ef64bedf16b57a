// The JSON description of a tree, and what the toolkit reads of each kind
// apart from drawing it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vimo_ui/kinds.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;
using nlohmann::json;

TEST(Describe, SmallTreeShowsWhatEachWidgetShowsAndBinds) {
  auto copies = local_state(3.0);
  auto resolution = local_state<std::uint32_t>(1);
  auto field = std::make_unique<NumberInput>();
  field->id = "pagora.print.copies";
  field->label = "Copies";
  field->cell = copies;
  field->maximum = 99;
  auto segments = std::make_unique<ToggleGroup>();
  segments->control_id = "pagora.scan.resolution";
  segments->labels = {"150 dpi", "300 dpi"};
  segments->cell = resolution;
  auto paper = std::make_unique<Dropdown>();
  paper->id = "paper";
  paper->options = {{"a4", "A4"}, {"letter", "Letter"}};
  paper->selected = "letter";

  // Nine children in all; the Icon button is passed as the card's header action, the column of
  // bars is its content, and the field, segments and dropdown are moved into the tree.
  auto tree =
      column(heading("Print queue", 28), space(14), banner(Tone::Warning, "Cancel this document?", std::nullopt),
             titled_card("Studio printer",
                         button(
                             ButtonKind::Icon, "pagora.device.open.x", "Open", [] {},
                             vimo_actions::ExecutionKind::Navigate, IconRole::Open),
                         column(progress_bar(0.5, "Black level"), progress_bar(std::nullopt, "Searching"),
                                page_preview("Report", 0, 4))),
             std::move(field), std::move(segments), std::move(paper), flex_space(),
             button(ButtonKind::Plain, "pagora.add", "Add printer"));

  // Every node carries kind, type and children, and each kind adds the fields that describe what
  // it shows or binds.
  const json j = json::parse(describe_json(*tree));
  EXPECT_EQ(j["kind"], "Column");
  EXPECT_EQ(j["type"], "vimo_ui::Column");
  const json& c = j["children"];
  ASSERT_EQ(c.size(), 9u);
  // Even a leaf carries an empty children array, so a client can walk every node the same way.
  EXPECT_EQ(c[0], (json{{"kind", "Text"},
                        {"type", "vimo_ui::Text"},
                        {"text", "Print queue"},
                        {"style", "heading"},
                        {"size_px", 28},
                        {"children", json::array()}}));
  EXPECT_EQ(c[1]["height"], 14);
  EXPECT_EQ(c[2]["tone"], "warning");
  EXPECT_EQ(c[2]["title"], "Cancel this document?");
  // A banner built without a message has a null message, not an empty string.
  EXPECT_TRUE(c[2]["message"].is_null());

  const json& card = c[3];
  EXPECT_EQ(card["title"], "Studio printer");
  EXPECT_EQ(card["header_action"]["control_id"], "pagora.device.open.x");
  EXPECT_EQ(card["header_action"]["execution"], "navigate");
  EXPECT_EQ(card["header_action"]["icon"], "open");
  // An empty lambda still counts as a message, so sends_message is true here; the plain button
  // built without one reports false.
  EXPECT_EQ(card["header_action"]["sends_message"], true);
  ASSERT_EQ(card["children"].size(), 1u) << "the header action is not repeated among the children";
  const json& bars = card["children"][0]["children"];
  EXPECT_EQ(bars[0]["value"], 0.5);
  EXPECT_EQ(bars[0]["label"], "Black level");
  EXPECT_EQ(bars[1]["value"], "indeterminate");
  EXPECT_EQ(bars[2]["page"], 1) << "page 0 is shown as page 1";
  EXPECT_EQ(bars[2]["count"], 4);

  EXPECT_EQ(c[4]["id"], "pagora.print.copies");
  EXPECT_EQ(c[4]["value"], 3.0);
  // value is the selected index, and selected_label is the label at that index, labels[1].
  EXPECT_EQ(c[5]["value"], 1);
  EXPECT_EQ(c[5]["selected_label"], "300 dpi");
  EXPECT_EQ(c[6]["options"][1], (json{{"value", "letter"}, {"label", "Letter"}}));
  EXPECT_EQ(c[6]["selected"], "letter");
  // A flexible space has no fixed height, so its height is the word "flexible".
  EXPECT_EQ(c[7]["height"], "flexible");
  EXPECT_EQ(c[8]["button_kind"], "plain");
  EXPECT_EQ(c[8]["sends_message"], false);

  // The bound cell's current value, not the one at build time.
  copies->set(12.0);
  EXPECT_EQ(json::parse(describe_json(*tree))["children"][4]["value"], 12.0);
}

TEST(Describe, OutsideTextsCannotBreakTheJson) {
  auto tree = column(body("quote \" backslash \\ newline \n"), body(std::string("bad \xff\xfe utf8")),
                     progress_bar(std::numeric_limits<double>::quiet_NaN(), "nan"));
  // Every text, however odd, still yields JSON that parses.
  const json j = json::parse(describe_json(*tree));
  // Quote, backslash and newline come back unchanged after parsing.
  EXPECT_EQ(j["children"][0]["text"], "quote \" backslash \\ newline \n");
  // Only the type is checked for the invalid UTF-8 bytes: they still produce a string.
  EXPECT_TRUE(j["children"][1]["text"].is_string());
  // A NaN progress value is described as null.
  EXPECT_TRUE(j["children"][2]["value"].is_null());
}

// A program widget that claims a built-in kind without being that class.
class Impostor : public Widget {
 public:
  Kind kind() const override { return Kind::Button; }
  std::string_view type_name() const override { return "demo::Impostor"; }
};

// control_key returns each control's id, the group's control_id without ".select", and an empty
// key for plain text and for the impostor.
TEST(Kinds, ControlsAreKnownByTheirIdsAndImpostorsAsProgramWidgets) {
  auto dropdown = std::make_unique<Dropdown>();
  dropdown->id = "demo.paper";
  auto field = std::make_unique<NumberInput>();
  field->id = "demo.copies";
  auto toggle = std::make_unique<Toggle>();
  toggle->id = "demo.both-sides";
  auto segments = std::make_unique<ToggleGroup>();
  segments->control_id = "demo.mode";
  auto tree = column(button(ButtonKind::Action, "demo.go", "Go"), std::move(dropdown), std::move(field),
                     std::move(toggle), std::move(segments), body("no id"), std::make_unique<Impostor>());
  const std::vector<std::string_view> expected = {
      "demo.go", "demo.paper", "demo.copies", "demo.both-sides", "demo.mode", "", ""};
  const auto kids = tree->children();
  ASSERT_EQ(kids.size(), expected.size());
  for (std::size_t i = 0; i < kids.size(); ++i)
    EXPECT_EQ(control_key(*kids[i], effective_kind(*kids[i])), expected[i]) << i;

  const Widget& impostor = *kids.back();
  // The effective kind is decided by the class, not by the claimed kind() value.
  EXPECT_EQ(effective_kind(impostor), Kind::Custom) << "never read as a Button it is not";
  const json j = json::parse(describe_json(impostor));
  // The description keeps the claimed kind name but adds no button fields, because none are read
  // from a class that is not a button.
  EXPECT_EQ(j, (json{{"kind", "Button"}, {"type", "demo::Impostor"}, {"children", json::array()}}));
}

}  // namespace
