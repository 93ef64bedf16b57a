// A picked file's URI as a local path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vimo_ui {

// The local path a "file:" URI names, percent escapes decoded to the bytes
// they stand for (a Linux path is bytes, not necessarily UTF-8). Nothing
// for another scheme, a host other than localhost, a relative path, a bad
// escape or an escaped NUL.
std::optional<std::string> local_path_from_uri(std::string_view uri);

}  // namespace vimo_ui
