// Scanners through libsane: listing devices, and scanning one page into a
// PNG and its pixels. The device half is sane_device.h; choosing option
// values (sane_options.h) and making the image (sane_frames.h) are plain code
// beside it.
#pragma once

#include <string>
#include <vector>

#include "os_actions/system_service.h"

namespace os_actions::printing {

class SaneScanners {
 public:
  explicit SaneScanners(SystemServiceOptions options);
  Result<std::vector<Scanner>> scanners();
  Result<ScannedImage> scan_page(const std::string& scanner_id, const ScanOptions& options, std::stop_token stop);
  BatchResult scan_batch(const std::string& scanner_id, const ScanOptions& options, std::uint32_t max_pages,
                         std::stop_token stop, const BatchSinks& sinks);

 private:
  SystemServiceOptions options_;
};

}  // namespace os_actions::printing
