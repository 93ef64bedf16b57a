// The page settings of the capture screen, as one table: each row names its
// control, its heading and segment labels, and what each choice means to the
// scanning service or the text recogniser. The screen draws the rows, the
// session keeps one cell per row, and a scan request is made by letting
// every row write its choice. A new setting is one row here (plus, when the
// scanner must hear of it, its field in the service's options and the
// matcher that finds the scanner's own value).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/scan_page.h"
#include "vimo_ui/local_state.h"

namespace pagora::scanning {

enum class Setting : std::uint8_t { Resolution, Colour, Source, Language, BlankPages, Straighten };
inline constexpr std::size_t kSettingCount = 6;

struct SettingRow {
  Setting setting;
  std::string_view control_id;  // "pagora.scan.resolution"; automation selects with ".select" added
  std::string_view heading;     // the body text above the segments
  std::span<const std::string_view> labels;
  std::uint32_t initial = 0;  // the index shown when the program starts
  // Writes the meaning of the choice at `index` into `request`. An index
  // outside the labels (a stale or foreign write to the cell) takes the
  // row's fallback, so no write can make an unusable request.
  void (*apply)(std::uint32_t index, ScanRequest& request) = nullptr;
};

// Every row, in the order the screen shows them; row i is Setting i.
std::span<const SettingRow> setting_rows();
const SettingRow& setting_row(Setting setting);

// The index each row's control holds, in row order.
using SettingChoices = std::array<std::uint32_t, kSettingCount>;

ScanRequest scan_request(std::string scanner_id, const SettingChoices& choices);

// The cells the segmented controls write, one per row, made once and kept
// for the life of the program so that a choice survives every rebuild.
class SettingCells {
 public:
  SettingCells();
  const vimo_ui::LocalState<std::uint32_t>& operator[](Setting setting) const {
    return cells_[static_cast<std::size_t>(setting)];
  }
  // The choices as they are now: a scan reads them when it starts.
  SettingChoices read() const;

 private:
  std::array<vimo_ui::LocalState<std::uint32_t>, kSettingCount> cells_;
};

// The language labels the screen shows and the names pages keep.
inline constexpr std::array<std::string_view, 4> kLanguageLabels = {"English", "Deutsch", "Français", "Español"};

// The recogniser's code for a page's language name: "German" → "deu",
// "French" → "fra", "Spanish" → "spa", anything else → "eng".
std::string_view language_code(std::string_view language_name);

}  // namespace pagora::scanning
