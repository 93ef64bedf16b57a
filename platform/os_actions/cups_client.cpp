// The libcups adapter. Each operation opens its own connection (so calls from
// several threads never share libcups state), sends IPP requests with a
// bounded wait, and translates libcups' thread-local error into a text at once.
#include "os_actions/cups_client.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "os_actions/device_poll.h"
#include "os_actions/ipp_io.h"
#include "os_actions/ipp_records.h"
#include "os_actions/list_order.h"
#include "os_actions/printer_probe.h"
#include "os_actions/watched_call.h"
#include "posix_file/atomic_file.h"

namespace os_actions::printing {
namespace {

using namespace ipp_io;

// The print service refuses these in queue names; refusing them here keeps
// a name from changing meaning inside a URI or the options file.
bool valid_queue_name(std::string_view name) {
  if (name.empty() || name.size() > 127) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#') return false;
  return true;
}

std::string queue_uri(const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue.c_str());
  return uri;
}

std::string job_uri(int id) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", id);
  return uri;
}

// What a network printer says of itself when asked directly.
struct DeviceAnswer {
  bool answered = false;
  std::vector<std::string> reasons;
  std::optional<std::vector<Supply>> supplies;
};

bool is_ipp_device(std::string_view uri) { return uri.starts_with("ipp://") || uri.starts_with("ipps://"); }

// The attributes a refresh asks a device for.
ipp_t* status_request(const std::string& uri) {
  ipp_t* req = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  static const char* const wanted[] = {
      "printer-state",  "printer-state-reasons",     "marker-names", "marker-levels", "marker-colors",
      "printer-supply", "printer-supply-description"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(std::size(wanted)),
                nullptr, wanted);
  return req;
}

DeviceAnswer answer_of(ipp_t* resp) {
  if (!resp || ippGetStatusCode(resp) > IPP_STATUS_OK_CONFLICTING) return {};
  DeviceAnswer answer;
  answer.answered = true;
  const auto printer = groups(resp, IPP_TAG_PRINTER);
  if (printer.empty()) return answer;
  const Attributes& a = printer.front();
  answer.reasons = reasons_of(a, "printer-state-reasons");
  answer.supplies =
      ipp::supplies_from_markers(texts(a, "marker-names"), integers(a, "marker-levels"), texts(a, "marker-colors"));
  if (!answer.supplies)
    answer.supplies =
        ipp::supplies_from_printer_supply(octet_strings(a, "printer-supply"), texts(a, "printer-supply-description"));
  return answer;
}

