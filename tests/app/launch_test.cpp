// The launch record: fixture names, the parser, window sizes, constructors.
#include <gtest/gtest.h>

#include "app/launch_record.h"
#include "fixtures/fixtures.h"
#include "ocr/prepare.h"
#include "support/fakes.h"

namespace pagora::testing {
namespace {

// The record is built from a factory returning the rig's collaborators. The fixture names are
// compared as an ordered list of nineteen, so a reordering fails too.
TEST(Launch, RecordCarriesTheIdTheFixtureNamesAndAlwaysYes) {
  Rig rig;
  auto record = app::make_launch_record([&rig] { return rig.collaborators(); });
  EXPECT_EQ(record.app_id, "org.vimo.pagora");
  EXPECT_EQ(record.fixture_names,
            (std::vector<std::string>{"active", "attention", "empty", "narrow", "queue", "device", "discovery", "print",
                                      "print-narrow", "scan", "scan-result", "scan-result-narrow", "history",
                                      "diagnostics", "service-error", "service-error-narrow", "discovery-narrow",
                                      "discovery-address", "scan-straightened"}));
  EXPECT_TRUE(record.may_close());
  EXPECT_EQ(record.persist_opener, &vimo_ui::persist::open);
  EXPECT_TRUE(record.mime_types.empty() && record.url_schemes.empty() && record.keywords.empty() &&
              record.extra_arguments.empty());
  EXPECT_FALSE(record.title.has_value());
}

// Each row pairs a fixture name with the state number the parser gives and the window size the
// record picks for it.
TEST(Launch, FixtureParserAndWindowSizes) {
  struct Case {
    std::optional<std::string> name;
    int state;
    std::uint32_t width, height;
  };
  // Only the exact lower-case names match. "Print", "print ", "Narrow", the empty name and "print"
  // followed by a NUL byte all fall back to state 0 at 1280×800. The NUL case is a six-character
  // string, so it also checks that the name's full length is compared.
  const std::vector<Case> table = {
      {std::nullopt, 0, 1280, 800},
      {"narrow", 0, 520, 820},
      {"active", 1, 1280, 800},
      {"attention", 2, 1280, 800},
      {"empty", 3, 1280, 800},
      {"queue", 4, 1280, 800},
      {"device", 5, 1280, 800},
      {"discovery", 6, 1280, 800},
      {"print", 7, 1280, 800},
      {"print-narrow", 7, 520, 820},
      {"scan", 8, 1280, 800},
      {"scan-result", 9, 1280, 800},
      {"scan-result-narrow", 9, 520, 820},
      {"history", 10, 1280, 800},
      {"diagnostics", 11, 1280, 800},
      {"service-error", 12, 1280, 800},
      {"service-error-narrow", 12, 520, 820},
      {"discovery-narrow", 6, 520, 820},
      {"discovery-address", 13, 1280, 800},
      {"scan-straightened", 14, 1280, 800},
      {"Print", 0, 1280, 800},
      {"print ", 0, 1280, 800},
      {"", 0, 1280, 800},
      {"Narrow", 0, 1280, 800},
      {std::string("print\0", 6), 0, 1280, 800},
  };
  Rig rig;
  auto record = app::make_launch_record([&rig] { return rig.collaborators(); });
  for (const auto& c : table) {
    // Quoting makes empty names and trailing spaces visible in a failure message.
    const std::string label = c.name ? "'" + *c.name + "'" : "none";
    EXPECT_EQ(fixtures::fixture_state(c.name), c.state) << label;
    const auto size = record.window_size(vimo_ui::launch::LaunchContext{c.name});
    EXPECT_EQ(size.width, c.width) << label;
    EXPECT_EQ(size.height, c.height) << label;
  }
}

// Each preview root must come up with no snapshot and no refresh pending, drawing the named
// screen. For example, "empty" draws "first-run" and "diagnostics" draws "device-help".
TEST(Launch, PreviewRootsShowTheirScreenWithoutTouchingTheService) {
  Rig rig;
  auto record = app::make_launch_record([&rig] { return rig.collaborators(); });
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"active", "dashboard"},        {"empty", "first-run"},     {"queue", "queue"},
      {"device", "printer"},          {"discovery", "discovery"}, {"print", "print"},
      {"scan-result-narrow", "scan"}, {"history", "history"},     {"diagnostics", "device-help"},
      {"service-error", "dashboard"}, {"narrow", "dashboard"},    {"scan-straightened", "scan"}};
  for (const auto& [name, screen] : expected) {
    auto result = record.preview(vimo_ui::launch::LaunchContext{name});
    ASSERT_TRUE(result.root) << name;
    auto& root = static_cast<surface::Pagora&>(*result.root);
    EXPECT_FALSE(root.snapshot.has_value()) << name;
    EXPECT_FALSE(root.pending_refresh.has_value()) << name;
    EXPECT_EQ(screen_name(*root.view), screen) << name;
    EXPECT_FALSE(result.title.has_value());
    // Pressing a fixture's button reaches nobody.
    for (const auto* b : vimo_ui::testing::buttons(*root.view)) b->press();
    vimo_ui::UpdateContext cx;
    EXPECT_FALSE(root.update(cx)) << name;
  }
  // Across all the previews, no print call was made and no worker was started.
  EXPECT_TRUE(rig.printing->calls().empty());
  EXPECT_TRUE(rig.workers->names.empty());
}

