// The program's side of the scanner helper: starting it, asking it, and
// making the pages it sends into images.
//
// One caller talks to the helper at a time (`busy`); the others wait for it
// within their own bound. Nothing here ever waits on the helper without a
// bound: a listing that outlives its caller's bound is left running (its
// list, read by a later caller, may stand in for a late one) until another
// call needs the helper and the listing is past its bound, when the helper
// is ended; a scan whose data stops is cancelled, and its helper ended when
// the cancel does not end it in time. Ending a helper is a kill: nothing of
// it can be held by this process, and the next call starts a fresh one.
#include "os_actions/sane_scanner.h"
#include "posix_file/read_exactly.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "os_actions/sane_frames.h"
#include "os_actions/scanner_protocol.h"

extern char** environ;

namespace os_actions::printing {
namespace {

namespace proto = scanner_protocol;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kNoMemory = "Not enough memory to hold this page.";

std::string errno_text(int error) { return std::strerror(error); }

// A started helper: its process and this side of its socket.
class Child {
 public:
  static Result<std::unique_ptr<Child>> start(const std::string& path) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      return std::unexpected("scanner helper: no socket: " + errno_text(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 3);
    // The helper starts with no signal blocked and every one at its default,
    // whatever the thread that starts it had.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(sv[1]);
    if (rc != 0) {
      ::close(sv[0]);
      return std::unexpected("scanner helper " + path + " could not be started: " + errno_text(rc));
    }
    return std::unique_ptr<Child>(new Child(pid, sv[0]));
  }