DeviceAnswer ask_device(const std::string& uri, std::chrono::milliseconds timeout) {
  char scheme[32], userpass[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, userpass, sizeof userpass, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return {};
  const bool tls = std::string_view(scheme) == "ipps";
  auto http = connect(host, port, tls ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, timeout);
  if (!http) return {};
  auto resp = send(http->get(), status_request(uri), resource, "printer status");
  if (!resp) return {};
  return answer_of(resp->get());
}

// Asks every distinct device at once and waits until one deadline, one
// printer timeout from now, however many printers stay silent; a device that
// has not answered by then reads as not responding. Plain ipp:// devices at
// numeric addresses (an office server's usual) are asked here on this thread
// through non-blocking sockets, all closed at the deadline. The others (a host
// name to look up, TLS) are asked through libcups on a bounded set of detached
// workers that take no new device once the deadline has passed; late answers
// are dropped.
std::map<std::string, DeviceAnswer> ask_devices(const std::vector<std::string>& uris,
                                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  struct Shared {
    std::vector<std::string> uris;
    std::vector<std::optional<DeviceAnswer>> answers;
    std::atomic<std::size_t> next{0};
    std::mutex m;
    std::condition_variable cv;
    std::size_t done = 0;
  };
  auto shared = std::make_shared<Shared>();
  std::vector<std::string> polled;
  for (const auto& u : uris) {
    if (!is_ipp_device(u)) continue;
    auto& list = device_poll::can_poll(u) ? polled : shared->uris;
    if (std::find(list.begin(), list.end(), u) == list.end()) list.push_back(u);
  }
  const std::size_t n = shared->uris.size();
  shared->answers.resize(n);
  constexpr std::size_t max_threads = 16;
  std::size_t threads = 0;
  for (; threads < std::min(max_threads, n); ++threads) {
    const bool started = thread_name::start_detached("vimo-printer-probe", [shared, timeout, deadline] {
      for (std::size_t i = shared->next++; i < shared->uris.size(); i = shared->next++) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        DeviceAnswer answer = left.count() > 0 ? ask_device(shared->uris[i], std::min(timeout, left)) : DeviceAnswer{};
        std::lock_guard lock(shared->m);
        shared->answers[i] = std::move(answer);
        ++shared->done;
        shared->cv.notify_all();
      }
    });
    if (!started) break;
  }

  std::map<std::string, DeviceAnswer> out;
  const auto polled_answers = device_poll::ask_all(polled, status_request, deadline);
  for (std::size_t i = 0; i < polled.size(); ++i) out[polled[i]] = answer_of(polled_answers[i].get());

  if (threads > 0) {
    // libcups may add a little of its own to a request's wait: the deadline,
    // not the library, bounds the wait.
    std::unique_lock lock(shared->m);
    shared->cv.wait_until(lock, deadline, [&] { return shared->done == n; });
    for (std::size_t i = 0; i < n; ++i) out[shared->uris[i]] = shared->answers[i].value_or(DeviceAnswer{});
  } else {
    for (std::size_t i = 0; i < n; ++i) out[shared->uris[i]] = DeviceAnswer{};
  }
  return out;
}

bool any_reason(const std::vector<std::string>& reasons, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(reasons.begin(), reasons.end(), [&](const std::string& r) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return r.starts_with(p); });
  });
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "";
}

// One queue as the print service lists it, with the device behind it.
struct ListedQueue {
  PrinterQueue queue;
  std::string device_uri;
};

Result<std::vector<ListedQueue>> list_queues(std::chrono::milliseconds timeout) {
  auto http = connect_service(timeout);
  if (!http) return std::unexpected(http.error());
  ipp_t* req = new_request(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const wanted[] = {"printer-name",
                                       "printer-state",
                                       "printer-state-reasons",
                                       "printer-state-message",
                                       "printer-is-accepting-jobs",
                                       "marker-names",
                                       "marker-levels",
                                       "marker-colors",
                                       "device-uri"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(std::size(wanted)),
                nullptr, wanted);
  // The service answers "not found" when no queue has been added yet.
  auto resp = send(http->get(), req, "/", "list printers", true);
  if (!resp) return std::unexpected(resp.error());

  // The user's own choice (their options file) wins over the server's default.
  std::string default_name;
  if (cups_dest_t* dest = cupsGetNamedDest(http->get(), nullptr, nullptr)) {
    default_name = dest->name ? dest->name : "";
    cupsFreeDests(1, dest);
  }

  std::vector<ListedQueue> out;
  for (const Attributes& a : groups(resp->get(), IPP_TAG_PRINTER)) {
    auto name = text(a, "printer-name");
    if (!name) continue;
    PrinterQueue q;
    q.name = *name;
    q.state_reasons = reasons_of(a, "printer-state-reasons");
    q.supplies =
        ipp::supplies_from_markers(texts(a, "marker-names"), integers(a, "marker-levels"), texts(a, "marker-colors"));
    q.state_message = text(a, "printer-state-message");
    if (q.state_message && q.state_message->empty()) q.state_message.reset();
    q.is_default = !default_name.empty() && default_name == q.name;
    if (ipp_attribute_t* acc = find(a, "printer-is-accepting-jobs")) q.accepting = ippGetBoolean(acc, 0);
    q.state = ipp::printer_state(integer(a, "printer-state").value_or(3));
    out.push_back(ListedQueue{std::move(q), text(a, "device-uri").value_or("")});
  }
  return out;
}

// The history shows the 50 most recent finished jobs and the queue at most
// 24 jobs, active ones first: no screen reads further back than 50 finished
// jobs, so older ones are never asked for in full (the service keeps up to 500).
constexpr std::size_t kFinishedJobsAsked = 50;

// Which jobs one Get-Jobs request asks for: a `which-jobs` group, or the
// jobs of the given ids (the service refuses "which-jobs" beside ids).
struct JobSelection {
  const char* which = nullptr;
  std::vector<int> ids;
};

ipp_t* get_jobs_request(const JobSelection& selection) {
  ipp_t* req = new_request(IPP_OP_GET_JOBS);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
  if (selection.which) ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, selection.which);
  if (selection.ids.empty()) {
    ippAddBoolean(req, IPP_TAG_OPERATION, "my-jobs", 0);
  } else {
    // Jobs named by id are anyone's already: "my-jobs" is refused beside them.
    ippAddIntegers(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-ids", static_cast<int>(selection.ids.size()),
                   selection.ids.data());
  }
  return req;
}

