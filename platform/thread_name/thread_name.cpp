// Thread names: a thread-local full name and the kernel's 15-byte copy.
#include "thread_name/thread_name.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace thread_name {
namespace {
thread_local std::string full;
}  // namespace

std::string os_thread_name(std::string_view full_name) {
  constexpr std::size_t kMax = 15;
  if (full_name.size() <= kMax) return std::string(full_name);
  std::size_t cut = kMax;
  // Step back over continuation bytes (10xxxxxx) to a character start.
  while (cut > 0 && (static_cast<unsigned char>(full_name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(full_name.substr(0, cut));
}

void name_current(std::string full_name) {
  pthread_setname_np(pthread_self(), os_thread_name(full_name).c_str());
  full = std::move(full_name);
}

const std::string& current() { return full; }

bool start_detached(std::string name, std::move_only_function<void()> work) {
  try {
    std::thread([name = std::move(name), work = std::move(work)]() mutable {
      name_current(std::move(name));
      work();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace thread_name
