// Batches from a document feeder, through the tests' own backend in the
// scanner helper: how a batch ends (done, empty, jammed, cover open,
// cancelled), which pages it hands over and in what order, and its progress.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_scanner.h"
#include "os_actions/system_service.h"

namespace os_actions::printing {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

const ScanOptions kFeeder{.resolution_dpi = 150, .colour_mode = ColourMode::Grayscale, .source = PaperSource::Feeder};

struct Batch {
  BatchResult result;
  std::vector<int> values;  // each page's grey value, in the order handed over
  std::vector<ScanProgress> progress;
};

Batch run(PrintingService& svc, const std::string& mode, std::uint32_t max_pages = 0,
          const ScanOptions& options = kFeeder, std::function<void(std::size_t, std::stop_source&)> on_page = {}) {
  set_mode(mode);
  Batch batch;
  std::stop_source stop;
  const BatchSinks sinks{
      [&](ScannedImage page) {
        batch.values.push_back(page.pixels && !page.pixels->rgba.empty() ? page.pixels->rgba[0] : -1);
        if (on_page) on_page(batch.values.size(), stop);
      },
      [&](ScanProgress p) { batch.progress.push_back(p); }};
  batch.result = svc.scan_batch("pagora:fake", options, max_pages, stop.get_token(), sinks);
  set_mode("");
  return batch;
}

std::vector<int> values(int first_page, int count) {
  std::vector<int> out;
  for (int k = first_page; k < first_page + count; ++k) out.push_back(10 + 10 * k);
  return out;
}

PrintingService& service() {
  static auto s = make_system_service(fast_options());
  return *s;
}

class FakeFeeder : public ::testing::Environment {
 public:
  void SetUp() override { set_up_fake_scanner(); }
  void TearDown() override { std::filesystem::remove_all(fake_dir()); }
};

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new FakeFeeder);

TEST(ScannerBatch, EachEndOfAFeederBatchKeepsThePagesBeforeIt) {
  const struct {
    const char* mode;
    std::uint32_t max_pages;
    BatchEnd end;
    int pages;
    const char* detail;  // a part of it
  } rows[] = {
      {"feeder:10", 0, BatchEnd::Done, 10, ""},
      {"feeder:10", 4, BatchEnd::Done, 4, ""},
      {"feeder:0", 0, BatchEnd::FeederEmpty, 0, "out of documents"},
      {"feeder:10:jam=4", 0, BatchEnd::Jammed, 3, "jammed"},
      {"feeder:10:cover=2", 0, BatchEnd::CoverOpen, 1, "cover"},
  };
  for (const auto& row : rows) {
    const Batch batch = run(service(), row.mode, row.max_pages);
    EXPECT_EQ(batch.result.end, row.end) << row.mode << ": " << batch.result.detail;
    EXPECT_EQ(batch.result.pages, static_cast<std::uint32_t>(row.pages)) << row.mode;
    EXPECT_EQ(batch.values, values(0, row.pages)) << row.mode;
    EXPECT_NE(batch.result.detail.find(row.detail), std::string::npos) << row.mode << ": " << batch.result.detail;
  }
  // The feeder was asked for: the backend's own word for it was set.
  EXPECT_GE(calls("source=ADF"), 1);
}

TEST(ScannerBatch, TwoSidedSheetsGiveFrontThenBackAsSuccessivePages) {
  ScanOptions two_sided = kFeeder;
  two_sided.source = PaperSource::TwoSided;
  const int before = calls("source=ADF Duplex");
  const Batch batch = run(service(), "feeder:3:duplex", 0, two_sided);
  EXPECT_EQ(batch.result.end, BatchEnd::Done) << batch.result.detail;
  EXPECT_EQ(batch.result.pages, 6u);
  EXPECT_EQ(batch.values, values(0, 6));
  EXPECT_EQ(calls("source=ADF Duplex"), before + 1);
}

TEST(ScannerBatch, ProgressCountsPagesAndTheShareOfEachWhenItsLengthIsKnown) {
  const Batch batch = run(service(), "feeder:3");
  ASSERT_EQ(batch.result.pages, 3u);
  std::uint32_t page = 0;
  double last = -1;
  for (const ScanProgress& p : batch.progress) {
    ASSERT_TRUE(p.fraction.has_value());
    if (p.page != page) {
      EXPECT_EQ(p.page, page + 1);
      if (page > 0) {
        EXPECT_DOUBLE_EQ(last, 1.0) << "page " << page << " ended whole";
      }
      page = p.page;
      last = -1;
    }
    EXPECT_GT(*p.fraction, last) << "page " << p.page;
    last = *p.fraction;
  }
  EXPECT_EQ(page, 3u);
  EXPECT_DOUBLE_EQ(last, 1.0);

  // A backend that does not say how long its page is: pages, no share.
  set_mode("no-lines");
  std::vector<ScanProgress> unknown;
  auto r = service().scan_batch("pagora:fake", kFeeder, 1, {},
                                {[](ScannedImage) {}, [&](ScanProgress p) { unknown.push_back(p); }});
  set_mode("");
  EXPECT_EQ(r.pages, 1u) << r.detail;
  ASSERT_FALSE(unknown.empty());
  for (const auto& p : unknown) EXPECT_FALSE(p.fraction.has_value());
}

// The caller's stop after the second sheet: the sheet under way is cancelled
// in the backend, the two pages stay handed over, and the next batch runs.
TEST(ScannerBatch, AStopAfterTheSecondSheetCancelsTheThirdAndKeepsTwo) {
  const int cancels = calls("cancel");
  const auto t0 = Clock::now();
  // 16 lines of 20 ms: a sheet takes a third of a second.
  const Batch batch = run(service(), "feeder:10:delay=20", 0, kFeeder, [](std::size_t pages, std::stop_source& stop) {
    if (pages == 2) stop.request_stop();
  });
  EXPECT_EQ(batch.result.end, BatchEnd::Cancelled) << batch.result.detail;
  EXPECT_EQ(batch.result.pages, 2u);
  EXPECT_EQ(batch.values, values(0, 2));
  EXPECT_LT(Clock::now() - t0, 2s);  // two sheets and a cancel, not ten sheets
  EXPECT_GT(calls("cancel"), cancels);

  const Batch next = run(service(), "feeder:2");
  EXPECT_EQ(next.result.end, BatchEnd::Done);
  EXPECT_EQ(next.values, values(0, 2));
}

// A flatbed holds one sheet: a batch from it is one page, whatever the bound.
TEST(ScannerBatch, AFlatbedBatchIsOnePage) {
  ScanOptions flatbed = kFeeder;
  flatbed.source = PaperSource::Flatbed;
  const Batch batch = run(service(), "", 0, flatbed);
  EXPECT_EQ(batch.result.end, BatchEnd::Done) << batch.result.detail;
  EXPECT_EQ(batch.result.pages, 1u);
}

}  // namespace
}  // namespace os_actions::printing