std::optional<std::int64_t> time_of(const Attributes& a, const char* name) {
  const auto t = integer(a, name);
  return t && *t > 0 ? std::optional<std::int64_t>(*t) : std::nullopt;
}

// The ids of the most recent finished jobs. The service orders finished
// jobs by completion time and then by ascending id, so a limit of its own
// would keep the oldest of the jobs that finished in one second (a batch
// cancelled at once): every finished job's id and times are asked for (a
// small answer even for the service's 500 jobs) and the newest chosen here.
Result<std::vector<int>> newest_finished_ids(http_t* http) {
  ipp_t* req = get_jobs_request({.which = "completed", .ids = {}});
  static const char* const wanted[] = {"job-id", "job-state", "time-at-creation", "time-at-completed"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(std::size(wanted)),
                nullptr, wanted);
  auto resp = send(http, req, "/", "list finished jobs", true);
  if (!resp) return std::unexpected(resp.error());
  std::vector<order::JobFacts> facts;
  for (const Attributes& a : groups(resp->get(), IPP_TAG_JOB)) {
    const auto id = integer(a, "job-id");
    if (!id) continue;
    facts.push_back({.id = *id,
                     .state = ipp::job_state(integer(a, "job-state").value_or(0)),
                     .priority = 50,
                     .created = time_of(a, "time-at-creation"),
                     .completed = time_of(a, "time-at-completed")});
  }
  return order::newest_finished(std::move(facts), kFinishedJobsAsked);
}

// One Get-Jobs request's jobs with what decides their order.
Done collect_jobs(http_t* http, const JobSelection& selection, std::vector<std::pair<order::JobFacts, PrintJob>>& out,
                  bool not_found_is_empty = true) {
  ipp_t* req = get_jobs_request(selection);
  static const char* const wanted[] = {"job-id",
                                       "job-name",
                                       "job-originating-user-name",
                                       "job-state",
                                       "job-state-reasons",
                                       "job-printer-uri",
                                       "job-priority",
                                       "time-at-creation",
                                       "time-at-completed",
                                       "job-k-octets",
                                       "job-pages",
                                       "job-pages-completed",
                                       "job-impressions",
                                       "job-impressions-completed"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(std::size(wanted)),
                nullptr, wanted);
  auto resp = send(http, req, "/", "list jobs", not_found_is_empty);
  if (!resp) return std::unexpected(resp.error());

  const std::time_t now = std::time(nullptr);
  for (const Attributes& a : groups(resp->get(), IPP_TAG_JOB)) {
    const auto id = integer(a, "job-id");
    if (!id) continue;
    PrintJob j;
    j.queue_name = ipp::queue_name_from_uri(text(a, "job-printer-uri").value_or(""));
    j.id = ipp::job_id_text(j.queue_name, *id);
    j.owner = text(a, "job-originating-user-name").value_or("");
    j.time = ipp::job_time_text(integer(a, "time-at-creation").value_or(0), now);
    j.state_reasons = reasons_of(a, "job-state-reasons");
    j.document_name = text(a, "job-name");
    if (j.document_name && j.document_name->empty()) j.document_name.reset();
    j.size_bytes = static_cast<std::uint64_t>(std::max(0, integer(a, "job-k-octets").value_or(0))) * 1024;
    j.state = ipp::job_state(integer(a, "job-state").value_or(0));
    const auto pages = order::page_counts({.state = j.state,
                                           .pages = integer(a, "job-pages"),
                                           .pages_completed = integer(a, "job-pages-completed"),
                                           .impressions = integer(a, "job-impressions"),
                                           .impressions_completed = integer(a, "job-impressions-completed")});
    j.pages_done = pages.done;
    j.pages_total = pages.total;
    order::JobFacts facts{.id = *id,
                          .state = j.state,
                          .priority = integer(a, "job-priority").value_or(50),
                          .created = time_of(a, "time-at-creation"),
                          .completed = time_of(a, "time-at-completed")};
    out.emplace_back(facts, std::move(j));
  }
  return {};
}

