// The machine's own print and scan service: CUPS through libcups, scanners
// through libsane in a helper process of ours. The server is the one libcups
// resolves (CUPS_SERVER, client.conf); scanners are those SANE's
// configuration lists, as the helper finds them in the environment it is
// started with.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "os_actions/printing.h"

namespace os_actions::printing {

// Every bound below is how long a caller waits at most; a call still running
// then is left to finish on its own. The defaults keep one refresh (queues,
// then jobs, then scanners) within 3 s on a stopped print service (2 s), a
// printer that never answers (1.5 s) or a scanner library that never returns
// (2 s).
struct SystemServiceOptions {
  // Connecting to the print service for an operation (print, pause, cancel...)
  // and each wait on its answer.
  std::chrono::milliseconds service_timeout{5000};
  // The whole exchange with the print service for one list (queues, jobs);
  // it answers in milliseconds when well.
  std::chrono::milliseconds list_timeout{1000};
  // Asking network printers themselves how they are, all at once.
  std::chrono::milliseconds printer_timeout{1500};
  // Listing the scanners.
  std::chrono::milliseconds scanner_list_timeout{2000};
  // A listing that cannot finish in time answers instead the list that an
  // earlier listing brought after its callers had stopped waiting, when that
  // is younger than this (slow network backends take longer than the bound
  // every time); otherwise the list fails.
  std::chrono::milliseconds scanner_list_reuse{30000};
  // A listing nobody waits for any more is left this long to finish (its
  // list may stand in for a later one, as above); past it, the scanner
  // helper running it is ended when another call needs it.
  std::chrono::milliseconds scanner_list_limit{10000};
  // A scan with no data arriving for this long is cancelled...
  std::chrono::milliseconds scan_stall_timeout{30000};
  // ...and given this long to stop before its scanner helper is ended.
  std::chrono::milliseconds scan_cancel_grace{5000};
  // How long network discovery listens.
  std::chrono::milliseconds discovery_time{3000};
  // Where discovered printers come from; empty means DNS-SD through the
  // print service. Tests give a fixed list here instead.
  std::function<Result<std::vector<FoundPrinter>>()> discovery_source = {};
  // The scanner helper program (pagora-scanner); empty: next to the running
  // program, else where installing puts it (default_scanner_helper()).
  std::string scanner_helper = {};
};

std::unique_ptr<PrintingService> make_system_service(SystemServiceOptions options = {});

}  // namespace os_actions::printing
