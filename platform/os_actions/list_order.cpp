// The order of the queue and job lists, and page counts.
#include "os_actions/list_order.h"

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>

namespace os_actions::printing::order {
namespace {

// '\t'..'\r' covers tab, newline, vertical tab, form feed and carriage return.
bool is_separator(char c) { return c == '_' || c == '-' || c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// ASCII only. Other bytes are kept as they are and compare by raw value.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The name as it reads: separators collapsed into single spaces, none at
// either end, ASCII letters in lower case.
std::string reading(std::string_view name) {
  std::string out;
  bool pending_space = false;
  for (char c : name) {
    if (is_separator(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.push_back(lower(c));
  }
  return out;
}

// Compares two runs of digits by value without converting them (a run may
// be longer than any integer type); equal values with more leading zeros
// come later, so "2" reads before "02".
int compare_numbers(std::string_view a, std::string_view b) {
  // A run of only zeros strips to an empty view, so "0" and "00" are equal in value and are then
  // told apart by their length.
  const auto strip = [](std::string_view s) {
    const auto first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
  };
  const std::string_view va = strip(a), vb = strip(b);
  // Fewer significant digits means smaller: "9" against "10" compares lengths 1 and 2 and gives
  // -1.
  if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
  if (const int c = va.compare(vb); c != 0) return c < 0 ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

// Walks both strings together. A digit run in each compares by value, and other bytes compare as
// unsigned, so bytes at or above 0x80 sort after ASCII. When one string ends first, the shorter
// sorts first: "printer 2" before "printer 10", and "a" before "a1".
int natural_compare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && is_digit(a[ei])) ++ei;
      while (ej < b.size() && is_digit(b[ej])) ++ej;
      if (const int c = compare_numbers(a.substr(i, ei - i), b.substr(j, ej - j)); c != 0) return c;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Lower ranks print first.
int active_rank(JobState state) {
  switch (state) {
    case JobState::Processing:
    case JobState::Stopped: return 0;
    case JobState::Pending: return 1;
    case JobState::Held: return 2;
    default: return 3;
  }
}

// 0 for active, 1 for finished, 2 for any other state, which sorts those last.
int group(JobState state) { return is_active(state) ? 0 : is_finished(state) ? 1 : 2; }

// Negative values are absent. A 0 is kept only when zero_is_known, so a reported total of 0 reads
// as not given, while 0 done is a real count.
std::optional<std::uint32_t> count(std::optional<int> v, bool zero_is_known) {
  if (!v || *v < 0 || (*v == 0 && !zero_is_known)) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

}  // namespace

bool queue_before(std::string_view a, std::string_view b) {
  // "Printer_2" and "printer 2" both read "printer 2", so the raw bytes decide: 'P' sorts before
  // 'p'.
  if (const int c = natural_compare(reading(a), reading(b)); c != 0) return c < 0;
  return a < b;
}

void sort_queues(std::vector<PrinterQueue>& queues) {
  std::stable_sort(queues.begin(), queues.end(),
                   [](const PrinterQueue& a, const PrinterQueue& b) { return queue_before(a.name, b.name); });
}

bool job_before(const JobFacts& a, const JobFacts& b) {
  if (group(a.state) != group(b.state)) return group(a.state) < group(b.state);
  // A missing time sorts as the oldest.
  static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min();
  if (group(a.state) == 0) {
    // Of two jobs submitted in the same second, the smaller id came first.
    return std::tuple(active_rank(a.state), -a.priority, a.created.value_or(never), a.id) <
           std::tuple(active_rank(b.state), -b.priority, b.created.value_or(never), b.id);
  }
  const auto ended = [](const JobFacts& f) { return f.completed.value_or(f.created.value_or(never)); };
  // The comparison is reversed, so the latest end time comes first. Ties go to the later creation
  // time, then the larger id.
  return std::tuple(ended(a), a.created.value_or(never), a.id) > std::tuple(ended(b), b.created.value_or(never), b.id);
}

std::vector<int> newest_finished(std::vector<JobFacts> jobs, std::size_t count) {
  std::erase_if(jobs, [](const JobFacts& f) { return !is_finished(f.state); });
  const std::size_t kept = std::min(count, jobs.size());
  // Only the first `kept` positions are put in order, which is all the ids returned.
  std::partial_sort(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(kept), jobs.end(), job_before);
  std::vector<int> out;
  out.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) out.push_back(jobs[i].id);
  return out;
}

PageCounts page_counts(const PageFacts& f) {
  // Either page field being present picks pages for both counters. For example, pages_completed 3
  // with no pages gives done 3 and no total, and for a completed job the total becomes 3.
  const bool by_pages = f.pages.has_value() || f.pages_completed.has_value();
  const auto total_reported = by_pages ? f.pages : f.impressions;
  const auto done_reported = by_pages ? f.pages_completed : f.impressions_completed;
  PageCounts out{.done = count(done_reported, true), .total = count(total_reported, false)};
  // A completed job with 0 done keeps no total, while done stays 0.
  if (!out.total && f.state == JobState::Completed && out.done && *out.done > 0) out.total = out.done;
  return out;
}

}  // namespace os_actions::printing::order
