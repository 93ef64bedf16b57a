// Copying text to the desktop's clipboard.
#pragma once

#include <string>

namespace vimo_ui {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts UTF-8 text on the clipboard (not the primary selection), replacing
  // what was there. Fire and forget: nothing is answered.
  virtual void copy(const std::string& text) = 0;
};

}  // namespace vimo_ui
