// Preloaded into whichever process calls libsane (the program itself, or its
// scanner helper): notes the monotonic time of the first data each scan
// reads, one nanosecond count a line in the file PAGORA_FIRST_READ_LOG names,
// so that a benchmark can time "scan asked" to "first data" wherever the
// library runs.
#include <dlfcn.h>
#include <sane/sane.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> armed{false};

void note_now() {
  const char* path = std::getenv("PAGORA_FIRST_READ_LOG");
  if (!path) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fclose(f);
  }
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

SANE_Status sane_start(SANE_Handle h) {
  static auto real = next<SANE_Status (*)(SANE_Handle)>("sane_start");
  const SANE_Status s = real(h);
  armed = s == SANE_STATUS_GOOD;
  return s;
}

SANE_Status sane_read(SANE_Handle h, SANE_Byte* data, SANE_Int max, SANE_Int* len) {
  static auto real = next<SANE_Status (*)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*)>("sane_read");
  const SANE_Status s = real(h, data, max, len);
  if (s == SANE_STATUS_GOOD && *len > 0 && armed.exchange(false)) note_now();
  return s;
}

}  // extern "C"
