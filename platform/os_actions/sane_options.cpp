// Matching the program's scan options to each backend's own values.
#include "os_actions/sane_options.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace os_actions::printing::sane {
namespace {

// Picks each scan option's value from what a backend allows. Words are lowercased and tried
// against ordered tests, and numbers are snapped to the nearest allowed value. option_matchers
// gives four matchers, each handed the values chosen before it in a Chosen map; that is how the
// depth sees which mode was picked. A matcher that answers nothing leaves the backend's own value
// in place.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

using Test = std::function<bool(const std::string&)>;

// The first allowed value passing the earliest test in `tests`.
std::optional<std::string> first_match(const std::vector<std::string>& allowed, const std::vector<Test>& tests) {
  // Tests form the outer loop, so an earlier test beats an earlier value. With allowed {"24bit
  // Color", "Color"} and the colour tests, is("color") finds "Color" before has("color") would
  // reach "24bit Color". The value returned keeps its original case.
  for (const Test& test : tests)
    for (const auto& value : allowed)
      if (test(lower(value))) return value;
  return std::nullopt;
}

Test is(std::string_view word) {
  return [w = std::string(word)](const std::string& v) { return v == w; };
}
Test has(std::string_view word) {
  return [w = std::string(word)](const std::string& v) { return v.find(w) != std::string::npos; };
}

// Matches inside longer words too: lowercased "adf duplex" and "two-sided" both pass.
bool two_sided_word(const std::string& v) {
  return v.find("duplex") != std::string::npos || v.find("both") != std::string::npos ||
         v.find("two") != std::string::npos;
}

std::optional<Value> word(std::optional<std::string> chosen) {
  if (!chosen) return std::nullopt;
  return Value(std::move(*chosen));
}

}  // namespace

std::optional<std::string> choose_mode(const std::vector<std::string>& allowed, ColourMode colour_mode) {
  const std::vector<Test> colour = {is("color"), is("colour"), has("color"), has("colour"), is("rgb")};
  const std::vector<Test> grey = {is("gray"), is("grey"), has("gray"), has("grey")};
  switch (colour_mode) {
    case ColourMode::Colour: return first_match(allowed, colour);
    case ColourMode::Grayscale: return first_match(allowed, grey);
    case ColourMode::Text: {
      // Black-and-white words are tried first, and grey only when none of them matches.
      if (auto bw = first_match(allowed, {is("lineart"), has("lineart"), is("binary"), has("black"), has("halftone")}))
        return bw;
      return first_match(allowed, grey);
    }
  }
  // Reached only for a ColourMode outside the cases above.
  return std::nullopt;
}

std::optional<std::string> choose_source(const std::vector<std::string>& allowed, PaperSource source) {
  const auto flatbed = [&] { return first_match(allowed, {has("flatbed"), is("normal"), is("fb"), has("platen")}); };
  const auto feeder = [&] {
    // A feeder word that also mentions duplex, both, two or back is skipped, so a one-sided feeder
    // is not confused with a two-sided or back-side source.
    return first_match(allowed, {[](const std::string& v) {
                         return (v.find("adf") != std::string::npos || v.find("feeder") != std::string::npos) &&
                                !two_sided_word(v) && v.find("back") == std::string::npos;
                       }});
  };
  switch (source) {
    case PaperSource::Flatbed: return flatbed();
    case PaperSource::Feeder: {
      if (auto f = feeder()) return f;
      return flatbed();
    }
    case PaperSource::TwoSided: {
      // Absent only when there is no two-sided word, no feeder and no flatbed word either.
      if (auto d = first_match(allowed, {two_sided_word})) return d;
      if (auto f = feeder()) return f;
      return flatbed();
    }
  }
  return std::nullopt;
}

double nearest_in_list(const std::vector<double>& allowed, double wanted) {
  // With no list, the wanted value is returned unchanged.
  if (allowed.empty()) return wanted;
  double best = allowed.front();
  for (double v : allowed) {
    const double d = std::abs(v - wanted), bd = std::abs(best - wanted);
    // On equal distance the larger value wins: allowed {150, 300} with 225 wanted gives 300.
    if (d < bd || (d == bd && v > best)) best = v;
  }
  return best;
}

double nearest_in_range(double min, double max, double step, double wanted) {
  // Reversed bounds are swapped before clamping.
  if (max < min) std::swap(min, max);
  double v = std::clamp(wanted, min, max);
  if (step > 0) {
    // Snaps to the step grid that starts at min. With min 50, max 600, step 100 and 640 wanted,
    // the value is clamped to 600, and 5.5 steps round to 6, giving 650. That is above max, so the
    // result is 550.
    v = min + std::round((v - min) / step) * step;
    if (v > max) v -= step;
  }
  return v;
}

std::optional<Value> match_source(const Allowed& allowed, const ScanOptions& options, const Chosen&) {
  return word(choose_source(allowed.words, options.source));
}

std::optional<Value> match_mode(const Allowed& allowed, const ScanOptions& options, const Chosen&) {
  return word(choose_mode(allowed.words, options.colour_mode));
}

std::optional<Value> match_depth(const Allowed& allowed, const ScanOptions& options, const Chosen& earlier) {
  // A grey mode chosen for text stands in for a missing black-and-white one.
  bool text_in_grey = false;
  // Only in Text mode, and only when the mode was set earlier as a word. choose_mode on that one
  // name tells whether it is a grey mode.
  if (const auto mode = earlier.find(SANE_NAME_SCAN_MODE);
      mode != earlier.end() && options.colour_mode == ColourMode::Text)
    if (const auto* name = std::get_if<std::string>(&mode->second))
      text_in_grey = choose_mode({*name}, ColourMode::Grayscale).has_value();
  const double depth = text_in_grey ? 1 : 8;
  // Compared exactly against the listed numbers; a backend giving only a range has no numbers, so
  // no depth is set.
  if (std::find(allowed.numbers.begin(), allowed.numbers.end(), depth) == allowed.numbers.end()) return std::nullopt;
  return Value(depth);
}

std::optional<Value> match_resolution(const Allowed& allowed, const ScanOptions& options, const Chosen&) {
  const double wanted = options.resolution_dpi;
  // A list takes precedence over a range. With neither, any value is allowed, so the wanted dpi is
  // set as is.
  if (!allowed.numbers.empty()) return Value(nearest_in_list(allowed.numbers, wanted));
  if (allowed.range)
    return Value(nearest_in_range(allowed.range->min, allowed.range->max, allowed.range->step, wanted));
  return Value(wanted);
}

std::span<const OptionMatcher> option_matchers() {
  // match_depth looks up the scan mode in the values chosen earlier, so placing depth before mode
  // would leave text_in_grey false.
  static constexpr std::array<OptionMatcher, 4> matchers = {{
      {SANE_NAME_SCAN_SOURCE, match_source},
      {SANE_NAME_SCAN_MODE, match_mode},
      {SANE_NAME_BIT_DEPTH, match_depth},
      {SANE_NAME_SCAN_RESOLUTION, match_resolution},
  }};
  return matchers;
}

}  // namespace os_actions::printing::sane
