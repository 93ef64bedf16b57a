// A page from the device half made into the image the service hands out.
#include "os_actions/sane_scanner.h"

#include "os_actions/sane_device.h"
#include "os_actions/sane_frames.h"

namespace os_actions::printing {

SaneScanners::SaneScanners(SystemServiceOptions options) : options_(std::move(options)) {}

Result<std::vector<Scanner>> SaneScanners::scanners() { return sane::list_scanners(options_); }

Result<ScannedImage> SaneScanners::scan_page(const std::string& scanner_id, const ScanOptions& options,
                                             std::stop_token stop) {
  auto frames = sane::scan_frames(scanner_id, options, options_, std::move(stop));
  if (!frames) return std::unexpected(std::move(frames.error()));
  // Made after the device is closed and the library free for the next call.
  sane::Page page = sane::convert_page(*frames);
  if (!page.ok()) return std::unexpected(std::move(page.error));
  ScannedImage image{std::move(page.png), std::nullopt};
  // The pixels are at hand here; the caller would otherwise decode the PNG
  // made of them again.
  if (!page.rgba.empty()) image.pixels = RgbaPixels{page.width, page.height, std::move(page.rgba)};
  return image;
}

// For now one page at a time, each on a device opened anew: a flatbed page,
// or the first sheet of a feeder.
BatchResult SaneScanners::scan_batch(const std::string& scanner_id, const ScanOptions& options, std::uint32_t max_pages,
                                     std::stop_token stop, const BatchSinks& sinks) {
  (void)max_pages;
  if (sinks.progress) sinks.progress(ScanProgress{1, std::nullopt});
  auto page = scan_page(scanner_id, options, stop);
  if (!page) {
    const BatchEnd end = stop.stop_requested() ? BatchEnd::Cancelled : BatchEnd::Failed;
    return {end, 0, std::move(page.error())};
  }
  if (sinks.page) sinks.page(std::move(*page));
  return {BatchEnd::Done, 1, {}};
}

}  // namespace os_actions::printing
