// Saving a scanned page or the scanned document where the user chose.
#pragma once

#include "surface/pagora.h"

namespace pagora::surface {

// Open the save picker for the shown page, or for the whole document; each
// only when there is something to save and no save picker is open.
void save_scanned_page(Pagora& app);
void save_scanned_document(Pagora& app);
void handle_save_answer(Pagora& app, vimo_ui::Take<vimo_ui::PickAnswer> answer);

// The chosen path with "png"/"pdf" added when it has no extension.
std::string with_default_extension(const std::string& path, SaveKind kind);

}  // namespace pagora::surface
