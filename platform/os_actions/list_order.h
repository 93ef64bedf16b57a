// The order of the queue and job lists, and a job's page counts from what the
// print service reports: pure rules, testable without a server.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "os_actions/printing.h"

namespace os_actions::printing::order {

// Natural, case-insensitive order of queue names as people read them: "_",
// "-" and white space read as one space (as the screens show names), runs of
// digits compare by value ("Printer 2" before "Printer 10"). Names that read
// the same fall back to their raw bytes, so the order is total.
bool queue_before(std::string_view a, std::string_view b);
void sort_queues(std::vector<PrinterQueue>& queues);

// What decides a job's place in the list.
struct JobFacts {
  int id = 0;
  JobState state = JobState::Unknown;
  int priority = 50;                      // 1..100; higher prints first
  std::optional<std::int64_t> created;    // seconds since the epoch
  std::optional<std::int64_t> completed;  // finished jobs only
};

// Active jobs first, in the order they will print: the ones in progress
// (processing, or stopped mid-job), then the waiting ones, then the held
// ones; within each, higher priority first, then earlier submission. Then
// finished jobs, newest first: by completion time, else creation time, else
// id. Jobs in a state the service does not name come last.
bool job_before(const JobFacts& a, const JobFacts& b);

// The ids of the `count` most recent finished jobs of `jobs`, newest first
// in the order of job_before (ties broken by the newer id). Jobs that are not
// finished are left out.
std::vector<int> newest_finished(std::vector<JobFacts> jobs, std::size_t count);

// The page counters the service may report for a job (absent when it did not).
struct PageFacts {
  JobState state = JobState::Unknown;
  std::optional<int> pages;  // job-pages: document pages
  std::optional<int> pages_completed;
  std::optional<int> impressions;  // job-impressions: sides, copies included
  std::optional<int> impressions_completed;
};

struct PageCounts {
  std::optional<std::uint32_t> done;
  std::optional<std::uint32_t> total;
  friend bool operator==(const PageCounts&, const PageCounts&) = default;
};

// Document pages when the service counts them, else impressions; never a
// mix of the two. A total the service does not give is, for a completed
// job, what it completed; a completed job with nothing counted (the print
// service counts no pages for some formats, images among them) has no count.
PageCounts page_counts(const PageFacts& facts);

}  // namespace os_actions::printing::order
