// Printer display names: the queue name with separators turned into spaces.
#include "model/display_name.h"

#include "unicode/white_space.h"

namespace pagora {

std::string printer_display_name(std::string_view queue_name) {
  std::string out;
  out.reserve(queue_name.size());
  bool pending_space = false;
  std::size_t i = 0;
  while (i < queue_name.size()) {
    const char c = queue_name[i];
    std::size_t skip = (c == '_' || c == '-') ? 1 : unicode::white_space_length(queue_name, i);
    if (skip > 0) {
      pending_space = !out.empty();
      i += skip;
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace pagora
