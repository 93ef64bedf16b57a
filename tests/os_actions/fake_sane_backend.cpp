// A SANE backend for tests, loaded by libsane's dll backend like any other
// ("pagora" in dll.conf, this library on LD_LIBRARY_PATH). It behaves like a
// network backend that misbehaves, as PAGORA_FAKE_SANE chooses at each call:
//   (unset)        one grey 16 x 16 page; every listing adds the same device
//                  once more, as some network backends do
//   slow-list      listing takes 1.5 s
//   hang-list      listing never returns
//   stall          reading stops until the scan is cancelled
//   stall-wedged   reading stops and the cancel never returns
//   file           the page is the image PAGORA_FAKE_SANE_FILE names: a
//                  binary PGM or PPM of 8-bit samples, delivered as one
//                  grey or RGB frame (a file it cannot read fails the start)
// Each call is noted, one word a line, in the file PAGORA_FAKE_SANE_LOG.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string mode() {
  const char* m = std::getenv("PAGORA_FAKE_SANE");
  return m ? m : "";
}

void note(const char* call) {
  if (const char* log = std::getenv("PAGORA_FAKE_SANE_LOG")) std::ofstream(log, std::ios::app) << call << "\n";
}

// Never destroyed: threads stay blocked in here when the process ends, and
// destroying a condition variable with waiters never returns.
std::mutex& m = *new std::mutex;
std::condition_variable& cv = *new std::condition_variable;
bool cancelled = false;
int served = 0;

void block_forever() {
  std::unique_lock lock(m);
  cv.wait(lock, [] { return false; });
}

// libsane shows it as "pagora:fake".
const SANE_Device device{"fake", "Pagora", "Fake Scanner", "flatbed scanner"};
std::vector<const SANE_Device*> listed;

constexpr int kSide = 16;

// The page of "file" mode.
struct Picture {
  bool rgb = false;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> samples;
};
std::optional<Picture> picture;  // guarded by m

// The next header number of a PGM or PPM file, past white space and comments.
std::optional<int> header_number(std::istream& in) {
  for (;;) {
    in >> std::ws;
    if (in.peek() != '#') break;
    std::string comment;
    std::getline(in, comment);
  }
  int n = 0;
  if (!(in >> n) || n <= 0) return std::nullopt;
  return n;
}

std::optional<Picture> read_picture(const char* path) {
  if (!path) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  if (!(in >> magic) || (magic != "P5" && magic != "P6")) return std::nullopt;
  Picture p;
  p.rgb = magic == "P6";
  const auto width = header_number(in), height = header_number(in), maxval = header_number(in);
  if (!width || !height || maxval != 255) return std::nullopt;
  in.get();  // the one white-space character before the samples
  p.width = *width;
  p.height = *height;
  p.samples.resize(std::size_t(p.width) * std::size_t(p.height) * (p.rgb ? 3 : 1));
  if (!in.read(reinterpret_cast<char*>(p.samples.data()), std::streamsize(p.samples.size()))) return std::nullopt;
  return p;
}

SANE_Option_Descriptor count_option{SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS,
                                    SANE_TYPE_INT,         SANE_UNIT_NONE,         sizeof(SANE_Word),
                                    SANE_CAP_SOFT_DETECT,  SANE_CONSTRAINT_NONE,   {nullptr}};

}  // namespace

extern "C" {

SANE_Status sane_pagora_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}

void sane_pagora_exit() {}

SANE_Status sane_pagora_get_devices(const SANE_Device*** list, SANE_Bool) {
  note("get_devices");
  if (mode() == "hang-list") block_forever();
  if (mode() == "slow-list") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  if (!listed.empty()) listed.pop_back();  // the terminating null
  listed.push_back(&device);
  listed.push_back(nullptr);
  *list = listed.data();
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pagora_open(SANE_String_Const name, SANE_Handle* h) {
  note("open");
  if (!name || std::strcmp(name, device.name) != 0) return SANE_STATUS_INVAL;
  std::lock_guard lock(m);
  cancelled = false;
  served = 0;
  *h = const_cast<SANE_Device*>(&device);
  return SANE_STATUS_GOOD;
}

void sane_pagora_close(SANE_Handle) { note("close"); }

const SANE_Option_Descriptor* sane_pagora_get_option_descriptor(SANE_Handle, SANE_Int n) {
  return n == 0 ? &count_option : nullptr;
}

SANE_Status sane_pagora_control_option(SANE_Handle, SANE_Int n, SANE_Action action, void* value, SANE_Int*) {
  if (n != 0 || action != SANE_ACTION_GET_VALUE) return SANE_STATUS_INVAL;
  *static_cast<SANE_Word*>(value) = 1;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pagora_get_parameters(SANE_Handle, SANE_Parameters* p) {
  std::lock_guard lock(m);
  if (picture) {
    const int line = picture->width * (picture->rgb ? 3 : 1);
    *p = SANE_Parameters{
        picture->rgb ? SANE_FRAME_RGB : SANE_FRAME_GRAY, SANE_TRUE, line, picture->width, picture->height, 8};
  } else {
    *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kSide, kSide, kSide, 8};
  }
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pagora_start(SANE_Handle) {
  note("start");
  std::lock_guard lock(m);
  picture.reset();
  if (mode() == "file") {
    picture = read_picture(std::getenv("PAGORA_FAKE_SANE_FILE"));
    if (!picture) return SANE_STATUS_IO_ERROR;
  }
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pagora_read(SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* len) {
  *len = 0;
  const std::string how = mode();
  if (how == "stall-wedged") block_forever();
  std::unique_lock lock(m);
  if (how == "stall") {
    cv.wait(lock, [] { return cancelled; });
    return SANE_STATUS_CANCELLED;
  }
  if (cancelled) return SANE_STATUS_CANCELLED;
  const int size = picture ? static_cast<int>(picture->samples.size()) : kSide * kSide;
  if (served >= size) return SANE_STATUS_EOF;
  *len = std::min(max, size - served);
  if (picture) {
    std::memcpy(data, picture->samples.data() + served, static_cast<std::size_t>(*len));
  } else {
    std::memset(data, 0x80, static_cast<std::size_t>(*len));
  }
  served += *len;
  return SANE_STATUS_GOOD;
}

void sane_pagora_cancel(SANE_Handle) {
  note("cancel");
  if (mode() == "stall-wedged") block_forever();
  {
    std::lock_guard lock(m);
    cancelled = true;
  }
  cv.notify_all();
}

SANE_Status sane_pagora_set_io_mode(SANE_Handle, SANE_Bool) { return SANE_STATUS_UNSUPPORTED; }

SANE_Status sane_pagora_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

}  // extern "C"