Result<std::vector<PrintJob>> list_jobs(std::chrono::milliseconds timeout) {
  auto http = connect_service(timeout);
  if (!http) return std::unexpected(http.error());
  std::vector<std::pair<order::JobFacts, PrintJob>> found;
  if (auto done = collect_jobs(http->get(), {.which = "not-completed", .ids = {}}, found); !done)
    return std::unexpected(done.error());
  // The service answers "not found" for the whole request when one of the
  // ids was removed from its history meanwhile: the choice is made again.
  constexpr int kAttempts = 3;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    auto finished = newest_finished_ids(http->get());
    if (!finished) return std::unexpected(finished.error());
    if (finished->empty()) break;
    std::vector<std::pair<order::JobFacts, PrintJob>> newest;
    auto done = collect_jobs(http->get(), {.which = nullptr, .ids = std::move(*finished)}, newest,
                             /*not_found_is_empty=*/attempt == kAttempts);
    if (done) {
      std::move(newest.begin(), newest.end(), std::back_inserter(found));
      break;
    }
    if (cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) return std::unexpected(done.error());
  }
  // A job that finished between the requests is in both: the later answer
  // is the newer.
  std::map<int, std::size_t> last;
  for (std::size_t i = 0; i < found.size(); ++i) last[found[i].first.id] = i;
  std::vector<std::pair<order::JobFacts, PrintJob>> unique;
  for (std::size_t i = 0; i < found.size(); ++i)
    if (last[found[i].first.id] == i) unique.push_back(std::move(found[i]));
  std::stable_sort(unique.begin(), unique.end(),
                   [](const auto& a, const auto& b) { return order::job_before(a.first, b.first); });
  std::vector<PrintJob> out;
  out.reserve(unique.size());
  for (auto& [facts, job] : unique) out.push_back(std::move(job));
  return out;
}

}  // namespace

CupsClient::CupsClient(SystemServiceOptions options) : options_(std::move(options)) {}

