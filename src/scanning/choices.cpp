// The choice tables and their fallbacks.
#include "scanning/choices.h"

namespace pagora::scanning {

namespace {

struct Language {
  std::string_view code;
  std::string_view name;
};
// The order must match kLanguageLabels: index 1 is "deu", shown as "Deutsch". The names here are
// the English ones that language_code looks up.
constexpr std::array<Language, 4> kLanguages = {Language{"eng", "English"}, Language{"deu", "German"},
                                                Language{"fra", "French"}, Language{"spa", "Spanish"}};
// Index 1 is 300 dpi, the default ScanChoices holds.
constexpr std::array<std::uint16_t, 3> kResolutions = {150, 300, 600};

}  // namespace

ScanRequest scan_request(std::string scanner_id, const ScanChoices& choices) {
  ScanRequest request;
  request.scanner_id = std::move(scanner_id);
  // An index past the table, e.g. 7, gives 300 dpi rather than reading beyond the array.
  request.options.resolution_dpi = choices.resolution < kResolutions.size() ? kResolutions[choices.resolution] : 300;
  using os_actions::printing::ColourMode;
  using os_actions::printing::PaperSource;
  constexpr std::array kColours = {ColourMode::Colour, ColourMode::Grayscale, ColourMode::Text};
  constexpr std::array kSources = {PaperSource::Flatbed, PaperSource::Feeder, PaperSource::TwoSided};
  request.options.colour_mode = choices.colour < kColours.size() ? kColours[choices.colour] : ColourMode::Colour;
  request.options.source = choices.source < kSources.size() ? kSources[choices.source] : PaperSource::Flatbed;
  // An out-of-range language falls back to the first entry, English.
  const Language& language = choices.language < kLanguages.size() ? kLanguages[choices.language] : kLanguages[0];
  request.language_code = language.code;
  request.language_name = language.name;
  return request;
}

std::string_view language_code(std::string_view language_name) {
  for (const auto& language : kLanguages) {
    if (language.name == language_name) return language.code;
  }
  // The match is on the English names, so language_code("Deutsch") also gives "eng".
  return "eng";
}

}  // namespace pagora::scanning
