// Building picker requests.
#include "vimo_ui/picker.h"

namespace vimo_ui {

// Filters, choices and the suggested name are left empty, and all_files false, until the builders
// add them.
PickRequest PickRequest::open(std::string title, std::string accept_label) {
  PickRequest r;
  r.kind = Kind::Open;
  r.title = std::move(title);
  r.accept_label = std::move(accept_label);
  return r;
}

PickRequest PickRequest::save(std::string title, std::string accept_label, std::string suggested_name) {
  PickRequest r;
  r.kind = Kind::Save;
  r.title = std::move(title);
  r.accept_label = std::move(accept_label);
  r.suggested_name = std::move(suggested_name);
  return r;
}

// The builders take only an rvalue, so they chain on a fresh request, as in PickRequest::open(t,
// a).filter(f).with_all_files(), each moving the request on.
PickRequest&& PickRequest::with_thread_name(std::string name) && {
  thread_name = std::move(name);
  return std::move(*this);
}

PickRequest&& PickRequest::filter(FileFilter f) && {
  filters.push_back(std::move(f));
  return std::move(*this);
}

PickRequest&& PickRequest::with_all_files() && {
  all_files = true;
  return std::move(*this);
}

PickRequest&& PickRequest::choice(PickChoice c) && {
  choices.push_back(std::move(c));
  return std::move(*this);
}

// With a repeated choice id the first pair wins; a choice the picker left unanswered gives none.
std::optional<std::string> PickAnswer::Picked::choice(std::string_view id) const {
  for (const auto& [choice_id, option] : choices) {
    if (choice_id == id) return option;
  }
  return std::nullopt;
}

// The request is moved into the portal, so it cannot be used after sending.
OneshotReceiver<PickAnswer> PickRequest::send(Portal& portal) && { return portal.pick(std::move(*this)); }

}  // namespace vimo_ui
