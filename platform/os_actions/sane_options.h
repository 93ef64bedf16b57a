// Choosing the value of each scan option from what a scanner's backend
// offers: plain functions of the backend's allowed values and the program's
// ScanOptions, with no libsane call. Backends name the same setting in their
// own words ("Color", "24bit Color", "RGB"), so values are matched by meaning.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "os_actions/printing.h"

namespace os_actions::printing::sane {

// The backend's value for a colour mode, from its own list; absent when it
// offers nothing close. Text prefers a black-and-white mode and falls back to
// grey (then scanned at depth 1).
std::optional<std::string> choose_mode(const std::vector<std::string>& allowed, ColourMode colour_mode);

// The backend's value for a paper source; a missing two-sided source falls
// back to the feeder, a missing feeder to the flatbed; absent when nothing
// fits (the backend's default is kept).
std::optional<std::string> choose_source(const std::vector<std::string>& allowed, PaperSource source);

// The allowed value nearest to `wanted` (the larger one on a tie), from a
// list, or from a range with an optional step (0 = any).
double nearest_in_list(const std::vector<double>& allowed, double wanted);
double nearest_in_range(double min, double max, double step, double wanted);

struct Range {
  double min = 0;
  double max = 0;
  double step = 0;  // 0: any value between
};

// What a backend allows for one option, read from its descriptor: a list of
// words, a list of numbers, a range, or (all empty) anything.
struct Allowed {
  std::vector<std::string> words = {};
  std::vector<double> numbers = {};
  std::optional<Range> range = {};
};

// A value to set: one of the backend's words, or a number (set as an integer
// or a fixed-point value, as the option is).
using Value = std::variant<std::string, double>;

// The values set before this option, by option name: one choice may depend
// on another (the depth on the mode).
using Chosen = std::map<std::string, Value, std::less<>>;

// One scan option: its name among the backend's options, and how its value is
// chosen. Absent keeps the backend's own value.
struct OptionMatcher {
  std::string_view name;
  std::optional<Value> (*choose)(const Allowed& allowed, const ScanOptions& options, const Chosen& earlier);
};

// The matchers, one per option.
std::optional<Value> match_source(const Allowed& allowed, const ScanOptions& options, const Chosen& earlier);
std::optional<Value> match_mode(const Allowed& allowed, const ScanOptions& options, const Chosen& earlier);
// Depth 1 when text is scanned in a grey mode, else 8; only a depth the
// backend lists, since a depth outside its list would be refused or rounded.
std::optional<Value> match_depth(const Allowed& allowed, const ScanOptions& options, const Chosen& earlier);
std::optional<Value> match_resolution(const Allowed& allowed, const ScanOptions& options, const Chosen& earlier);

// Every option the program sets, in the order it sets them: the source
// first, as it can change which modes and resolutions are offered, and the
// depth after the mode it depends on.
std::span<const OptionMatcher> option_matchers();

}  // namespace os_actions::printing::sane
