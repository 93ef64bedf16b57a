// Everything outside the root widget that it talks to, as one bundle: the
// live program passes the system's, tests pass fakes.
#pragma once

#include <cstdlib>
#include <memory>

#include "os_actions/printing.h"
#include "scanning/recognizer.h"
#include "service/workers.h"
#include "thumbnail/thumbnail.h"
#include "vimo_ui/clipboard.h"
#include "vimo_ui/picker.h"

namespace pagora::surface {

// A collaborator slot that is never empty: it has no default, so a bundle
// that leaves one out does not compile, and an empty pointer handed to it
// stops the program at once instead of at the first click that needs it.
template <class T>
class Required {
 public:
  template <class U>
  Required(std::shared_ptr<U> value) : value_(std::move(value)) {  // NOLINT: a slot is filled by assignment
    if (!value_) std::abort();
  }
  template <class U>
  Required(std::unique_ptr<U> value) : Required(std::shared_ptr<U>(std::move(value))) {}  // NOLINT: as above
  T& operator*() const { return *value_; }
  T* operator->() const { return value_.get(); }
  const std::shared_ptr<T>& shared() const { return value_; }

 private:
  std::shared_ptr<T> value_;
};

struct Collaborators {
  Required<os_actions::printing::PrintingService> printing;
  Required<service::WorkerStarter> workers;
  Required<vimo_ui::Portal> portal;
  Required<vimo_ui::Clipboard> clipboard;
  Required<thumbnail::Thumbnailer> thumbnailer;
  Required<scanning::Recognizer> recognizer;
};

}  // namespace pagora::surface
