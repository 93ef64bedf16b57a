// Scanners through a helper process of ours (pagora-scanner) that holds
// libsane, so that a backend that crashes or hangs costs that process only.
// The helper is started on first use; a call that outlives its bound ends it
// and the next call starts a fresh one. Pages arrive as the backend's frames
// and are made into the page image here (sane_frames.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os_actions/system_service.h"

namespace os_actions::printing {

class SaneScanners {
 public:
  explicit SaneScanners(SystemServiceOptions options);
  ~SaneScanners();
  SaneScanners(const SaneScanners&) = delete;
  SaneScanners& operator=(const SaneScanners&) = delete;

  Result<std::vector<Scanner>> scanners();
  Result<ScannedImage> scan_page(const std::string& scanner_id, const ScanOptions& options, std::stop_token stop);
  BatchResult scan_batch(const std::string& scanner_id, const ScanOptions& options, std::uint32_t max_pages,
                         std::stop_token stop, const BatchSinks& sinks);

  struct Helper;

 private:
  std::unique_ptr<Helper> helper_;
};

// Where the helper is looked for when SystemServiceOptions names none: next
// to the running program, then in the libexec folder beside its bin folder,
// then where installing put it.
std::string default_scanner_helper();

}  // namespace os_actions::printing
