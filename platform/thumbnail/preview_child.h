// Drawing a preview in a helper process of ours (pagora-preview), so that a
// document that needs gigabytes or minutes to draw costs only that process:
// it runs under an address-space and a CPU-time limit, is killed when it
// outlives its wall bound or is superseded, and dies with the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "thumbnail/types.h"

namespace thumbnail {

struct ChildLimits {
  std::uint64_t address_space;  // bytes
  std::chrono::seconds cpu;
  std::chrono::milliseconds wall;  // from the start to the last byte of the answer
};

// Measured peaks of the helper: 25 to 55 MiB for ordinary PDFs, photos and
// screenshots (poppler streams even a page-sized image); 470 MiB for the
// largest image the codec accepts (59 million pixels); 1.1 to 1.7 GB for
// hostile PDFs of 1 to 2 MB. The address-space limit leaves room for the
// largest images and stops the rest.
inline constexpr ChildLimits kChildLimits{768ull << 20, std::chrono::seconds(5), std::chrono::seconds(5)};

// Where the helper is: beside the program (a build tree), in the
// libexec folder of the program's prefix, or where it was installed.
std::string default_preview_helper();

class PreviewChildren {
 public:
  explicit PreviewChildren(std::string helper, ChildLimits limits = kChildLimits)
      : helper_(std::move(helper)), limits_(limits) {}
  ~PreviewChildren() { stop_all(); }
  PreviewChildren(const PreviewChildren&) = delete;
  PreviewChildren& operator=(const PreviewChildren&) = delete;

  // The first page of the regular file at `path` (opened here, handed to
  // the helper as a descriptor) within size × size pixels. Blocking; a
  // crash, a limit, a stop or an answer that is not a picture is a failure.
  detail::Outcome draw(const std::string& path, Category category, std::uint32_t size);

  // Kills every helper drawing now; their draws fail at once.
  void stop_all();

  // The helpers drawing now.
  std::vector<pid_t> running() const;

 private:
  std::string helper_;
  ChildLimits limits_;
  mutable std::mutex m_;
  // Started and not yet reaped: a pid here is never reused, so a kill
  // cannot reach another process.
  std::vector<pid_t> live_;
};

}  // namespace thumbnail