Result<std::vector<PrinterQueue>> CupsClient::queues() {
  const auto limit = options_.list_timeout;
  auto listed = run_bounded<std::vector<ListedQueue>>(
      "vimo-list-queues", [limit] { return list_queues(limit); }, limit, "list printers");
  if (!listed) return std::unexpected(listed.error());

  std::vector<std::string> devices;
  for (const auto& l : *listed) devices.push_back(l.device_uri);
  const auto answers = ask_devices(devices, options_.printer_timeout);
  std::vector<PrinterQueue> out;
  out.reserve(listed->size());
  for (auto& [queue, device] : *listed) {
    PrinterQueue& q = out.emplace_back(std::move(queue));
    const auto it = answers.find(device);
    if (it == answers.end()) {
      // Not a device we can ask ourselves: trust what the service last saw.
      q.responded = !any_reason(q.state_reasons, {"offline", "connecting-to-device", "timed-out"});
      if (!q.responded && q.state != PrinterState::Paused) q.state = PrinterState::Unreachable;
      continue;
    }
    const DeviceAnswer& answer = it->second;
    q.responded = answer.answered;
    if (!answer.answered) {
      // A paused queue stays paused: that is what the user can act on.
      if (q.state != PrinterState::Paused) q.state = PrinterState::Unreachable;
      continue;
    }
    for (const auto& r : answer.reasons)
      if (r != "paused" && std::find(q.state_reasons.begin(), q.state_reasons.end(), r) == q.state_reasons.end())
        q.state_reasons.push_back(r);
    // The service copies levels only after a first job; the device knows now.
    if (!q.supplies || q.supplies->empty()) q.supplies = answer.supplies;
  }
  order::sort_queues(out);
  return out;
}

Result<std::vector<PrintJob>> CupsClient::jobs() {
  const auto limit = options_.list_timeout;
  return run_bounded<std::vector<PrintJob>>(
      "vimo-list-jobs", [limit] { return list_jobs(limit); }, limit, "list jobs");
}

namespace {

struct EnumContext {
  std::vector<FoundPrinter> found;
};

int collect_dest(void* data, unsigned flags, cups_dest_t* dest) {
  if (flags & CUPS_DEST_FLAGS_REMOVED) return 1;
  auto* ctx = static_cast<EnumContext*>(data);
  const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options);
  if (!uri) uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  if (!uri) return 1;
  const char* type = cupsGetOption("printer-type", dest->num_options, dest->options);
  // Queues already added on the server come back too; only discovered ones count.
  const long bits = type ? std::strtol(type, nullptr, 10) : 0;
  if (!(bits & CUPS_PRINTER_DISCOVERED) && !std::string_view(uri).starts_with("dnssd://")) return 1;
  const char* info = cupsGetOption("printer-info", dest->num_options, dest->options);
  const char* location = cupsGetOption("printer-location", dest->num_options, dest->options);
  FoundPrinter f{.uri = uri, .name = info && *info ? info : dest->name, .location = std::nullopt};
  if (location && *location) f.location = location;
  ctx->found.push_back(std::move(f));
  return 1;
}

}  // namespace

