// Real worker threads: names, one answer per operation, the refresh order.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "service/workers.h"
#include "support/fakes.h"
#include "thread_name/thread_name.h"

namespace pagora::testing {
namespace {

// Polls try_take up to 2000 times with a 1 ms sleep between tries, so it waits a little over two
// seconds at most, and returns the first take that is not Empty, either a value or a
// disconnection; if every try is Empty it returns a default-constructed Take.
template <class T>
vimo_ui::Take<T> wait_for(vimo_ui::Receiver<T>& rx) {
  for (int i = 0; i < 2000; ++i) {
    auto t = rx.try_take();
    if (t.status != vimo_ui::TakeStatus::Empty) return t;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

// The worker is named "vimo-cancel-print-job": the kernel's copy read through pthread_getname_np
// is cut to 15 bytes, while thread_name::current on the same thread still gives the full name,
// which is checked against seen_name below.
TEST(Workers, ARealWorkerKnowsItsFullNameAndSendsExactlyOneOutcome) {
  auto printing = std::make_shared<FakePrinting>();
  service::ThreadStarter starter;
  auto [tx, rx] = vimo_ui::channel<Event>();
  std::string seen_name;
  ASSERT_TRUE(service::start_operation(
      starter, "vimo-cancel-print-job",
      [&seen_name, printing] {
        seen_name = thread_name::current();
        char os_name[16] = {};
        pthread_getname_np(pthread_self(), os_name, sizeof os_name);
        EXPECT_STREQ(os_name, "vimo-cancel-pri");
        return printing->cancel_job("Office-7");
      },
      OperationTexts{"ok", "ok body", "bad", "bad body"}, tx));
  { auto gone = std::move(tx); }
  // The test's own sender was moved into a block and dropped just above, so the worker's sender is
  // the only one left; the disconnected check at the end therefore shows the worker released it
  // after its single message.
  auto first = wait_for(rx);
  ASSERT_TRUE(first.has_value());
  // The outcome comes as an Event holding a Message holding msg::OperationFinished, and each
  // std::get throws if another alternative is held.
  const auto& done = std::get<msg::OperationFinished>(std::get<Message>(*first.value));
  EXPECT_EQ(done.title, "ok");
  EXPECT_TRUE(done.success);
  EXPECT_EQ(seen_name, "vimo-cancel-print-job");
  // The worker dropped its sender after its one message.
  EXPECT_TRUE(wait_for(rx).disconnected());
}

TEST(Workers, RefreshCallsEachListOnceInOrderEvenWhenOneFails) {
  auto printing = std::make_shared<FakePrinting>();
  // Only the queue list fails; the snapshot must still carry jobs, and the call log must show all
  // three lists asked for, once each, in the order queues, jobs, scanners.
  printing->queues_result = std::unexpected("no cupsd");
  service::ThreadStarter starter;
  service::RefreshWorkers workers;
  auto rx = service::start_refresh(workers, starter, printing);
  ASSERT_TRUE(rx.has_value());
  auto snapshot = wait_for(*rx);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_FALSE(snapshot.value->queues.has_value());
  EXPECT_TRUE(snapshot.value->jobs.has_value());
  EXPECT_EQ(printing->calls(), (std::vector<std::string>{"queues", "jobs", "scanners"}));
}

TEST(Workers, AnOperationWhoseReceiverIsGoneStillFinishesQuietly) {
  auto printing = std::make_shared<FakePrinting>();
  service::ThreadStarter starter;
  std::atomic<bool> ran{false};
  {
    // The receiver is moved into an inner block and dropped before the operation starts, so the
    // worker sends into a channel nobody reads and must still run its job and finish.
    auto [tx, rx] = vimo_ui::channel<Event>();
    { auto gone = std::move(rx); }
    ASSERT_TRUE(service::start_operation(
        starter, "vimo-retry-print-job",
        [&ran, printing] {
          ran = true;
          return printing->retry_job("1");
        },
        OperationTexts{}, tx));
  }
  // Polls the flag up to 2000 times at 1 ms, the same wait as wait_for.
  for (int i = 0; i < 2000 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ran);
}

// Four refreshes asked for before any worker runs: two workers start, the
// third request waits and the fourth takes its place. The first worker to
// finish serves the fourth, so every request but the replaced one is answered.
TEST(Workers, RefreshesBeyondTwoWaitAndTheNewestReplacesTheWaitingOne) {
  auto printing = std::make_shared<FakePrinting>();
  // ManualStarter only records workers until run is called, so all four start_refresh calls below
  // happen before any worker has done anything.
  ManualStarter starter;
  service::RefreshWorkers workers;
  std::vector<vimo_ui::OneshotReceiver<ServiceSnapshot>> answers;
  for (int i = 0; i < 4; ++i) {
    auto rx = service::start_refresh(workers, starter, printing);
    ASSERT_TRUE(rx.has_value());
    answers.push_back(std::move(*rx));
  }
  EXPECT_EQ(starter.started.size(), 2u);
  EXPECT_EQ(workers.alive(), 2u);
  EXPECT_TRUE(answers[2].try_take().disconnected()) << "the replaced request ends unanswered";

  // Runs one recorded worker; it answers request 0, then takes the waiting request 3, so alive
  // drops from 2 to 1.
  ASSERT_TRUE(starter.run(service::kRefreshWorker));
  EXPECT_TRUE(answers[0].try_take().has_value());
  EXPECT_TRUE(answers[3].try_take().has_value()) << "the waiting request, served by the same worker";
  EXPECT_EQ(workers.alive(), 1u);
  ASSERT_TRUE(starter.run(service::kRefreshWorker));
  EXPECT_TRUE(answers[1].try_take().has_value());
  EXPECT_EQ(workers.alive(), 0u);
  // Three refreshes were served (0, 3 and 1), and each asks for three lists: 3 × 3 = 9 calls.
  EXPECT_EQ(printing->calls().size(), 9u) << "three refreshes of three lists";

  // A worker dropped unrun gives its place back.
  starter.refuse = true;
  // With refuse set the starter does not start the worker, so start_refresh gives no receiver and
  // the slot it took is returned, leaving alive at 0.
  EXPECT_FALSE(service::start_refresh(workers, starter, printing).has_value());
  EXPECT_EQ(workers.alive(), 0u);
}

}  // namespace
}  // namespace pagora::testing
