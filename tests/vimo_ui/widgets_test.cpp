// Widget trees as data: builders, the test helpers, pressing buttons.
#include <gtest/gtest.h>

#include "vimo_ui/channel.h"
#include "vimo_ui/testing.h"
#include "vimo_ui/widgets.h"

namespace vimo_ui {
namespace {

struct Msg {
  std::string what;
  int n = 0;
};

// The nullptr child lets the helper test check that null children are skipped: five arguments give
// four children.
WidgetPtr sample_tree(const Sender<Msg>& tx) {
  return column(heading("Title", 28), space(14),
                row(button(ButtonKind::Action, "demo.go", "Go", [tx, m = Msg{"go", 7}] { tx.send(m); }),
                    button(ButtonKind::Plain, "demo.plain", "Nothing")),
                nullptr, banner(Tone::Warning, "Careful", std::nullopt));
}

TEST(Widgets, PressingAButtonSendsACopyOfItsMessageEveryTime) {
  auto [tx, rx] = channel<Msg>();
  auto tree = sample_tree(tx);
  for (int i = 0; i < 3; ++i) {
    // Each press queues exactly one message, which the Empty check after each take confirms.
    ASSERT_TRUE(testing::press(*tree, "demo.go"));
    auto got = rx.try_take();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got.value->what, "go");
    EXPECT_EQ(got.value->n, 7);
    EXPECT_EQ(rx.try_take().status, TakeStatus::Empty);
  }
  // A button without a message and an id that is not on screen both report false.
  EXPECT_FALSE(testing::press(*tree, "demo.plain"));
  EXPECT_FALSE(testing::press(*tree, "demo.missing"));
}

TEST(Widgets, ADisabledButtonSendsNothingByAnyRoute) {
  auto [tx, rx] = channel<Msg>();
  auto b = button(ButtonKind::Emphasised, "demo.go", "Go", [tx = tx] { tx.send(Msg{"go", 1}); });
  b->enabled = false;
  // Pressing directly, by key and by script: each of the three routes is refused.
  EXPECT_FALSE(b->press());
  const auto by_key = b->perform_semantic_action("vimo.key-action:Enter");
  const auto by_script = b->perform_control_action("demo.go", "");
  EXPECT_EQ(by_key.status, vimo_actions::InvokeStatus::Failed);
  EXPECT_EQ(by_script.status, vimo_actions::InvokeStatus::Failed);
  EXPECT_EQ(by_script.error, "the control is disabled");
  EXPECT_FALSE(rx.try_take().has_value());
  // Still a control of the screen: scripts see it, and see that it is disabled.
  EXPECT_EQ(b->control_actions().size(), 1u);
}

TEST(Widgets, HelpersFindTextsAndSkipNullChildren) {
  auto [tx, rx] = channel<Msg>();
  auto tree = sample_tree(tx);
  EXPECT_EQ(tree->children().size(), 4u);
  EXPECT_TRUE(testing::has_text(*tree, "Title"));
  EXPECT_TRUE(testing::has_text(*tree, "Careful"));
  // Texts match whole, so a prefix of "Title" is not found.
  EXPECT_FALSE(testing::has_text(*tree, "Titl"));
  EXPECT_EQ(testing::button_labels(*tree), (std::vector<std::string>{"Go", "Nothing"}));
  EXPECT_EQ(tree->type_name(), "vimo_ui::Column");
  EXPECT_EQ(tree->kind_name(), "Column");
}

TEST(Widgets, ToggleGroupWritesOnlyIndicesItHas) {
  ToggleGroup g;
  g.control_id = "demo.mode";
  g.labels = {"A", "B", "C"};
  g.cell = local_state<std::uint32_t>(0);
  EXPECT_TRUE(g.select(2));
  EXPECT_EQ(g.cell->get(), 2u);
  // Index 3 is past the three labels: select returns false and the cell keeps 2.
  EXPECT_FALSE(g.select(3));
  EXPECT_EQ(g.cell->get(), 2u);
  EXPECT_EQ(g.perform_control_action("demo.mode.select", R"({"control":"demo.mode.select","index":1})").status,
            vimo_actions::InvokeStatus::Handled);
  EXPECT_EQ(g.cell->get(), 1u);
  // The selection must name this group; another id is not its action at all.
  EXPECT_EQ(g.perform_control_action("demo.mode.select", R"({"control":"demo.other.select","index":0})").status,
            vimo_actions::InvokeStatus::Failed);
  // The bare control_id is not this group's action name, so the call is not handled and the cell
  // stays at 1.
  EXPECT_EQ(g.perform_control_action("demo.mode", R"({"control":"demo.mode","index":0})").status,
            vimo_actions::InvokeStatus::NotHandled);
  EXPECT_EQ(g.cell->get(), 1u);
}

TEST(Widgets, PagePreviewShowsAtLeastPageOneAndNeverBeyondCount) {
  // The shown page is one-based and kept between 1 and count: 0 gives 1, 9 with a count of 3 gives
  // 3, and a count of 0 still gives 1.
  EXPECT_EQ(page_preview("p", 0, 3)->shown_page(), 1u);
  EXPECT_EQ(page_preview("p", 9, 3)->shown_page(), 3u);
  EXPECT_EQ(page_preview("p", 2, 0)->shown_page(), 1u);
}

}  // namespace
}  // namespace vimo_ui
