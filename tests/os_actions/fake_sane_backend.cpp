// A SANE backend for tests, loaded by libsane's dll backend like any other
// ("pagora" in dll.conf, this library on LD_LIBRARY_PATH). It behaves like a
// network backend that misbehaves, as its mode chooses at each call: the
// first line of the file PAGORA_FAKE_SANE_MODE_FILE names, when that is set
// (a test changes it while the scanner helper that loaded us runs), else
// PAGORA_FAKE_SANE:
//   (unset)        one grey 16 x 16 page; every listing adds the same device
//                  once more, as some network backends do
//   slow-list      listing takes 1.5 s
//   hang-list      listing never returns
//   hang-open      opening the device never returns (a scanner that takes
//                  the connection and never answers)
//   stall          reading stops until the scan is cancelled
//   stall-wedged   reading stops and the cancel never returns
//   drop-mid-page  half the page, then an I/O error (a scanner that goes away)
//   crash-mid-page half the page, then the process crashes
//   lie-width      a line announced shorter than its pixels need
//   lie-huge       more lines announced than any page has
//   lie-depth      a sample depth of 7 bits
//   no-lines       the page's height is not announced
//   big            1.4 GB announced (within what a page may be), 16 lines sent
//   endless        a line every 10 ms for ever, whatever is cancelled
//   file           the page is the image PAGORA_FAKE_SANE_FILE names: a
//                  binary PGM or PPM of 8-bit samples, delivered as one
//                  grey or RGB frame (a file it cannot read fails the start)
//   feeder:N[:jam=J][:cover=C][:duplex][:delay=MS]
//                  a document feeder with N sheets: sheet J jams halfway,
//                  sheet C finds the cover open, each sheet gives a front
//                  and a back page, each line of a page takes MS to read
//                  (one line a read). Page k (from 0) is grey 16 x 16 of
//                  value 10 + 10 k. Then "no documents".
// Each call is noted, one word a line, in the file PAGORA_FAKE_SANE_LOG.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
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
  if (const char* file = std::getenv("PAGORA_FAKE_SANE_MODE_FILE")) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
  }
  const char* m = std::getenv("PAGORA_FAKE_SANE");
  return m ? m : "";
}

struct Feeder {
  int sheets = 0;
  int jam = 0;    // 1-based sheet, 0: none
  int cover = 0;  // 1-based sheet, 0: none
  bool duplex = false;
  int delay_ms = 0;
};

// The feeder a "feeder:..." mode describes.
std::optional<Feeder> feeder_of(const std::string& how) {
  if (!how.starts_with("feeder:")) return std::nullopt;
  Feeder f;
  std::size_t at = 7;
  f.sheets = std::atoi(how.c_str() + at);
  while ((at = how.find(':', at)) != std::string::npos) {
    ++at;
    const std::string word = how.substr(at, how.find(':', at) - at);
    if (word.starts_with("jam=")) f.jam = std::atoi(word.c_str() + 4);
    if (word.starts_with("cover=")) f.cover = std::atoi(word.c_str() + 6);
    if (word.starts_with("delay=")) f.delay_ms = std::atoi(word.c_str() + 6);
    if (word == "duplex") f.duplex = true;
  }
  return f;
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
int pages_done = 0;  // pages read whole since the device was opened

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

// A paper source, as feeder scanners offer one: the chosen value is noted.
SANE_String_Const sources[] = {"Flatbed", "ADF", "ADF Duplex", nullptr};
SANE_Option_Descriptor source_option{SANE_NAME_SCAN_SOURCE,
                                     SANE_TITLE_SCAN_SOURCE,
                                     SANE_DESC_SCAN_SOURCE,
                                     SANE_TYPE_STRING,
                                     SANE_UNIT_NONE,
                                     16,
                                     SANE_CAP_SOFT_DETECT | SANE_CAP_SOFT_SELECT,
                                     SANE_CONSTRAINT_STRING_LIST,
                                     {reinterpret_cast<const SANE_String_Const*>(sources)}};
std::string source = "Flatbed";  // guarded by m

// The page under way in feeder modes (from 0), and the bytes of one.
int page_value(int page) { return (10 + 10 * page) & 0xff; }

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
  if (mode() == "hang-open") block_forever();
  if (!name || std::strcmp(name, device.name) != 0) return SANE_STATUS_INVAL;
  std::lock_guard lock(m);
  cancelled = false;
  served = 0;
  pages_done = 0;
  *h = const_cast<SANE_Device*>(&device);
  return SANE_STATUS_GOOD;
}

