// Thread names: the kernel's cut copy and the full name a thread keeps.
#include "thread_name/thread_name.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>

namespace {

TEST(ThreadName, CutToFifteenBytesAtACharacterBoundary) {
  EXPECT_EQ(thread_name::os_thread_name("vimo-cancel-print-job"), "vimo-cancel-pri");
  EXPECT_EQ(thread_name::os_thread_name("short"), "short");
  // "é" is two bytes; a cut through it steps back before it.
  EXPECT_EQ(thread_name::os_thread_name("vimo-aaaaaaaaa\xc3\xa9x"), "vimo-aaaaaaaaa");
}

TEST(ThreadName, ADetachedThreadCarriesBothNames) {
  std::promise<std::pair<std::string, std::string>> seen;
  auto names = seen.get_future();
  ASSERT_TRUE(thread_name::start_detached("vimo-printer-probe", [&seen] {
    char os_name[16] = {};
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
    seen.set_value({thread_name::current(), os_name});
  }));
  const auto [full, os] = names.get();
  EXPECT_EQ(full, "vimo-printer-probe");
  EXPECT_EQ(os, "vimo-printer-pr");
  // A thread nobody named has no full name.
  EXPECT_EQ(thread_name::current(), "");
}

}  // namespace
