// The root widget's resource tree: the top-level resource with its eight
// actions, then one resource per printer, job and scanner of the snapshot.
#pragma once

#include <optional>
#include <vector>

#include "model/snapshot.h"
#include "vimo_actions/actions.h"

namespace pagora::automation {

// Always one element. Without a snapshot it has no children; a list that
// failed to load leaves out its group only.
std::vector<vimo_actions::Resource> root_resources(const std::optional<ServiceSnapshot>& snapshot);

}  // namespace pagora::automation
