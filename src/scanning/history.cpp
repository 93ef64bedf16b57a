// Undo and redo of the page operations.
//
// A step is applied only when the list holds exactly the pages it expects
// where it expects them (compared by their file's identity), so that a step
// can never put a page in the place of another. Pages only ever join the
// document at its end outside the steps, which leaves the positions a step
// names as they were.
#include "scanning/history.h"

#include <algorithm>
#include <iterator>
#include <ranges>

namespace pagora::scanning {

namespace {

enum class Direction : bool { Back, Forward };

bool same_page(const ScanPage& a, const ScanPage& b) { return a.encoded == b.encoded; }

bool applies(const PageStep& step, const std::vector<ScanPage>& pages, Direction d) {
  for (const PageChange& c : step.changed) {
    const ScanPage& expected = d == Direction::Forward ? c.before : c.after;
    if (c.index >= pages.size() || !same_page(pages[c.index], expected)) return false;
  }
  if (d == Direction::Forward) {
    for (const PageRemoved& r : step.removed) {
      if (r.index >= pages.size() || !same_page(pages[r.index], r.page)) return false;
    }
  } else {
    // Put back in ascending order, each position must be reachable then.
    std::size_t size = pages.size();
    for (const PageRemoved& r : step.removed) {
      if (r.index > size) return false;
      ++size;
    }
  }
  return true;
}

void apply(const PageStep& step, std::vector<ScanPage>& pages, Direction d) {
  for (const PageChange& c : step.changed) pages[c.index] = d == Direction::Forward ? c.after : c.before;
  if (d == Direction::Forward) {
    for (const PageRemoved& r : std::views::reverse(step.removed)) {
      pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(r.index));
    }
  } else {
    for (const PageRemoved& r : step.removed)
      pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(r.index), r.page);
  }
}

}  // namespace

void PageHistory::record(PageStep step) {
  undone_.clear();
  done_.push_back(std::move(step));
  while (done_.size() > kUndoSteps) done_.pop_front();
}

std::optional<std::size_t> PageHistory::undo(std::vector<ScanPage>& pages) {
  if (done_.empty()) return std::nullopt;
  if (!applies(done_.back(), pages, Direction::Back)) {
    clear();
    return std::nullopt;
  }
  apply(done_.back(), pages, Direction::Back);
  const std::size_t selected = done_.back().selected_before;
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
  return selected;
}

std::optional<std::size_t> PageHistory::redo(std::vector<ScanPage>& pages) {
  if (undone_.empty()) return std::nullopt;
  if (!applies(undone_.back(), pages, Direction::Forward)) {
    clear();
    return std::nullopt;
  }
  apply(undone_.back(), pages, Direction::Forward);
  const std::size_t selected = undone_.back().selected_after;
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
  return selected;
}

void PageHistory::for_each_page(const std::function<void(ScanPage&)>& visit) {
  const auto visit_step = [&](PageStep& step) {
    for (PageChange& c : step.changed) {
      visit(c.before);
      visit(c.after);
    }
    for (PageRemoved& r : step.removed) visit(r.page);
  };
  std::ranges::for_each(done_, visit_step);
  std::ranges::for_each(undone_, visit_step);
}

void PageHistory::clear() {
  done_.clear();
  undone_.clear();
}

}  // namespace pagora::scanning
