// The page operations of the scanned document, kept so that they can be taken
// back and done again. A step holds the pages it touched as values; their
// image buffers are shared and immutable, so a step never copies pixels, and
// a page that comes back keeps its file, its identity and its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "model/scan_page.h"

namespace pagora::scanning {

// The steps kept: the oldest goes when a new one would exceed this.
inline constexpr std::size_t kUndoSteps = 50;

// One position of the list as a step found it and left it.
struct PageChange {
  std::size_t index = 0;
  ScanPage before;
  ScanPage after;
};

// A page a step took out of the list, at its position before the step.
struct PageRemoved {
  std::size_t index = 0;
  ScanPage page;
};

// An edit or a move replaces pages where they are; a removal takes pages out
// (in ascending order of their former positions). The selection before and
// after is part of the step, so that undoing it shows the page it concerns.
struct PageStep {
  std::vector<PageChange> changed;
  std::vector<PageRemoved> removed;
  std::size_t selected_before = 0;
  std::size_t selected_after = 0;
};

class PageHistory {
 public:
  // A new step: the oldest is dropped past kUndoSteps, and what was undone
  // can no longer be redone.
  void record(PageStep step);

  bool can_undo() const { return !done_.empty(); }
  bool can_redo() const { return !undone_.empty(); }

  // Takes the last step back on `pages`: answers the selection it restores,
  // or nothing when there is no step, or when the list no longer holds the
  // pages the step left (then no step can be trusted, and all are dropped).
  std::optional<std::size_t> undo(std::vector<ScanPage>& pages);
  std::optional<std::size_t> redo(std::vector<ScanPage>& pages);

  // Every page value the steps hold, so that what arrives for a page (its
  // recognised text) reaches the copies that may come back too.
  void for_each_page(const std::function<void(ScanPage&)>& visit);

  void clear();

 private:
  std::deque<PageStep> done_;
  std::vector<PageStep> undone_;
};

}  // namespace pagora::scanning
