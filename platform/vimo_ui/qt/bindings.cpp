// The table of bindings, keyed by kind.
#include "vimo_ui/qt/binding.h"

namespace vimo_ui::qt {

const Binding& binding_for(Kind kind) {
  // Every kind has exactly one binding; without a default the compiler
  // names a kind that has none.
  switch (kind) {
    case Kind::Custom: return custom_binding;
    case Kind::Column: return column_binding;
    case Kind::Row: return row_binding;
    case Kind::Container: return container_binding;
    case Kind::Spacer: return spacer_binding;
    case Kind::Scrollable: return scrollable_binding;
    case Kind::Card: return card_binding;
    case Kind::CardGrid: return card_grid_binding;
    case Kind::Banner: return banner_binding;
    case Kind::Button: return button_binding;
    case Kind::Text: return text_binding;
    case Kind::ProgressBar: return progress_bar_binding;
    case Kind::PagePreview: return page_preview_binding;
    case Kind::IconWidget: return icon_binding;
    case Kind::Image: return image_binding;
    case Kind::Divider: return divider_binding;
    case Kind::Dropdown: return dropdown_binding;
    case Kind::NumberInput: return number_input_binding;
    case Kind::Toggle: return toggle_binding;
    case Kind::ToggleGroup: return toggle_group_binding;
    case Kind::ImageCropEditor: return crop_editor_binding;
    case Kind::TextInput: return text_input_binding;
  }
  return custom_binding;
}

}  // namespace vimo_ui::qt