Result<std::vector<FoundPrinter>> CupsClient::discover_driverless() {
  Result<std::vector<FoundPrinter>> raw;
  if (options_.discovery_source) {
    raw = options_.discovery_source();
  } else {
    // libcups' enumeration also asks the service for its queues and waits
    // without limit on one that hangs: it runs watched, and is told to stop.
    static DeviceLock one_at_a_time;
    const auto listen = options_.discovery_time;
    raw = run_watched<std::vector<FoundPrinter>>(
        one_at_a_time,
        [listen](Watch& watch) -> Result<std::vector<FoundPrinter>> {
          // libcups polls this flag, which is meant to be set from elsewhere.
          auto flag = std::make_shared<int>(0);
          watch.set_canceller([flag] { __atomic_store_n(flag.get(), 1, __ATOMIC_RELAXED); });
          EnumContext ctx;
          cupsEnumDests(CUPS_DEST_FLAGS_NONE, static_cast<int>(listen.count()), flag.get(), 0, 0, collect_dest, &ctx);
          watch.set_canceller(nullptr);
          return std::move(ctx.found);
        },
        WatchLimits{options_.discovery_time + options_.service_timeout, std::chrono::milliseconds(1000)},
        "discover printers", "vimo-discover-printers");
  }
  if (!raw) return std::unexpected(raw.error());

  // Leave out what is already a queue: ask the service for its devices.
  auto http = connect_service(options_.service_timeout);
  if (!http) return std::unexpected(http.error());
  ipp_t* req = new_request(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const wanted[] = {"printer-name", "device-uri"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  auto resp = send(http->get(), req, "/", "list printers", true);
  if (!resp) return std::unexpected(resp.error());
  std::vector<std::string> added;
  for (const Attributes& a : groups(resp->get(), IPP_TAG_PRINTER))
    if (auto uri = text(a, "device-uri")) added.push_back(*uri);
  return ipp::dedupe_found(*raw, added);
}

Done CupsClient::add_driverless(const std::string& uri, const std::string& name) {
  char scheme[32], userpass[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, userpass, sizeof userpass, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return std::unexpected("not a printer address: " + uri);
  const std::string_view s = scheme;
  if (s != "ipp" && s != "ipps" && s != "dnssd") return std::unexpected("not a driverless printer address: " + uri);

  auto http = connect_service(options_.service_timeout);
  if (!http) return std::unexpected(http.error());
  ipp_t* list = new_request(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(list, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  auto resp = send(http->get(), list, "/", "list printers", true);
  if (!resp) return std::unexpected(resp.error());
  std::vector<std::string> taken;
  for (const Attributes& a : groups(resp->get(), IPP_TAG_PRINTER))
    if (auto n = text(a, "printer-name")) taken.push_back(*n);
  const std::string queue = ipp::safe_queue_name(name, taken);

  ipp_t* req = new_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue).c_str());
  ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, "ppd-name", nullptr, "everywhere");
  ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, name.c_str());
  ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  if (auto done = send(http->get(), req, "/admin/", "add printer"); !done) return std::unexpected(done.error());
  return {};
}

Done CupsClient::set_default(const std::string& queue_name) {
  if (!valid_queue_name(queue_name)) return std::unexpected("not a queue name: " + queue_name);
  // Only a queue the service knows may become the default.
  auto http = connect_service(options_.service_timeout);
  if (!http) return std::unexpected(http.error());
  ipp_t* req = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue_name).c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  if (auto known = send(http->get(), req, "/", "find printer"); !known) return std::unexpected(known.error());

  // The user's own options file, as the service's tools keep it; replaced
  // atomically, so a crash or a full disk leaves the old one whole.
  const std::string home = home_folder();
  if (home.empty()) return std::unexpected("no home folder to keep the preferred printer in");
  const std::filesystem::path folder = std::filesystem::path(home) / ".cups";
  const std::filesystem::path file = folder / "lpoptions";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
  std::string current;
  {
    std::ifstream in(file, std::ios::binary);
    if (in) current.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string updated = ipp::lpoptions_with_default(current, queue_name);
  const auto saved = posix_file::atomic_replace(
      file.string(), {reinterpret_cast<const std::uint8_t*>(updated.data()), updated.size()});
  if (!saved) return std::unexpected("cannot write " + file.string() + ": " + saved.error().error.message());
  return {};
}

Done CupsClient::set_enabled(const std::string& queue_name, bool enabled) {
  if (!valid_queue_name(queue_name)) return std::unexpected("not a queue name: " + queue_name);
  auto http = connect_service(options_.service_timeout);
  if (!http) return std::unexpected(http.error());
  const std::string uri = queue_uri(queue_name);
  // Resuming also accepts documents again: a paused, rejecting queue would
  // otherwise look resumed and still refuse every document.
  const std::vector<ipp_op_t> ops = enabled ? std::vector<ipp_op_t>{IPP_OP_RESUME_PRINTER, IPP_OP_CUPS_ACCEPT_JOBS}
                                            : std::vector<ipp_op_t>{IPP_OP_PAUSE_PRINTER};
  for (ipp_op_t op : ops) {
    ipp_t* req = new_request(op);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    if (auto done = send(http->get(), req, "/admin/", enabled ? "resume printer" : "pause printer"); !done)
      return std::unexpected(done.error());
  }
  return {};
}

namespace {

Done job_operation(ipp_op_t op, const std::string& job_id, std::chrono::milliseconds timeout, std::string_view what) {
  const auto id = ipp::parse_job_id(job_id);
  if (!id) return std::unexpected("not a job id: " + job_id);
  auto http = connect_service(timeout);
  if (!http) return std::unexpected(http.error());
  ipp_t* req = new_request(op);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, job_uri(*id).c_str());
  if (auto done = send(http->get(), req, "/jobs/", what); !done) return std::unexpected(done.error());
  return {};
}

}  // namespace

