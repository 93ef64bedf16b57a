// Everything that calls libsane: listing the scanners and reading one page's
// frames from a device. The page is handed on as the backend delivered it
// (sane_frames.h makes the image of it), so that this half could run apart
// from the program.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "os_actions/sane_frames.h"
#include "os_actions/system_service.h"

namespace os_actions::printing::sane {

// The devices libsane lists, one entry per device name. A listing still
// running is joined rather than started beside it; one that outlasts
// `options.scanner_list_timeout` keeps running, and its list stands in for a
// later caller's late one within `options.scanner_list_reuse`. Any thread.
Result<std::vector<Scanner>> list_scanners(const SystemServiceOptions& options);

// One page from `scanner_id`, its options set by option_matchers(): the
// frames as received, each with parameters check_parameters accepts and
// within kMaxPageBytes in all. Fails on the library's status (its text
// included), a scan whose data stops for `options.scan_stall_timeout`, a
// device another call still holds, or `stop` requested (the page under way
// is cancelled). Any thread; one call in the library at a time.
Result<std::vector<Frame>> scan_frames(const std::string& scanner_id, const ScanOptions& scan,
                                       const SystemServiceOptions& options, std::stop_token stop = {});

}  // namespace os_actions::printing::sane