void sane_pagora_close(SANE_Handle) { note("close"); }

const SANE_Option_Descriptor* sane_pagora_get_option_descriptor(SANE_Handle, SANE_Int n) {
  return n == 0 ? &count_option : n == 1 ? &source_option : nullptr;
}

SANE_Status sane_pagora_control_option(SANE_Handle, SANE_Int n, SANE_Action action, void* value, SANE_Int*) {
  if (n == 0 && action == SANE_ACTION_GET_VALUE) {
    *static_cast<SANE_Word*>(value) = 2;
    return SANE_STATUS_GOOD;
  }
  if (n != 1) return SANE_STATUS_INVAL;
  std::lock_guard lock(m);
  if (action == SANE_ACTION_GET_VALUE) {
    std::strncpy(static_cast<char*>(value), source.c_str(), 16);
    return SANE_STATUS_GOOD;
  }
  if (action != SANE_ACTION_SET_VALUE) return SANE_STATUS_INVAL;
  source = static_cast<const char*>(value);
  note(("source=" + source).c_str());
  return SANE_STATUS_GOOD;
}

SANE_Status sane_pagora_get_parameters(SANE_Handle, SANE_Parameters* p) {
  const std::string how = mode();
  std::lock_guard lock(m);
  if (how == "lie-width") {
    *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, 4, kSide, kSide, 8};
  } else if (how == "lie-huge") {
    *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kSide, kSide, 0x7fffffff, 8};
  } else if (how == "lie-depth") {
    *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kSide, kSide, kSide, 7};
  } else if (how == "big") {
    *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kSide, kSide, 90'000'000, 8};
  } else if (how == "no-lines" || how == "endless") {
    *p = SANE_Parameters{SANE_FRAME_GRAY, SANE_TRUE, kSide, kSide, -1, 8};
  } else if (picture) {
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
  const std::string how = mode();
  std::lock_guard lock(m);
  served = 0;
  if (const auto feeder = feeder_of(how)) {
    const int sheet = pages_done / (feeder->duplex ? 2 : 1) + 1;
    if (sheet > feeder->sheets) return SANE_STATUS_NO_DOCS;
    if (sheet == feeder->cover) return SANE_STATUS_COVER_OPEN;
  }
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
  if (how == "endless") {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    *len = std::min(max, kSide);
    std::memset(data, 0x40, static_cast<std::size_t>(*len));
    return SANE_STATUS_GOOD;
  }
  const auto feeder = feeder_of(how);
  std::unique_lock lock(m);
  if (how == "stall") {
    cv.wait(lock, [] { return cancelled; });
    return SANE_STATUS_CANCELLED;
  }
  if (cancelled) return SANE_STATUS_CANCELLED;
  const int size = picture ? static_cast<int>(picture->samples.size()) : kSide * kSide;
  if (served >= size) {
    ++pages_done;
    return SANE_STATUS_EOF;
  }
  if (served >= size / 2) {
    if (how == "drop-mid-page") return SANE_STATUS_IO_ERROR;
    if (how == "crash-mid-page") std::raise(SIGSEGV);
    if (feeder && pages_done / (feeder->duplex ? 2 : 1) + 1 == feeder->jam) return SANE_STATUS_JAMMED;
  }
  if (feeder && feeder->delay_ms > 0) {
    // One line a read, each after the delay; a cancel cuts the wait short.
    if (cv.wait_for(lock, std::chrono::milliseconds(feeder->delay_ms), [] { return cancelled; }))
      return SANE_STATUS_CANCELLED;
    max = std::min(max, kSide);
  }
  // The first half of a page comes alone, so that a fault can strike halfway.
  if (served < size / 2) max = std::min(max, size / 2 - served);
  *len = std::min(max, size - served);
  if (picture) {
    std::memcpy(data, picture->samples.data() + served, static_cast<std::size_t>(*len));
  } else {
    std::memset(data, feeder ? page_value(pages_done) : 0x80, static_cast<std::size_t>(*len));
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