Done CupsClient::cancel_job(const std::string& job_id) {
  return job_operation(IPP_OP_CANCEL_JOB, job_id, options_.service_timeout, "cancel job");
}

Done CupsClient::retry_job(const std::string& job_id) {
  return job_operation(IPP_OP_RESTART_JOB, job_id, options_.service_timeout, "restart job");
}

Done CupsClient::print_document(const std::string& path, const std::string& queue_name, std::uint16_t copies,
                                bool two_sided) {
  // O_NONBLOCK: a path that became a FIFO meanwhile must not wait for a writer.
  posix_file::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(path + ": " + std::strerror(errno));
  auto job = print_file({fd.get(), std::filesystem::path(path).filename().string()}, queue_name, copies, two_sided);
  if (!job) return std::unexpected(job.error());
  return {};
}

Result<std::string> CupsClient::print_file(const DocumentFile& document, const std::string& queue_name,
                                           std::uint16_t copies, bool two_sided) {
  if (!valid_queue_name(queue_name)) return std::unexpected("not a queue name: " + queue_name);
  if (copies < 1 || copies > 99) return std::unexpected(fmt::format("copies out of range: {}", copies));
  struct stat st {};
  if (::fstat(document.fd, &st) != 0) return std::unexpected(document.name + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(document.name + ": not a regular file");

  auto http = connect_service(options_.service_timeout);
  if (!http) return std::unexpected(http.error());
  Ipp req(new_request(IPP_OP_PRINT_JOB));
  ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue_name).c_str());
  ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, document.name.c_str());
  ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/octet-stream");
  ippAddInteger(req.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", copies);
  ippAddString(req.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "sides", nullptr,
               two_sided ? "two-sided-long-edge" : "one-sided");
  const std::string resource = "/printers/" + queue_name;
  // The length is not given: the document is sent as it reads now, chunked.
  if (cupsSendRequest(http->get(), req.get(), resource.c_str(), CUPS_LENGTH_VARIABLE) != HTTP_STATUS_CONTINUE)
    return std::unexpected(cups_error("print"));
  std::vector<char> buffer(64 * 1024);
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(document.fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(document.name + ": " + std::strerror(errno));
    if (n == 0) break;
    if (cupsWriteRequestData(http->get(), buffer.data(), static_cast<std::size_t>(n)) != HTTP_STATUS_CONTINUE)
      return std::unexpected(cups_error("print"));
    offset += n;
  }
  Ipp resp(cupsGetResponse(http->get(), resource.c_str()));
  if (!resp || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return std::unexpected(cups_error("print"));
  ipp_attribute_t* id = ippFindAttribute(resp.get(), "job-id", IPP_TAG_INTEGER);
  if (!id) return std::unexpected("print: the service named no job");
  return ipp::job_id_text(queue_name, ippGetInteger(id, 0));
}

ProbeResult CupsClient::probe_printer(const std::string& uri) {
  const auto limit = options_.probe_timeout;
  auto answer = std::make_shared<std::optional<ProbeResult>>();
  // libcups may add a little of its own to each wait: the bound, not the
  // library, decides when the caller stops waiting.
  auto done = run_bounded<bool>(
      "vimo-printer-probe",
      [uri, limit, answer]() -> Result<bool> {
        *answer = probe_printer_at(uri, limit);
        return true;
      },
      limit + std::chrono::milliseconds(500), "probe printer");
  if (!done) return std::unexpected(ProbeFailure{ProbeFault::NoAnswer, done.error()});
  return std::move(**answer);
}

}  // namespace os_actions::printing
