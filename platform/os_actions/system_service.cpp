// The machine's print and scan service: print operations through libcups,
// scanners through libsane in the scanner helper.
#include "os_actions/system_service.h"

#include "os_actions/cups_client.h"
#include "os_actions/sane_scanner.h"

namespace os_actions::printing {
namespace {

// Routes each PrintingService call to one of its two members and adds no logic of its own: queues,
// jobs, driverless discovery, queue settings and printing go to cups_, while scanner listing and
// scanning go to sane_.
class SystemService final : public PrintingService {
 public:
  // Both members are built from the same options object, so one SystemServiceOptions holds the
  // bounds for printing and scanning alike.
  explicit SystemService(const SystemServiceOptions& options) : cups_(options), sane_(options) {}

  Result<std::vector<PrinterQueue>> queues() override { return cups_.queues(); }
  Result<std::vector<PrintJob>> jobs() override { return cups_.jobs(); }
  Result<std::vector<Scanner>> scanners() override { return sane_.scanners(); }
  Result<std::vector<FoundPrinter>> discover_driverless() override { return cups_.discover_driverless(); }
  Done add_driverless(const std::string& uri, const std::string& name) override {
    return cups_.add_driverless(uri, name);
  }
  Done set_default(const std::string& queue_name) override { return cups_.set_default(queue_name); }
  Done set_enabled(const std::string& queue_name, bool enabled) override {
    return cups_.set_enabled(queue_name, enabled);
  }
  Done cancel_job(const std::string& job_id) override { return cups_.cancel_job(job_id); }
  Done retry_job(const std::string& job_id) override { return cups_.retry_job(job_id); }
  Done print_document(const std::string& path, const std::string& queue_name, std::uint16_t copies,
                      bool two_sided) override {
    return cups_.print_document(path, queue_name, copies, two_sided);
  }
  Result<ScannedImage> scan_page(const std::string& scanner_id, const ScanOptions& options,
                                 std::stop_token stop) override {
    // The stop token is moved on into the scanner call, so a caller's stop request reaches the
    // page scan under way.
    return sane_.scan_page(scanner_id, options, std::move(stop));
  }
  BatchResult scan_batch(const std::string& scanner_id, const ScanOptions& options, std::uint32_t max_pages,
                         std::stop_token stop, const BatchSinks& sinks) override {
    // The sinks are passed by reference, so they must outlive this call.
    return sane_.scan_batch(scanner_id, options, max_pages, std::move(stop), sinks);
  }

 private:
  CupsClient cups_;
  // Declared after cups_, so it is constructed after it and destroyed before it.
  SaneScanners sane_;
};

}  // namespace

// SystemService sits in an unnamed namespace, so this factory is the only way to get one, and
// callers see only the PrintingService interface.
std::unique_ptr<PrintingService> make_system_service(SystemServiceOptions options) {
  return std::make_unique<SystemService>(options);
}

}  // namespace os_actions::printing