TEST(Fixtures, TheScanFixturesShowBothModesOfTheScanScreen) {
  using vimo_ui::testing::has_text;
  // State 8 is the capture mode. Of its six toggle groups the first has index 1 chosen and the
  // rest index 0.
  const auto capture = fixtures::fixture_screen(8);
  for (const char* t : {"Scan a document", "No pages captured yet", "Selected: Studio scanner", "Scan page"}) {
    EXPECT_TRUE(has_text(*capture, t)) << t;
  }
  const auto groups = vimo_ui::testing::find_all<vimo_ui::ToggleGroup>(*capture);
  ASSERT_EQ(groups.size(), 6u);
  EXPECT_EQ(groups[0]->cell->get(), 1u);
  for (std::size_t i = 1; i < groups.size(); ++i) EXPECT_EQ(groups[i]->cell->get(), 0u) << i;

  // State 9 is the review mode.
  const auto review = fixtures::fixture_screen(9);
  for (const char* t :
       {"Scanned document", "Page 1 of 1", "Portrait page", "Reading text as English", "Recognized 8 words.",
        "Page 1 selected · 1 page total", "Travel receipt\nCoffee and breakfast  \u20ac12.40\nMonday, 7 September"}) {
    EXPECT_TRUE(has_text(*review, t)) << t;
  }
  const auto editors = vimo_ui::testing::find_all<vimo_ui::ImageCropEditor>(*review);
  ASSERT_EQ(editors.size(), 1u);
  EXPECT_EQ(editors[0]->width, 320u);
  EXPECT_EQ(editors[0]->height, 440u);
  // 320 × 440 pixels at four bytes each is 563,200 bytes. The crop selection starts as the
  // default, empty one.
  EXPECT_EQ(editors[0]->rgba->size(), 320u * 440u * 4u);
  EXPECT_EQ(editors[0]->cell->get(), vimo_ui::CropSelection{});
}

// The page a capture straightened: level now, its uncovered corners the paper's cream.
TEST(Fixtures, TheStraightenedPageIsLevelAndItsCornersArePaper) {
  // The state is looked up by name rather than by its number, 14.
  const auto review = fixtures::fixture_screen(fixtures::fixture_state("scan-straightened"));
  const auto editors = vimo_ui::testing::find_all<vimo_ui::ImageCropEditor>(*review);
  ASSERT_EQ(editors.size(), 1u);
  const auto& e = *editors[0];
  ASSERT_EQ(e.rgba->size(), std::size_t{e.width} * e.height * 4);
  // page_skew finding no skew is how "level" is checked.
  EXPECT_EQ(ocr::page_skew({e.width, e.height, ocr::PixelFormat::Rgba8, *e.rgba, 0}), std::nullopt);
  const auto askew = fixtures::sample_straightened_page();
  EXPECT_NE(askew.encoded, nullptr);
  // Index 0 is the top-left pixel and width × height − 1 the bottom-right. Only the three colour
  // bytes are compared, not alpha.
  for (const std::size_t at : {std::size_t{0}, std::size_t{e.width} * e.height - 1}) {
    EXPECT_EQ((std::array{(*e.rgba)[4 * at], (*e.rgba)[4 * at + 1], (*e.rgba)[4 * at + 2]}),
              (std::array<std::uint8_t, 3>{247, 240, 222}))
        << at;
  }
}

