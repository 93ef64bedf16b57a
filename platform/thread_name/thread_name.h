// Names for threads: the full name kept for tests and diagnostics, a copy the
// operating system can hold given to the kernel, and detached named threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace thread_name {

// Linux keeps at most 15 bytes of a thread's name; cut at a character
// boundary so the kernel never sees half a UTF-8 sequence.
std::string os_thread_name(std::string_view full_name);

// Names the calling thread: the full name for current(), the cut copy for
// the operating system (what ps, top and debuggers show).
void name_current(std::string full_name);

// The full name given to this thread by name_current ("" when none was).
const std::string& current();

// Starts `work` on a new detached thread called `name`, with the platform's
// default stack. False when no thread could be started; `work` is then
// dropped unrun.
bool start_detached(std::string name, std::move_only_function<void()> work);

}  // namespace thread_name
