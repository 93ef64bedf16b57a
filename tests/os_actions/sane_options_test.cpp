// Choosing each backend's option values, alone and one after another as a
// scan sets them.
#include <gtest/gtest.h>

#include <map>

#include "os_actions/sane_options.h"

namespace os_actions::printing::sane {
namespace {

TEST(ChooseMode, EachBackendsOwnWords) {
  struct Row {
    std::vector<std::string> allowed;
    std::uint8_t mode;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {{"Gray", "Color"}, 0, "Color"},
      {{"Gray", "Color"}, 1, "Gray"},
      {{"Gray", "Color"}, 2, "Gray"},  // no black-and-white mode: grey, then depth 1
      {{"Lineart", "Halftone", "Gray", "Color"}, 2, "Lineart"},
      {{"Binary", "Gray", "Color"}, 2, "Binary"},
      {{"Black & White", "Grayscale", "24bit Color"}, 2, "Black & White"},
      {{"Black & White", "Grayscale", "24bit Color"}, 1, "Grayscale"},
      {{"Black & White", "Grayscale", "24bit Color"}, 0, "24bit Color"},
      {{"Color Halftone", "Color"}, 0, "Color"},  // the exact word wins over a longer one
      {{"Gray"}, 0, std::nullopt},
      {{"Gray", "Color"}, 7, std::nullopt},
  };
  for (const Row& r : rows)
    EXPECT_EQ(choose_mode(r.allowed, static_cast<ColourMode>(r.mode)), r.expected) << int(r.mode);
}

TEST(ChooseSource, FallsBackSensibly) {
  struct Row {
    std::vector<std::string> allowed;
    std::uint8_t source;
    std::optional<std::string> expected;
  };
  const std::vector<std::string> test_backend = {"Flatbed", "Automatic Document Feeder"};
  const std::vector<std::string> duplex = {"Flatbed", "ADF Front", "ADF Back", "ADF Duplex"};
  const Row rows[] = {
      {test_backend, 0, "Flatbed"},
      {test_backend, 1, "Automatic Document Feeder"},
      {test_backend, 2, "Automatic Document Feeder"},  // no duplex: the feeder
      {duplex, 1, "ADF Front"},
      {duplex, 2, "ADF Duplex"},
      {{"Flatbed"}, 1, "Flatbed"},
      {{"Flatbed"}, 2, "Flatbed"},
      {{"Normal", "ADF"}, 0, "Normal"},
      {{"Transparency Adapter"}, 0, std::nullopt},  // keep the backend's default
  };
  for (const Row& r : rows)
    EXPECT_EQ(choose_source(r.allowed, static_cast<PaperSource>(r.source)), r.expected) << int(r.source);
}

TEST(Resolution, NearestAllowedValue) {
  EXPECT_EQ(nearest_in_list({75, 100, 200, 600, 1200}, 300), 200);
  EXPECT_EQ(nearest_in_list({100, 200, 400}, 300), 400);  // a tie takes the finer one
  EXPECT_EQ(nearest_in_list({150, 300, 600}, 600), 600);
  EXPECT_EQ(nearest_in_range(1, 1200, 1, 300), 300);
  EXPECT_EQ(nearest_in_range(50, 400, 0, 600), 400);
  EXPECT_EQ(nearest_in_range(75, 4800, 25, 310), 300);
  EXPECT_EQ(nearest_in_range(100, 900, 300, 900), 700);  // steps never pass the maximum
}

// The matchers run over a backend's options in the table's order, the way a
// scan sets them: what each option ends up set to.
std::map<std::string, Value, std::less<>> set_in_order(const std::map<std::string, Allowed, std::less<>>& backend,
                                                       const ScanOptions& options) {
  Chosen chosen;
  for (const OptionMatcher& m : option_matchers()) {
    const auto option = backend.find(m.name);
    if (option == backend.end()) continue;
    if (auto value = m.choose(option->second, options, chosen)) chosen.emplace(m.name, *value);
  }
  return chosen;
}

TEST(OptionMatchers, EachOptionOfABackendInTurn) {
  // SANE's test backend: no black-and-white mode, depth in a list,
  // resolution as a range.
  const std::map<std::string, Allowed, std::less<>> test_backend = {
      {"source", {.words = {"Flatbed", "Automatic Document Feeder"}}},
      {"mode", {.words = {"Gray", "Color"}}},
      {"depth", {.numbers = {1, 8, 16}}},
      {"resolution", {.range = Range{1, 1200, 0}}},
  };
  // A document scanner: a lineart mode, resolutions from a list, no depth.
  const std::map<std::string, Allowed, std::less<>> office = {
      {"source", {.words = {"Flatbed", "ADF Front", "ADF Duplex"}}},
      {"mode", {.words = {"Lineart", "Gray", "Color"}}},
      {"resolution", {.numbers = {100, 200, 400}}},
  };
  const std::map<std::string, Allowed, std::less<>> bitmap_modes = {
      {"mode", {.words = {"Lineart", "Gray", "Color"}}},
      {"depth", {.numbers = {1, 8}}},
      {"resolution", {.numbers = {300}}},
  };
  // Depth offered only as a range, and a resolution without any constraint.
  const std::map<std::string, Allowed, std::less<>> loose = {
      {"mode", {.words = {"Gray"}}},
      {"depth", {.range = Range{1, 16, 0}}},
      {"resolution", {}},
  };
  struct Row {
    const char* what;
    const std::map<std::string, Allowed, std::less<>>& backend;
    ScanOptions options;
    std::map<std::string, Value, std::less<>> expected;
  };
  const Row rows[] = {
      {"colour at 300 dpi",
       test_backend,
       {.resolution_dpi = 300, .colour_mode = ColourMode::Colour},
       {{"source", "Flatbed"}, {"mode", "Color"}, {"depth", 8.0}, {"resolution", 300.0}}},
      {"text without a black-and-white mode: grey at depth 1",
       test_backend,
       {.resolution_dpi = 150, .colour_mode = ColourMode::Text, .source = PaperSource::Feeder},
       {{"source", "Automatic Document Feeder"}, {"mode", "Gray"}, {"depth", 1.0}, {"resolution", 150.0}}},
      {"text in a black-and-white mode: depth 8, as the mode itself gives one bit",
       bitmap_modes,
       {.colour_mode = ColourMode::Text},
       {{"mode", "Lineart"}, {"depth", 8.0}, {"resolution", 300.0}}},
      {"lineart, two-sided, nearest listed resolution",
       office,
       {.resolution_dpi = 300, .colour_mode = ColourMode::Text, .source = PaperSource::TwoSided},
       {{"source", "ADF Duplex"}, {"mode", "Lineart"}, {"resolution", 400.0}}},
      {"a depth outside any list is left alone; any resolution taken as asked",
       loose,
       {.resolution_dpi = 600, .colour_mode = ColourMode::Text},
       {{"mode", "Gray"}, {"resolution", 600.0}}},
      {"no colour mode offered: the backend's own",
       loose,
       {.resolution_dpi = 150, .colour_mode = ColourMode::Colour},
       {{"resolution", 150.0}}},
  };
  for (const Row& r : rows) EXPECT_EQ(set_in_order(r.backend, r.options), r.expected) << r.what;
}

}  // namespace
}  // namespace os_actions::printing::sane