  ~Child() { end(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int fd() const { return fd_; }

  // Ends the process (at once: it may be inside a backend that never
  // returns) and answers how it ended. A process that does not go within a
  // second (stuck in the kernel on a device) is left to be reaped later.
  std::string end() {
    if (pid_ <= 0) return ended_;
    ::close(fd_);
    ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t reaped = 0;
    for (int i = 0; i < 100 && reaped == 0; ++i) {
      reaped = ::waitpid(pid_, &status, WNOHANG);
      if (reaped < 0 && errno == EINTR) reaped = 0;
      if (reaped == 0) std::this_thread::sleep_for(milliseconds(10));
    }
    if (reaped == 0) {
      std::lock_guard lock(leftovers().m);
      leftovers().pids.push_back(pid_);
    }
    pid_ = 0;
    if (reaped <= 0) return ended_ = "it was ended";
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
      ended_ = std::string("it ended on signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    } else if (WIFEXITED(status)) {
      ended_ = "it exited with status " + std::to_string(WEXITSTATUS(status));
    } else {
      ended_ = "it was ended";
    }
    return ended_;
  }

  // Whether the process has ended on its own: an idle helper never writes,
  // so anything to read (or the end of the socket) says it has.
  bool gone_while_idle() const {
    pollfd pfd{fd_, POLLIN, 0};
    return ::poll(&pfd, 1, 0) != 0;
  }

  // Reaps helpers ended earlier that had not gone yet.
  static void reap_leftovers() {
    std::lock_guard lock(leftovers().m);
    std::erase_if(leftovers().pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  }

  // False when the helper is gone or not reading.
  bool send(const std::vector<std::uint8_t>& message) {
    std::size_t at = 0;
    while (at < message.size()) {
      const ssize_t put = ::send(fd_, message.data() + at, message.size() - at, MSG_NOSIGNAL);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      at += static_cast<std::size_t>(put);
    }
    return true;
  }

 private:
  Child(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  // Process-wide, never destroyed: services come and go.
  struct Leftovers {
    std::mutex m;
    std::vector<pid_t> pids;
  };
  static Leftovers& leftovers() {
    static auto* l = new Leftovers;
    return *l;
  }
  pid_t pid_;
  int fd_;
  std::string ended_ = "it was ended";
};

using Got = posix_file::ReadEnd;

Got read_until(int fd, std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
  return posix_file::read_exactly(fd, {p, n}, deadline);
}

Clock::time_point steady_from_ns(std::int64_t ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); }

BatchResult batch_failed(std::uint32_t pages, std::string why) { return {BatchEnd::Failed, pages, std::move(why)}; }

}  // namespace

std::string default_scanner_helper() {
  return posix_file::helper_program("pagora-scanner", PAGORA_SCANNER_HELPER_INSTALLED);
}

struct SaneScanners::Helper {
  explicit Helper(SystemServiceOptions o)
      : options(std::move(o)),
        path(options.scanner_helper.empty() ? default_scanner_helper() : options.scanner_helper) {}

  SystemServiceOptions options;
  std::string path;

  std::mutex m;
  std::condition_variable cv;
  bool busy = false;  // a caller talks to the helper
  // The list a listing brought after its callers had stopped waiting; under `m`.
  std::optional<std::vector<Scanner>> late;
  Clock::time_point late_at;

  // Only the busy caller touches these.
  std::unique_ptr<Child> child;
  std::optional<Clock::time_point> listing_since;  // a List sent whose answer is unread

  // Waits to be the one caller; false at `deadline`.
  bool acquire(Clock::time_point deadline) {
    std::unique_lock lock(m);
    if (!cv.wait_until(lock, deadline, [this] { return !busy; })) return false;
    busy = true;
    return true;
  }
  void release() {
    {
      std::lock_guard lock(m);
      busy = false;
    }
    cv.notify_one();
  }

  std::string end_child() {
    listing_since.reset();
    if (!child) return "it was not running";
    std::string how = child->end();
    child.reset();
    return how;
  }

  Result<void> ensure_child() {
    // A helper that ended since the last call (a crash between calls): a fresh one.
    if (child && !listing_since && child->gone_while_idle()) end_child();
    if (child) return {};
    Child::reap_leftovers();
    auto started = Child::start(path);
    if (!started) return std::unexpected(std::move(started.error()));
    child = std::move(*started);
    return {};
  }

  void keep_late(std::vector<Scanner> list, Clock::time_point at) {
    std::lock_guard lock(m);
    late = std::move(list);
    late_at = at;
  }

  Result<std::vector<Scanner>> late_or(std::string why) {
    std::lock_guard lock(m);
    if (late && Clock::now() - late_at <= options.scanner_list_reuse) return *late;
    return std::unexpected(std::move(why));
  }

  // Reads the answer to the List in flight before `deadline`. Devices and
  // failures alike clear it; nothing when the time ran out (still in flight)
  // or the helper broke (ended).
  enum class Answer { Devices, Failed, Late, Broken };
  struct Listed {
    Answer answer = Answer::Broken;
    proto::DeviceList list;
    std::string text;
  };
  Listed read_listing(Clock::time_point deadline) {
    Listed out;
    std::array<std::uint8_t, proto::kHeaderBytes> head{};
    const Got got = read_until(child->fd(), head.data(), head.size(), deadline);
    if (got == Got::Timeout) {
      out.answer = Answer::Late;
      return out;
    }
    std::optional<proto::Header> header;
    std::vector<std::uint8_t> body;
    if (got == Got::Ok) header = proto::decode_header(head);
    if (header) {
      body.resize(header->length);
      // The body follows its header at once; a helper that stops in between is broken.
      if (read_until(child->fd(), body.data(), body.size(), Clock::now() + options.scanner_list_timeout) != Got::Ok)
        header.reset();
    }
    if (header && header->kind == proto::Kind::Devices) {
      if (auto list = proto::decode_devices(body)) {
        listing_since.reset();
        out.answer = Answer::Devices;
        out.list = std::move(*list);
        return out;
      }
    } else if (header && header->kind == proto::Kind::ListFailed) {
      if (auto text = proto::decode_list_failed(body)) {
        listing_since.reset();
        out.answer = Answer::Failed;
        out.text = std::move(*text);
        return out;
      }
    }
    out.text = "list scanners: the scanner helper stopped: " + end_child();
    return out;
  }

  static std::vector<Scanner> scanners_of(const proto::DeviceList& list) {
    std::vector<Scanner> out;
    for (const auto& d : list.devices) out.push_back(Scanner{d.id, d.name});
    return out;
  }

  Result<std::vector<Scanner>> list() {
    const auto t0 = Clock::now();
    const auto deadline = t0 + options.scanner_list_timeout;
    if (!acquire(deadline)) return late_or("list scanners: the scanner helper is busy");
    struct Release {
      Helper* h;
      ~Release() { h->release(); }
    } release{this};

    // A listing nobody waited for, running for too long: its helper is stuck.
    if (listing_since && t0 - *listing_since > options.scanner_list_limit) end_child();
    for (;;) {
      if (auto ok = ensure_child(); !ok) return std::unexpected("list scanners: " + ok.error());
      if (!listing_since) {
        if (!child->send(proto::encode_list())) {
          const std::string how = end_child();
          return std::unexpected("list scanners: the scanner helper stopped: " + how);
        }
        listing_since = Clock::now();
      }
      Listed listed = read_listing(deadline);
      switch (listed.answer) {
        case Answer::Late:
          return late_or("list scanners: no answer within " + std::to_string(options.scanner_list_timeout.count()) +
                         " ms");
        case Answer::Broken: return std::unexpected(std::move(listed.text));
        case Answer::Failed: return std::unexpected(std::move(listed.text));
        case Answer::Devices: break;
      }
      const auto finished = steady_from_ns(listed.list.finished_ns);
      if (finished >= t0) {
        // A list received makes one kept from earlier stale.
        std::lock_guard lock(m);
        late.reset();
        return scanners_of(listed.list);
      }
      // Finished before this call: a listing whose callers had stopped
      // waiting. Kept, and a listing of this call's own is started.
      keep_late(scanners_of(listed.list), finished);
    }
  }

  // Makes the helper free for a scan: a listing in flight gets the rest of
  // its bound, then the helper is ended.
  void settle_listing() {
    if (!listing_since || !child) return;
    Listed listed = read_listing(*listing_since + options.scanner_list_timeout);
    if (listed.answer == Answer::Devices) keep_late(scanners_of(listed.list), steady_from_ns(listed.list.finished_ns));
    if (listed.answer == Answer::Late) end_child();
  }

  BatchResult batch(const proto::ScanRequest& request, std::stop_token stop, const BatchSinks& sinks);
};

namespace {

// One scan's exchange with the helper: its messages read as they come, with
// the user's stop and a stall both turned into a Cancel to the helper, and
// the helper ended when that does not end the scan in time.
class ScanReader {
 public:
  ScanReader(SaneScanners::Helper& helper, std::stop_token stop) : helper_(helper), stop_(std::move(stop)) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ >= 0)
      on_stop_.emplace(stop_, [fd = wake_] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto put = ::write(fd, &one, sizeof one);
      });
  }
  ~ScanReader() {
    on_stop_.reset();
    if (wake_ >= 0) ::close(wake_);
  }

