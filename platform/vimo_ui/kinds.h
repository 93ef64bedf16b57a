// The built-in widget kinds apart from drawing them: their names, the class
// that really carries each kind, the control id that identifies a widget
// across rebuilds, and the JSON description of a tree (what `--describe`
// prints and automation reads). Every kind has one row in kinds.cpp; the
// Qt renderer keeps its own per-kind bindings for everything it draws.
#pragma once

#include <string>
#include <string_view>

#include "vimo_ui/widget.h"

namespace vimo_ui {

// The kind a renderer should treat `w` as: its own kind when it really is
// that built-in class, Custom otherwise (drawn through its children), so that
// a program widget claiming a built-in kind can never be misread.
Kind effective_kind(const Widget& w);

// The control id of a control of kind `kind` (its effective kind); empty for
// kinds without one. It stays valid as long as `w` does.
std::string_view control_key(const Widget& w, Kind kind);

// The tree as JSON: each node's kind and type first, then what it shows or
// binds (bound cells read now), its children last. Invalid UTF-8 in texts is
// replaced; numbers JSON cannot hold are null. indent < 0 gives one line.
std::string describe_json(const Widget& root, int indent = 2);

}  // namespace vimo_ui
