// libjpeg reports errors by calling error_exit, which must not return, so the
// encoding runs in one function that calls setjmp and keeps nothing with a
// destructor on its own frame: the longjmp then skips only C frames. The
// output grows in a vector through a destination manager of our own; a
// failed allocation there is caught at once, carried past libjpeg by the
// same longjmp and thrown again as std::bad_alloc once libjpeg is cleaned up.
#include "pdf/jpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>

namespace pdf {
namespace {

constexpr std::size_t kChunk = 64 * 1024;  // bytes the library fills between calls

struct Session {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_destination_mgr destination{};
  std::jmp_buf jump{};
  std::vector<std::uint8_t>* out = nullptr;
  bool out_of_memory = false;
  bool created = false;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (created) jpeg_destroy_compress(&info);
  }
};

Session& session_of(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(session_of(info).jump, 1); }

void quiet(j_common_ptr, int) {}

// The vector holds what is written plus one free chunk at its end, which is
// where the library writes next.
bool grow(Session& s) {
  try {
    s.out->resize(s.out->size() + kChunk);
    return true;
  } catch (const std::bad_alloc&) {
    s.out_of_memory = true;
    return false;
  }
}

void point_at_free_chunk(Session& s) {
  s.destination.next_output_byte = s.out->data() + (s.out->size() - kChunk);
  s.destination.free_in_buffer = kChunk;
}

void init_destination(j_compress_ptr info) {
  Session& s = session_of(reinterpret_cast<j_common_ptr>(info));
  if (!grow(s)) fail(reinterpret_cast<j_common_ptr>(info));
  point_at_free_chunk(s);
}

boolean empty_output_buffer(j_compress_ptr info) {
  // Called with the whole free chunk filled.
  Session& s = session_of(reinterpret_cast<j_common_ptr>(info));
  if (!grow(s)) fail(reinterpret_cast<j_common_ptr>(info));
  point_at_free_chunk(s);
  return TRUE;
}

void term_destination(j_compress_ptr info) {
  Session& s = session_of(reinterpret_cast<j_common_ptr>(info));
  s.out->resize(s.out->size() - s.destination.free_in_buffer);
}

// Everything libjpeg touches goes through `s`, so nothing lives in this
// frame's registers across the longjmp.
bool run(Session& s, std::span<const std::uint8_t> samples, std::uint32_t width, std::uint32_t height, int components,
         int quality) {
  if (setjmp(s.jump) != 0) return false;
  jpeg_create_compress(&s.info);
  s.created = true;
  s.info.dest = &s.destination;
  s.info.image_width = width;
  s.info.image_height = height;
  s.info.input_components = components;
  s.info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&s.info);
  jpeg_set_quality(&s.info, quality, TRUE);
  s.info.optimize_coding = TRUE;
  jpeg_start_compress(&s.info, TRUE);
  const std::size_t row = std::size_t{width} * static_cast<std::size_t>(components);
  while (s.info.next_scanline < s.info.image_height) {
    // libjpeg only reads the rows it is handed.
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(samples.data() + row * s.info.next_scanline)};
    jpeg_write_scanlines(&s.info, rows, 1);
  }
  jpeg_finish_compress(&s.info);
  return true;
}

}  // namespace

bool encode_jpeg(std::span<const std::uint8_t> samples, std::uint32_t width, std::uint32_t height, int components,
                 int quality, std::vector<std::uint8_t>& out) {
  out.clear();
  if (width == 0 || height == 0 || width > kJpegMaxSide || height > kJpegMaxSide) return false;
  if (components != 1 && components != 3) return false;
  if (samples.size() != std::size_t{width} * height * static_cast<std::size_t>(components)) return false;
  Session s;
  s.out = &out;
  s.info.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = fail;
  s.errors.emit_message = quiet;
  s.info.client_data = &s;
  s.destination.init_destination = init_destination;
  s.destination.empty_output_buffer = empty_output_buffer;
  s.destination.term_destination = term_destination;
  const bool done = run(s, samples, width, height, components, quality < 1 ? 1 : quality > 100 ? 100 : quality);
  if (!done) out.clear();
  if (s.out_of_memory) throw std::bad_alloc();
  return done;
}

}  // namespace pdf