  bool cancelling() const { return cancelling_; }
  bool stalled() const { return stalled_; }
  bool stopped() const { return stop_.stop_requested(); }

  // Asks the helper to cancel the scan; from now on it has the grace to end it.
  void cancel() {
    if (cancelling_) return;
    cancelling_ = true;
    cancel_deadline_ = Clock::now() + helper_.options.scan_cancel_grace;
    helper_.child->send(proto::encode_cancel());
  }

  // Exactly `n` bytes. Timeout: the scan did not end within the grace after a cancel.
  Got read(std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      if (cancelling_ && Clock::now() >= cancel_deadline_) return Got::Timeout;
      pollfd fds[2] = {{helper_.child->fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
      const nfds_t count = wake_ >= 0 && !cancelling_ ? 2 : 1;
      // Before a cancel, the stall bound runs from the last data; after it,
      // the grace from the cancel.
      const auto wait = cancelling_ ? std::chrono::duration_cast<milliseconds>(cancel_deadline_ - Clock::now())
                                    : helper_.options.scan_stall_timeout;
      const int ready = ::poll(fds, count, static_cast<int>(std::clamp<long long>(wait.count(), 0, 1 << 30)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Got::Closed;
      if (ready == 0) {
        if (cancelling_) return Got::Timeout;
        stalled_ = true;
        cancel();
        continue;
      }
      if (count == 2 && fds[1].revents) {
        cancel();
        continue;
      }
      const ssize_t got = ::recv(helper_.child->fd(), p, n, 0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return Got::Closed;
      p += got;
      n -= static_cast<std::size_t>(got);
    }
    return Got::Ok;
  }

 private:
  SaneScanners::Helper& helper_;
  std::stop_token stop_;
  Clock::time_point cancel_deadline_;
  int wake_ = -1;
  std::optional<std::stop_callback<std::function<void()>>> on_stop_;
  bool cancelling_ = false;
  bool stalled_ = false;
};

// The share of a page received, where the backend said how long it is.
class PageProgress {
 public:
  void frame(const sane::Frame& f) {
    if (frames_ == 0) {
      const std::uint64_t passes = f.kind == sane::Frame::Kind::Gray || f.kind == sane::Frame::Kind::Rgb ? 1 : 3;
      expected_ =
          f.lines > 0 ? passes * static_cast<std::uint64_t>(f.lines) * static_cast<std::uint64_t>(f.bytes_per_line) : 0;
    }
    ++frames_;
  }
  void reset() {
    frames_ = 0;
    received_ = 0;
    shown_ = -1;
  }
  // The fraction to show now, when it moved on by a percent or more.
  std::optional<double> data(std::size_t bytes, bool& show) {
    received_ += bytes;
    show = false;
    if (expected_ == 0) return std::nullopt;
    const double fraction = std::min(1.0, static_cast<double>(received_) / static_cast<double>(expected_));
    const int percent = static_cast<int>(fraction * 100);
    if (percent > shown_) {
      shown_ = percent;
      show = true;
    }
    return fraction;
  }
  std::optional<double> start() const {
    if (expected_ == 0) return std::nullopt;
    return 0.0;
  }

 private:
  int frames_ = 0;
  std::uint64_t expected_ = 0;
  std::uint64_t received_ = 0;
  int shown_ = -1;
};

}  // namespace

BatchResult SaneScanners::Helper::batch(const proto::ScanRequest& request, std::stop_token stop,
                                        const BatchSinks& sinks) {
  if (request.scanner_id.empty()) return batch_failed(0, "no scanner given");
  // A scan waits behind another one as long as that one may go without data.
  if (!acquire(Clock::now() + options.scan_stall_timeout)) return batch_failed(0, "scan: the scanner helper is busy");
  struct Release {
    Helper* h;
    ~Release() { h->release(); }
  } release{this};

  settle_listing();
  if (auto ok = ensure_child(); !ok) return batch_failed(0, "scan: " + ok.error());
  if (!child->send(proto::encode_scan(request)))
    return batch_failed(0, "scan: the scanner helper stopped: " + end_child());

  ScanReader reader(*this, std::move(stop));
  std::uint32_t pages = 0;
  std::vector<sane::Frame> frames;
  std::size_t page_bytes = 0;
  PageProgress progress;
  std::optional<BatchResult> failure;  // a fault found here, told once the helper has stopped

  // The helper could not be heard to the end: it is ended, and how the batch
  // ended follows from why.
  const auto broken = [&](std::string why) -> BatchResult {
    std::string how = end_child();
    if (reader.stopped()) return {BatchEnd::Cancelled, pages, "scan: cancelled"};
    if (failure) return *failure;
    if (reader.stalled()) return batch_failed(pages, "scan: the device stopped answering");
    return batch_failed(pages, "scan: " + why + ": " + how);
  };

  std::vector<std::uint8_t> body;
  for (;;) {
    std::array<std::uint8_t, proto::kHeaderBytes> head{};
    Got got = reader.read(head.data(), head.size());
    if (got == Got::Timeout) return broken("the scanner helper did not stop");
    if (got == Got::Closed) return broken("the scanner helper stopped");
    const auto header = proto::decode_header(head);
    if (!header) return broken("the scanner helper sent a malformed message");

    if (header->kind == proto::Kind::Data) {
      if (frames.empty()) return broken("the scanner helper sent data outside a frame");
      if (header->length > sane::kMaxPageBytes - page_bytes) return broken("the page is too large");
      std::vector<std::uint8_t>& data = frames.back().data;
      const std::size_t at = data.size();
      try {
        data.resize(at + header->length);
      } catch (const std::bad_alloc&) {
        failure = batch_failed(pages, kNoMemory);
        return broken("out of memory");
      }
      // Straight from the socket into the frame.
      got = reader.read(data.data() + at, header->length);
      if (got == Got::Timeout) return broken("the scanner helper did not stop");
      if (got == Got::Closed) return broken("the scanner helper stopped");
      page_bytes += header->length;
      bool show = false;
      const auto fraction = progress.data(header->length, show);
      if (show && sinks.progress && !reader.cancelling()) sinks.progress(ScanProgress{pages + 1, fraction});
      continue;
    }

    body.resize(header->length);
    got = reader.read(body.data(), body.size());
    if (got == Got::Timeout) return broken("the scanner helper did not stop");
    if (got == Got::Closed) return broken("the scanner helper stopped");

    switch (header->kind) {
      case proto::Kind::FrameStart: {
        auto frame = proto::decode_frame_start(body);
        if (!frame || frames.size() >= 3) return broken("the scanner helper sent a malformed frame");
        // Checked here too: the helper's word is no better than its backend's.
        if (std::string why = sane::check_parameters(*frame); !why.empty()) {
          failure = batch_failed(pages, "scan: " + why);
          return broken(why);
        }
        if (frames.empty()) {
          progress.reset();
          progress.frame(*frame);
          if (sinks.progress && !reader.cancelling()) sinks.progress(ScanProgress{pages + 1, progress.start()});
        } else {
          progress.frame(*frame);
        }
        try {
          if (frame->lines > 0)
            frame->data.reserve(static_cast<std::size_t>(frame->lines) *
                                static_cast<std::size_t>(frame->bytes_per_line));
          frames.push_back(std::move(*frame));
        } catch (const std::bad_alloc&) {
          failure = batch_failed(pages, kNoMemory);
          return broken("out of memory");
        }
        break;
      }
      case proto::Kind::PageEnd: {
        std::vector<sane::Frame> page_frames = std::move(frames);
        frames.clear();
        page_bytes = 0;
        // After a stop or a fault, whatever still arrives is dropped.
        if (reader.cancelling() || failure) break;
        try {
          sane::Page page = sane::convert_page(page_frames);
          page_frames.clear();
          if (!page.ok()) {
            failure = batch_failed(pages, "scan: " + page.error);
            reader.cancel();
            break;
          }
          ScannedImage image{std::move(page.png), std::nullopt};
          // The pixels are at hand here; the caller would otherwise decode
          // the PNG made of them again.
          if (!page.rgba.empty()) image.pixels = RgbaPixels{page.width, page.height, std::move(page.rgba)};
          ++pages;
          if (sinks.page) sinks.page(std::move(image));
        } catch (const std::bad_alloc&) {
          failure = batch_failed(pages, kNoMemory);
          reader.cancel();
        }
        break;
      }
      case proto::Kind::BatchEnd: {
        auto end = proto::decode_batch_end(body);
        if (!end) return broken("the scanner helper sent a malformed end");
        if (reader.stopped()) return {BatchEnd::Cancelled, pages, "scan: cancelled"};
        if (failure) return *failure;
        if (reader.stalled()) return batch_failed(pages, "scan: the device stopped sending data");
        const auto how = static_cast<BatchEnd>(end->end);
        // A page cut short by the end is not a page.
        return {how, pages, std::move(end->detail)};
      }
      default: return broken("the scanner helper sent an unexpected message");
    }
  }
}

SaneScanners::SaneScanners(SystemServiceOptions options) : helper_(std::make_unique<Helper>(std::move(options))) {}

SaneScanners::~SaneScanners() = default;

Result<std::vector<Scanner>> SaneScanners::scanners() { return helper_->list(); }

Result<ScannedImage> SaneScanners::scan_page(const std::string& scanner_id, const ScanOptions& options,
                                             std::stop_token stop) {
  std::optional<ScannedImage> page;
  const BatchSinks sinks{[&page](ScannedImage image) { page = std::move(image); }, nullptr};
  BatchResult end = scan_batch(scanner_id, options, 1, std::move(stop), sinks);
  if (page && end.end == BatchEnd::Done) return std::move(*page);
  if (end.detail.empty()) end.detail = "scan: no page";
  return std::unexpected(std::move(end.detail));
}

BatchResult SaneScanners::scan_batch(const std::string& scanner_id, const ScanOptions& options, std::uint32_t max_pages,
                                     std::stop_token stop, const BatchSinks& sinks) {
  const proto::ScanRequest request{scanner_id, options.resolution_dpi, static_cast<std::uint8_t>(options.colour_mode),
                                   static_cast<std::uint8_t>(options.source), max_pages};
  return helper_->batch(request, std::move(stop), sinks);
}

}  // namespace os_actions::printing
