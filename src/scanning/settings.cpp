// The page settings' table and what each choice means.
#include "scanning/settings.h"

#include <utility>

namespace pagora::scanning {

namespace {

using os_actions::printing::ColourMode;
using os_actions::printing::PaperSource;

// Picks the entry at `index`, or `fallback` outside the table.
template <class T, std::size_t N>
T pick(const std::array<T, N>& values, std::uint32_t index, T fallback) {
  // Returns the entry at `index` when it lies inside the table, else `fallback`, so a stray index
  // never reads past the array: index 1 in kResolutions gives 300, while index 3 gives whatever
  // fallback the caller passed.
  return index < N ? values[index] : fallback;
}

// Each label array runs parallel to its value array, so label i names value i: the Resolution
// row's initial index 1 shows "300 dpi" and applies 300.
constexpr std::array<std::string_view, 3> kResolutionLabels = {"150 dpi", "300 dpi", "600 dpi"};
constexpr std::array<std::uint16_t, 3> kResolutions = {150, 300, 600};

constexpr std::array<std::string_view, 3> kColourLabels = {"Color", "Grayscale", "Text"};
constexpr std::array kColours = {ColourMode::Colour, ColourMode::Grayscale, ColourMode::Text};

constexpr std::array<std::string_view, 3> kSourceLabels = {"Flatbed", "Feeder", "Two-sided"};
constexpr std::array kSources = {PaperSource::Flatbed, PaperSource::Feeder, PaperSource::TwoSided};

// A batch of sheets may leave out the pages it judges blank.
constexpr std::array<std::string_view, 2> kBlankLabels = {"Keep blank pages", "Skip blank pages"};

// A page scanned askew may be turned level before it is kept.
constexpr std::array<std::string_view, 2> kAngleLabels = {"Keep as scanned", "Straighten pages"};

// The language name from this table is what ends up in a request's language_name, and
// language_code maps such a name back to its code.
struct Language {
  std::string_view code;
  std::string_view name;  // the English name a page keeps
};
// Must line up with kLanguageLabels entry by entry, since the control shows label i and applying
// choice i takes kLanguages[i]. The static_assert below checks only that the two tables have the
// same length, not their order.
constexpr std::array<Language, 4> kLanguages = {Language{"eng", "English"}, Language{"deu", "German"},
                                                Language{"fra", "French"}, Language{"spa", "Spanish"}};
static_assert(kLanguages.size() == kLanguageLabels.size());

// Each fallback passed to pick matches the value of the row's initial index, so a stray index
// gives the same request as a fresh start: Resolution falls back to 300, which is also what
// initial 1 picks.
constexpr std::array<SettingRow, kSettingCount> kRows = {{
    {Setting::Resolution, "pagora.scan.resolution", "Quality", kResolutionLabels, 1,
     [](std::uint32_t i, ScanRequest& r) { r.options.resolution_dpi = pick(kResolutions, i, std::uint16_t{300}); }},
    {Setting::Colour, "pagora.scan.color", "Appearance", kColourLabels, 0,
     [](std::uint32_t i, ScanRequest& r) { r.options.colour_mode = pick(kColours, i, ColourMode::Colour); }},
    {Setting::Source, "pagora.scan.source", "Paper source", kSourceLabels, 0,
     [](std::uint32_t i, ScanRequest& r) { r.options.source = pick(kSources, i, PaperSource::Flatbed); }},
    {Setting::Language, "pagora.scan.language", "Text language", kLanguageLabels, 0,
     [](std::uint32_t i, ScanRequest& r) {
       // An index outside the table selects English, the first entry.
       const Language& language = pick(kLanguages, i, kLanguages[0]);
       r.language_code = language.code;
       r.language_name = language.name;
     }},
    {Setting::BlankPages, "pagora.scan.blank-pages", "Blank pages", kBlankLabels, 0,
     [](std::uint32_t i, ScanRequest& r) { r.skip_blank = i == 1; }},
    {Setting::Straighten, "pagora.scan.straighten", "Page angle", kAngleLabels, 0,
     [](std::uint32_t i, ScanRequest& r) { r.straighten = i == 1; }},
}};

// Runs at compile time. Both setting_row and the SettingCells index rely on row i holding Setting
// i, so a reordered table fails the build instead of mixing up the controls.
constexpr bool rows_in_setting_order() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].setting) != i) return false;
  }
  return true;
}
static_assert(rows_in_setting_order(), "row i must be Setting i: the cells are found by setting");

}  // namespace

std::span<const SettingRow> setting_rows() { return kRows; }

// Indexes kRows directly by the enum's value; this is correct only because of the order check
// above.
const SettingRow& setting_row(Setting setting) { return kRows[static_cast<std::size_t>(setting)]; }

ScanRequest scan_request(std::string scanner_id, const SettingChoices& choices) {
  ScanRequest request;
  request.scanner_id = std::move(scanner_id);
  // choices[i] is applied by row i; both are in Setting order. Each row writes only its own fields
  // of the request, so the order rows apply in does not change the result.
  for (std::size_t i = 0; i < kRows.size(); ++i) kRows[i].apply(choices[i], request);
  return request;
}

SettingCells::SettingCells() {
  // Every cell starts at its row's initial index; the Resolution cell starts at 1, so a first scan
  // asks for 300 dpi.
  for (std::size_t i = 0; i < kRows.size(); ++i) cells_[i] = vimo_ui::local_state<std::uint32_t>(kRows[i].initial);
}

SettingChoices SettingCells::read() const {
  SettingChoices choices{};
  for (std::size_t i = 0; i < cells_.size(); ++i) choices[i] = cells_[i]->get();
  return choices;
}

// Searches by the English name a page keeps, not by the shown label: "Deutsch" matches no entry
// and gives "eng", the same as an empty or unknown name.
std::string_view language_code(std::string_view language_name) {
  for (const auto& language : kLanguages) {
    if (language.name == language_name) return language.code;
  }
  return "eng";
}

}  // namespace pagora::scanning
