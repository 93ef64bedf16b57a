// File picker requests: what to ask the desktop's picker, and its answer
// (picked, cancelled or failed) over a one-shot channel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vimo_ui/channel.h"

namespace vimo_ui {

struct FileFilter {
  std::string name;
  std::vector<std::string> mimetypes;

  static FileFilter named(std::string name) { return FileFilter{std::move(name), {}}; }
  FileFilter&& mimetype(std::string type) && {
    mimetypes.push_back(std::move(type));
    return std::move(*this);
  }
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// A choice the picker offers beside the file, as a combo box: one of
// `options` (each an id and a label), `selected` at first. Where the picker
// has no such box, the options become name filters that all match `patterns`.
struct PickChoice {
  std::string id;
  std::string label;
  std::vector<std::pair<std::string, std::string>> options;
  std::string selected;
  std::vector<std::string> patterns;  // "*.pdf"; none: every file
  friend bool operator==(const PickChoice&, const PickChoice&) = default;
};

struct PickAnswer {
  struct Picked {
    std::string path;
    // What each choice was left at (choice id, option id); a choice the
    // picker did not answer is missing.
    std::vector<std::pair<std::string, std::string>> choices = {};
    // The option the answer gives `choice`, or none.
    std::optional<std::string> choice(std::string_view choice) const;
  };
  struct Cancelled {};
  struct Failed {
    std::string reason;  // for diagnostics; never shown
  };
  std::variant<Picked, Cancelled, Failed> value;
};

class Portal;

struct PickRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::string title;
  std::string accept_label;
  std::optional<std::string> suggested_name;
  std::string thread_name;
  std::vector<FileFilter> filters;
  bool all_files = false;
  std::vector<PickChoice> choices;

  static PickRequest open(std::string title, std::string accept_label);
  static PickRequest save(std::string title, std::string accept_label, std::string suggested_name);
  PickRequest&& with_thread_name(std::string name) &&;
  PickRequest&& filter(FileFilter f) &&;
  PickRequest&& with_all_files() &&;
  PickRequest&& choice(PickChoice c) &&;
  // Hands the request to the portal; exactly one answer arrives (or the
  // channel closes, which counts as failed).
  OneshotReceiver<PickAnswer> send(Portal& portal) &&;
};

class Portal {
 public:
  virtual ~Portal() = default;
  virtual OneshotReceiver<PickAnswer> pick(PickRequest request) = 0;
};

}  // namespace vimo_ui