// Building the live root must start exactly one worker, the refresh.
TEST(Launch, LiveConstructorStartsTheFirstRefresh) {
  Rig rig;
  auto record = app::make_launch_record([&rig] { return rig.collaborators(); });
  auto root = record.live();
  EXPECT_EQ(root->type_name(), "pagora::surface::Pagora");
  EXPECT_EQ(rig.workers->names, std::vector<std::string>{"vimo-pagora-refresh"});
}

// For both sizes, the toggle's cell reads on while root.print.two_sided reads off. So the
// fixture's tree holds its own cell, not the root's.
TEST(Fixtures, PrintShowsThePreviewPictureAndTwoSidedOnWhileTheRootsCellStaysOff) {
  Rig rig;
  auto record = app::make_launch_record([&rig] { return rig.collaborators(); });
  for (const std::string name : {"print", "print-narrow"}) {
    auto result = record.preview(vimo_ui::launch::LaunchContext{name});
    ASSERT_TRUE(result.root) << name;
    auto& root = static_cast<surface::Pagora&>(*result.root);
    const auto images = vimo_ui::testing::find_all<vimo_ui::Image>(*root.view);
    ASSERT_EQ(images.size(), 1u) << name;
    EXPECT_EQ(images[0]->width, 320u);
    EXPECT_EQ(images[0]->height, 420u);
    EXPECT_EQ(*images[0]->rgba, *fixtures::sample_preview_picture().rgba) << name;
    EXPECT_EQ(images[0]->label, "Preview of Travel itinerary.pdf");
    const auto toggles = vimo_ui::testing::find_all<vimo_ui::Toggle>(*root.view);
    ASSERT_EQ(toggles.size(), 1u) << name;
    EXPECT_TRUE(toggles[0]->cell->get()) << name;
    EXPECT_FALSE(root.print.two_sided->get()) << name;
    EXPECT_EQ(vimo_ui::testing::find_all<vimo_ui::NumberInput>(*root.view).at(0)->cell->get(), 1.0);
    const auto choice = vimo_ui::testing::find_all<vimo_ui::Dropdown>(*root.view).at(0);
    EXPECT_EQ(choice->selected, "Studio_printer") << name;
    EXPECT_EQ(vimo_ui::testing::buttons_with_id(*root.view, "pagora.print.submit").size(), 1u) << name;
  }
}

TEST(Fixtures, SamplePicturesFollowTheirDrawingRules) {
  const auto preview = fixtures::sample_preview_picture();
  ASSERT_EQ(preview.rgba->size(), 320u * 420u * 4u);
  // Gives the four bytes of pixel (x, y) in a w-wide RGBA buffer. For example, (24, 87) at width
  // 320 starts at (87 × 320 + 24) × 4 = 111,456.
  auto at = [&](const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * w + x) * 4;
    return std::array<int, 4>{px[i], px[i + 1], px[i + 2], px[i + 3]};
  };
  EXPECT_EQ(at(*preview.rgba, 320, 0, 0), (std::array<int, 4>{248, 248, 246, 255}));
  EXPECT_EQ(at(*preview.rgba, 320, 24, 87), (std::array<int, 4>{44, 91, 162, 255}));
  // Column 265 on row 126 still has the drawn colour, while column 266 already has the top-left
  // pixel's colour. This pins exactly where the drawn run ends.
  EXPECT_EQ(at(*preview.rgba, 320, 28 + 237, 126), (std::array<int, 4>{54, 59, 68, 255}));
  EXPECT_EQ(at(*preview.rgba, 320, 28 + 238, 126), (std::array<int, 4>{248, 248, 246, 255}));
  const auto page = fixtures::sample_scanned_page();
  ASSERT_EQ(page.picture.rgba->size(), 320u * 440u * 4u);
  EXPECT_EQ(page.picture.width, page.width);
  // The sample page carries pixels but no encoded bytes.
  EXPECT_TRUE(page.encoded->empty());
  const auto& px = *page.picture.rgba;
  EXPECT_EQ(at(px, 320, 30, 328), (std::array<int, 4>{224, 235, 255, 255}));  // box before border
  EXPECT_EQ(at(px, 320, 0, 0), (std::array<int, 4>{196, 198, 202, 255}));
  EXPECT_EQ(at(px, 320, 34, 94), (std::array<int, 4>{45, 51, 65, 255}));
  // Rows 94 and 95 of column 34 differ, which pins the row where the drawn colour stops.
  EXPECT_EQ(at(px, 320, 34, 95), (std::array<int, 4>{250, 248, 243, 255}));
}

}  // namespace
}  // namespace pagora::testing
