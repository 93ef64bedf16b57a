// The order of the queue and job lists, and page counts from the service's
// counters.
#include "os_actions/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace os_actions::printing {
namespace {

std::vector<std::string> sorted_names(std::vector<std::string> names) {
  std::vector<PrinterQueue> queues;
  for (auto& n : names) {
    PrinterQueue q;
    q.name = std::move(n);
    queues.push_back(std::move(q));
  }
  order::sort_queues(queues);
  std::vector<std::string> out;
  for (const auto& q : queues) out.push_back(q.name);
  return out;
}

TEST(QueueOrder, NaturalCaseInsensitiveWithRawTieBreak) {
  const std::vector<std::string> expected = {
      "Alpha",  // reads like "alpha": the raw bytes decide, upper case first
      "alpha",
      "Büro",  // non-ASCII letters compare as bytes after the ASCII ones of the same place
      "Printer",
      "Printer_1",
      "Printer_2",  // "printer-2" reads the same
      "printer-2",
      "Printer_02",  // the same number with a leading zero comes after
      "Printer_10",
      "Printer_99999999999999999999999",  // longer than any integer type
      "Printer_100000000000000000000000",
      "Zeta_9",
  };
  auto shuffled = expected;
  std::reverse(shuffled.begin(), shuffled.end());
  std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
  EXPECT_EQ(sorted_names(shuffled), expected);
}

TEST(QueueOrder, SixtyNumberedQueues) {
  std::vector<std::string> names, expected = {"Printer"};
  for (int i = 60; i >= 2; --i) names.push_back("Printer_" + std::to_string(i));
  names.push_back("Printer");
  for (int i = 2; i <= 60; ++i) expected.push_back("Printer_" + std::to_string(i));
  EXPECT_EQ(sorted_names(names), expected);
}

TEST(JobOrder, ActiveInPrintOrderThenFinishedNewestFirst) {
  using S = JobState;
  // id, state, priority, created, completed
  const std::vector<order::JobFacts> jobs = {
      {1, S::Completed, 50, 10, 100},
      {2, S::Canceled, 50, 50, 300},
      {3, S::Aborted, 50, 200, std::nullopt},  // no completion time: its creation counts
      {4, S::Held, 50, 10, std::nullopt},      // oldest, but held: prints last
      {5, S::Pending, 50, 20, std::nullopt},
      {6, S::Pending, 80, 30, std::nullopt},  // higher priority overtakes
      {7, S::Processing, 50, 40, std::nullopt},
      {8, S::Unknown, 50, 500, 500},
      {9, S::Completed, 50, 60, 300},                      // same completion as 2, created later
      {10, S::Stopped, 50, 5, std::nullopt},               // in progress, stopped mid-job
      {11, S::Completed, 50, std::nullopt, std::nullopt},  // no time at all: oldest
      {12, S::Completed, 50, std::nullopt, std::nullopt},
      {13, S::Pending, 50, 20, std::nullopt},  // same second as 5: submitted after it
  };
  auto sorted = jobs;
  std::sort(sorted.begin(), sorted.end(), order::job_before);
  std::vector<int> ids;
  for (const auto& j : sorted) ids.push_back(j.id);
  EXPECT_EQ(ids, (std::vector<int>{10, 7, 6, 5, 13, 4, 9, 2, 3, 1, 12, 11, 8}));
}

// The service itself orders a second's jobs by ascending id, so a limit of
// its own keeps the oldest of them; the choice here keeps the newest.
TEST(JobOrder, NewestFinishedKeepsTheNewestOfOneSecond) {
  using S = JobState;
  std::vector<order::JobFacts> jobs;
  for (int id = 1; id <= 60; ++id) jobs.push_back({id, S::Canceled, 50, 1000, 2000});
  jobs.push_back({61, S::Held, 50, 3000, std::nullopt});     // not finished: never chosen
  jobs.push_back({62, S::Completed, 50, 500, 1999});         // a second earlier: older than all 60
  jobs.push_back({63, S::Aborted, 50, 2500, std::nullopt});  // its creation counts: newest
  const auto ids = order::newest_finished(jobs, 50);
  ASSERT_EQ(ids.size(), 50u);
  EXPECT_EQ(ids.front(), 63);
  EXPECT_EQ(ids[1], 60);
  EXPECT_EQ(ids.back(), 12);
  EXPECT_EQ(order::newest_finished(jobs, 100).size(), 62u);
  EXPECT_EQ(order::newest_finished(jobs, 100).back(), 62);
  EXPECT_TRUE(order::newest_finished({}, 50).empty());
}

TEST(PageCounts, WhatTheServiceReports) {
  using S = JobState;
  struct Row {
    const char* why;
    order::PageFacts facts;
    order::PageCounts expected;
  };
  const Row rows[] = {
      {"waiting: nothing done, length unknown", {S::Pending, {}, {}, {}, 0}, {0u, std::nullopt}},
      // The print service counts pages as its filters send them, long before
      // the printer has printed them: a count, not a length.
      {"printing, the service's own count", {S::Processing, {}, {}, {}, 3}, {3u, std::nullopt}},
      {"printing, the printer reports progress", {S::Processing, {}, {}, 3, 1}, {1u, 3u}},
      {"completed: what it completed is its length", {S::Completed, {}, {}, {}, 3}, {3u, 3u}},
      {"completed, nothing counted (an image)", {S::Completed, {}, {}, {}, 0}, {0u, std::nullopt}},
      {"completed, no counters at all", {S::Completed, {}, {}, {}, {}}, {std::nullopt, std::nullopt}},
      {"completed, reported length kept", {S::Completed, {}, {}, 0, 5}, {5u, 5u}},
      {"canceled part way: no length", {S::Canceled, {}, {}, {}, 1}, {1u, std::nullopt}},
      {"document pages win over impressions", {S::Processing, 3, 2, 6, 4}, {2u, 3u}},
      {"never a mix of pages and impressions", {S::Processing, 3, {}, 6, 4}, {std::nullopt, 3u}},
      {"IPP's negative 'unknown' values", {S::Processing, {}, {}, -2, -1}, {std::nullopt, std::nullopt}},
  };
  for (const Row& r : rows) {
    const auto got = order::page_counts(r.facts);
    EXPECT_EQ(got.done, r.expected.done) << r.why;
    EXPECT_EQ(got.total, r.expected.total) << r.why;
  }
}

}  // namespace
}  // namespace os_actions::printing
