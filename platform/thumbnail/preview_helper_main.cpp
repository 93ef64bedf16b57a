// pagora-preview: draws the first page of a document for the program, so
// that a document that needs gigabytes or minutes to draw costs only this
// process. Descriptor 3 is the document the program opened, 4 the pipe the
// answer (preview_answer.h) goes to.
//   pagora-preview CATEGORY SIZE PARENT_PID ADDRESS_SPACE_BYTES CPU_SECONDS
// It limits itself before reading anything, and dies with the program.
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <charconv>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "thumbnail/preview_answer.h"
#include "thumbnail/types.h"

namespace {

constexpr int kDocument = 3;
constexpr int kAnswer = 4;

std::optional<std::uint64_t> number(const char* text) {
  const std::string_view s(text);
  std::uint64_t v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The sanitizers reserve terabytes of address space for their shadow
// memory, so a sanitized helper keeps only its CPU and wall bounds.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

bool limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit value{soft, hard};
  return ::setrlimit(resource, &value) == 0;
}

bool write_all(const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(kAnswer, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const auto category = number(argv[1]);
  const auto size = number(argv[2]);
  const auto parent = number(argv[3]);
  const auto address_space = number(argv[4]);
  const auto cpu = number(argv[5]);
  if (!category || *category > static_cast<int>(thumbnail::Category::Other) || !size || *size > 1u << 16 || !parent ||
      !address_space || !cpu || *cpu == 0)
    return 2;
  // Dies with the program, also when it went before this line.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || static_cast<std::uint64_t>(::getppid()) != *parent) return 2;
  // Past the soft CPU limit the kernel sends SIGXCPU, which ends the process.
  if (!limit(RLIMIT_CPU, *cpu, *cpu + 1)) return 2;
  if (!kSanitized && !limit(RLIMIT_AS, *address_space, *address_space)) return 2;

  const auto kind = static_cast<thumbnail::Category>(*category);
  try {
    // Text pages need a font database.
    std::optional<QGuiApplication> app;
    if (kind == thumbnail::Category::Text) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      app.emplace(argc, argv);
    }
    const auto outcome = thumbnail::detail::make_preview("/proc/self/fd/" + std::to_string(kDocument), kind,
                                                         static_cast<std::uint32_t>(*size));
    if (!outcome.ok()) return 1;
    const auto answer = thumbnail::preview_answer::encode(outcome.image);
    if (!write_all(answer.data(), answer.size())) return 1;
  } catch (const std::bad_alloc&) {
    return 3;
  }
  // Skips the destructors: the answer is out, and the drawing thread of a
  // PDF may still hold poppler.
  ::_exit(0);
}
