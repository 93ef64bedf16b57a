// Thread names: a thread-local full name and the kernel's 15-byte copy.
#include "thread_name/thread_name.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "unicode/boundary.h"

namespace thread_name {
namespace {
// Each thread has its own copy, so current() sees only the name that thread set; it stays empty
// until name_current runs there.
thread_local std::string full;
}  // namespace

std::string os_thread_name(std::string_view full_name) {
  constexpr std::size_t kMax = 15;
  return std::string(unicode::truncate_to_bytes(full_name, kMax));
}

void name_current(std::string full_name) {
  // The result of pthread_setname_np is ignored; the full name is stored even if the kernel
  // refuses the short one.
  pthread_setname_np(pthread_self(), os_thread_name(full_name).c_str());
  full = std::move(full_name);
}

const std::string& current() { return full; }

bool start_detached(std::string name, std::move_only_function<void()> work) {
  try {
    std::thread([name = std::move(name), work = std::move(work)]() mutable {
      // The name is set on the new thread before `work` runs, so current() inside `work` already
      // answers it.
      name_current(std::move(name));
      work();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace thread_name
