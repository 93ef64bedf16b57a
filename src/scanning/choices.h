// The four scan choices: the labels their segmented controls show, and what
// each index means to the scanning service and the text recogniser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/scan_page.h"

namespace pagora::scanning {

inline constexpr std::array<std::string_view, 3> kResolutionLabels = {"150 dpi", "300 dpi", "600 dpi"};
inline constexpr std::array<std::string_view, 3> kColourLabels = {"Color", "Grayscale", "Text"};
inline constexpr std::array<std::string_view, 3> kSourceLabels = {"Flatbed", "Feeder", "Two-sided"};
inline constexpr std::array<std::string_view, 4> kLanguageLabels = {"English", "Deutsch", "Français", "Español"};

// The indices the controls hold. An index outside a table falls back to that
// table's default (300 dpi, colour, flatbed, English), so a stale or foreign
// write can never make an unusable request.
struct ScanChoices {
  std::uint32_t resolution = 1;
  std::uint32_t colour = 0;
  std::uint32_t source = 0;
  std::uint32_t language = 0;
};

ScanRequest scan_request(std::string scanner_id, const ScanChoices& choices);

// The recogniser's code for a page's language name: "German" → "deu",
// "French" → "fra", "Spanish" → "spa", anything else → "eng".
std::string_view language_code(std::string_view language_name);

}  // namespace pagora::scanning
